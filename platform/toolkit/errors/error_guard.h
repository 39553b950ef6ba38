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

// Memory running out, as one design. At start a reserve is set aside. The
// first request for memory that fails (operator new's, through the
// new-handler, or the C allocator's, which the toolkit and the X library
// use) hands the reserve back and is tried again, so that it succeeds
// wherever it was made, inside the toolkit too, whose code is not safe to
// unwind. Once the event is handled the reserve is taken back; where it
// cannot be, memory is low: the person is told so once, and input that
// would need more memory is refused (with a beep) until the reserve is back,
// apart from Esc and the keys of a box. A request that fails with the
// reserve already spent means that the program cannot go on: it says so in
// one line on stderr and ends with status 1. A request larger than the
// reserve, which it could not cover (a huge paste), fails as always: the
// code that made it reports it, and memory is not low for that.
namespace memory {

// Sets the reserve aside and installs the handling above; `program` names
// the program in its last line. Called once, before the application object.
void InstallReserve(const char* program) noexcept;

// Whether the reserve is there; it is taken back first if it was spent.
[[nodiscard]] bool ReserveHeld() noexcept;

// Spends the reserve, as a failed request would (for tests).
void SpendReserve() noexcept;

// Whether the reserve is installed and memory is low: it was spent, and it
// could not be taken back after the event that spent it.
[[nodiscard]] bool Low() noexcept;

}  // namespace memory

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
