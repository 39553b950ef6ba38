// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

class QWidget;

namespace platform {

// The buttons of a message box, by the values the program passes.
enum class MsgBoxButtons : int {
  OkOnly = 0,  // one OK button, no icon
};

// Shows a modal message box over `parent` and returns once the user has
// closed it, in whatever way (Enter, Esc, Space or a click on OK, the title
// bar's close). The prompt and the title are UTF-8 text shown as plain text,
// never as markup; CR LF line breaks become the toolkit's own, and other
// control characters (a NUL among them) their visible pictures, U+2400 on.
// The box is wide enough for its title. A prompt whose laid-out size does
// not fit on the screen (or longer than 1,000 characters) is shown whole in
// a view that scrolls by lines, so that the box and its button always fit.
// The text can be selected with the mouse or Ctrl+A and copied with Ctrl+C
// (the whole text when nothing is selected) while the focus stays on OK, and
// reads to assistive technology as static text with a text interface.
void MsgBox(QWidget* parent, std::string_view prompt, MsgBoxButtons buttons,
            std::string_view title);

}  // namespace platform
