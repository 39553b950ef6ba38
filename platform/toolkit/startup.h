#pragma once

#include <QApplication>

namespace platform {

// The start-up routine: builds the application, creates the start-up window
// (whose constructor lays out its controls and runs its load handler), shows
// it and runs the event loop until the program ends, by EndProgram or once
// its last window is closed. Returns the exit status.
template <class StartupWindow>
int RunProgram(int argc, char** argv) {
  QApplication application(argc, argv);
  StartupWindow window;
  window.show();
  return QApplication::exec();
}

// Ends the program: the event loop stops and RunProgram returns 0.
void EndProgram() noexcept;

}  // namespace platform
