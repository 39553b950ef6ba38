#include "error_guard.h"

#include <QWidget>

#include <cstdio>
#include <string>

#include "message_box.h"

namespace platform {

void ReportError(QWidget* window, std::string_view what) noexcept {
  try {
    std::string prompt = "Run-time error:\r\n\r\n";
    prompt += what;
    std::string title = window != nullptr ? window->windowTitle().toStdString() : std::string();
    MsgBox(window, prompt, MsgBoxButtons::OkOnly, title);
  } catch (...) {
    std::fprintf(stderr, "Run-time error: %.*s\n", static_cast<int>(what.size()), what.data());
  }
}

}  // namespace platform
