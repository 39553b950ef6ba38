// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include <exception>
#include <string_view>
#include <utility>

class QWidget;

namespace platform {

// The default error handling: reports a failure that escaped a handler in a
// modal message box over `window`, titled with the window's title. It never
// throws; if even the box cannot be shown, the report goes to stderr.
void ReportError(QWidget* window, std::string_view what) noexcept;

// Reports the exception being handled (call it inside a catch block) as
// ReportError does: std::bad_alloc as "Out of memory.", any other standard
// exception by its what(), anything else as an unknown error.
void ReportCurrentException(QWidget* window) noexcept;

// How many handlers are running now (a handler that shows a modal box runs
// while the box takes its events).
[[nodiscard]] inline int& RunningHandlers() noexcept {
  static int running = 0;
  return running;
}

// Runs one event handler of `window`. Whatever escapes it is reported by
// ReportError, and the program goes on: no exception crosses the event loop.
template <class Handler>
void Guarded(QWidget* window, Handler&& handler) noexcept {
  ++RunningHandlers();
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    ReportCurrentException(window);
  }
  --RunningHandlers();
}

// Thrown by a start-up window whose load failed, once it has reported why:
// the program ends without showing it.
class StartupFailed final : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "the start-up failed"; }
};

// The application object of the program. An exception that the toolkit's
// own code throws while it handles an event (memory running out inside a
// paste, say) would reach the event loop outside every handler's guard; here
// it is caught where the toolkit dispatches the event, reported as the guard
// reports it, and the program goes on. While a handler runs, it goes on to
// that handler instead, which it abandons at the step that failed: a focus
// change inside the handler's work fails as that work does.
class GuardedApplication final : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
