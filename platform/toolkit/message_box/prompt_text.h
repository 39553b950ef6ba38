// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string_view>

namespace platform {

// A message box's prompt, from the UTF-8 text the program passes.
struct PromptText {
  // As given, with CR LF joined into the toolkit's line break ('\n').
  QString kept;
  // As shown and read to assistive technology: `kept` with other control
  // characters than the line break and the tab as their visible pictures
  // (U+2400...), character for character. The same string as `kept`
  // (shared, not copied) when there are none.
  QString shown;
};

PromptText PreparePrompt(std::string_view utf8);

}  // namespace platform
