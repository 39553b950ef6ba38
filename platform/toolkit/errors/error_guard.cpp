// SPDX-License-Identifier: MIT
#include "platform/toolkit/errors/error_guard.h"

#include <QEvent>
#include <QThread>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/toolkit/message_box/message_box.h"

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

namespace {

struct Handlers {
  int running = 0;
  int loop_level = 0;                    // of the event loop the innermost running handler runs in
  std::uint64_t completed = 0;           // handlers that returned, ever
  std::uint64_t completed_at_input = 0;  // `completed` when the last key or button went down
};

Handlers& RunningHandlers() noexcept {
  static Handlers handlers;
  return handlers;
}

int LoopLevel() noexcept { return QThread::currentThread()->loopLevel(); }

// Reports the exception being handled; `after_done` says that a handler of
// the failing event had returned before the failure.
void Report(QWidget* window, bool after_done) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    ReportError(window, after_done ? "The action was done, but the work after it ran out of memory."
                                   : "Out of memory.");
  } catch (const std::exception& error) {
    if (!after_done) {
      ReportError(window, error.what());
      return;
    }
    try {
      ReportError(window, std::string("The action was done, but the work after it failed: ") +
                              error.what());
    } catch (...) {
      ReportError(window, error.what());
    }
  } catch (...) {
    ReportError(window, after_done ? "The action was done, but the work after it failed."
                                   : "An unknown error occurred.");
  }
}

}  // namespace

void ReportCurrentException(QWidget* window) noexcept { Report(window, false); }

HandlerScope::HandlerScope() noexcept : outer_loop_level_(RunningHandlers().loop_level) {
  ++RunningHandlers().running;
  RunningHandlers().loop_level = LoopLevel();
}

HandlerScope::~HandlerScope() {
  RunningHandlers().completed += static_cast<std::uint64_t>(completed_);
  --RunningHandlers().running;
  RunningHandlers().loop_level = outer_loop_level_;
}

namespace {

// A key or button going down: the start of what a user asks for.
bool IsInput(const QEvent& event) noexcept {
  switch (event.type()) {
    case QEvent::ShortcutOverride:  // before a key press or its shortcut
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  Handlers& handlers = RunningHandlers();
  if (event != nullptr && IsInput(*event)) {
    handlers.completed_at_input = handlers.completed;
  }
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (handlers.running > 0 && handlers.loop_level == LoopLevel()) {
      throw;
    }
    auto* widget = qobject_cast<QWidget*>(receiver);
    QWidget* window = widget != nullptr ? widget->window() : QApplication::activeWindow();
    // A handler has done what the last key or click asked for: the report
    // must not read as if it had failed (a key's release, say, comes after).
    Report(window, handlers.completed != handlers.completed_at_input);
    return false;
  }
}

}  // namespace platform
