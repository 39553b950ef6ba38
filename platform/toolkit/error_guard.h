#pragma once

#include <exception>
#include <new>
#include <string_view>
#include <utility>

class QWidget;

namespace platform {

// The default error handling: reports a failure that escaped a handler in a
// modal message box over `window`, titled with the window's title. It never
// throws; if even the box cannot be shown, the report goes to stderr.
void ReportError(QWidget* window, std::string_view what) noexcept;

// Runs one event handler of `window`. Whatever escapes it is reported by
// ReportError, and the program goes on: no exception crosses the event loop.
template <class Handler>
void Guarded(QWidget* window, Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::bad_alloc&) {
    ReportError(window, "Out of memory.");
  } catch (const std::exception& error) {
    ReportError(window, error.what());
  } catch (...) {
    ReportError(window, "An unknown error occurred.");
  }
}

}  // namespace platform
