// SPDX-License-Identifier: MIT
#include "platform/toolkit/error_guard.h"

#include <QWidget>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/toolkit/message_box.h"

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

void ReportCurrentException(QWidget* window) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    ReportError(window, "Out of memory.");
  } catch (const std::exception& error) {
    ReportError(window, error.what());
  } catch (...) {
    ReportError(window, "An unknown error occurred.");
  }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (RunningHandlers() > 0) {
      throw;
    }
    auto* widget = qobject_cast<QWidget*>(receiver);
    QWidget* window = widget != nullptr ? widget->window() : QApplication::activeWindow();
    ReportCurrentException(window);
    return false;
  }
}

}  // namespace platform
