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

// The bookkeeping of one running handler, for GuardedApplication: which
// event loop it runs in, and whether it returned.
class HandlerScope {
 public:
  HandlerScope() noexcept;
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
  HandlerScope(HandlerScope&&) = delete;
  HandlerScope& operator=(HandlerScope&&) = delete;
  ~HandlerScope();
  // The handler returned without a failure.
  void Completed() noexcept { ++completed_; }

 private:
  int outer_loop_level_;
  int completed_ = 0;
};

// Runs one event handler of `window`. Whatever escapes it is reported by
// ReportError, and the program goes on: no exception crosses the event loop.
template <class Handler>
void Guarded(QWidget* window, Handler&& handler) noexcept {
  HandlerScope scope;
  try {
    std::forward<Handler>(handler)();
    scope.Completed();
  } catch (...) {
    ReportCurrentException(window);
  }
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
// reports it, and the program goes on. Where a handler has called the
// toolkit directly (a focus change inside its work), the failure goes on to
// that handler instead, which it abandons at the step that failed. Inside an
// event loop that a handler entered (a modal box's) it is reported there and
// the loop goes on: no exception may cross the toolkit's event loop. A failure
// in the toolkit's work on an event after a handler of it has returned says
// that the handler's action was done.
class GuardedApplication final : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
