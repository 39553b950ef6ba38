#pragma once

#include <QApplication>

#include <optional>

#include "error_guard.h"

namespace platform {

// Creates the start-up window (whose constructor lays out its controls and
// runs its load handler), shows it and runs the event loop until the program
// ends, by EndProgram or once its last window is closed. Returns the exit
// status. A window that cannot be created is never shown: the failure is
// reported and the status is 1.
template <class StartupWindow>
int RunStartupWindow() {
  std::optional<StartupWindow> window;
  try {
    window.emplace();
  } catch (const StartupFailed&) {
    return 1;  // reported by the window
  } catch (...) {
    ReportCurrentException(nullptr);
    return 1;
  }
  window->show();
  return QApplication::exec();
}

// The start-up routine: builds the application and runs the start-up window.
template <class StartupWindow>
int RunProgram(int argc, char** argv) {
  GuardedApplication application(argc, argv);
  return RunStartupWindow<StartupWindow>();
}

// Ends the program: the event loop stops and RunProgram returns 0.
void EndProgram() noexcept;

}  // namespace platform
