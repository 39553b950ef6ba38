// SPDX-License-Identifier: MIT
#include "platform/toolkit/message_box/message_box.h"

#include <QString>

#include "platform/toolkit/message_box/message_box_dialog.h"
#include "platform/toolkit/message_box/prompt_text.h"

namespace platform {

void MsgBox(QWidget* parent, std::string_view prompt, MsgBoxButtons buttons,
            std::string_view title) {
  switch (buttons) {
    case MsgBoxButtons::OkOnly:
      break;
  }
  MessageBoxDialog box(parent,
                       QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                       PreparePrompt(prompt));
  box.exec();
}

}  // namespace platform
