#pragma once

#include <string_view>

class QWidget;

namespace platform {

// The buttons of a message box, by the values the program passes.
enum class MsgBoxButtons : int {
  OkOnly = 0,  // one OK button, no icon
};

// Shows a modal message box over `parent` and returns once the user has
// closed it, in whatever way. The prompt and the title are UTF-8 text shown
// as plain text, never as markup; CR LF line breaks become the toolkit's own.
// A prompt too large for the screen is shown whole in a scrolling area, so
// that the box and its button always fit on the screen.
void MsgBox(QWidget* parent, std::string_view prompt, MsgBoxButtons buttons,
            std::string_view title);

}  // namespace platform
