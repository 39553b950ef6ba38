// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include <optional>

#include "platform/toolkit/command_line/command_line.h"
#include "platform/toolkit/command_line/program_info.h"
#include "platform/toolkit/errors/error_guard.h"
#include "platform/toolkit/keys/x11_key_delivery.h"
#include "platform/toolkit/startup/bounded_teardown.h"
#include "platform/toolkit/window_states/window_states.h"

namespace platform {

namespace detail {

// While it lives, a platform plugin that cannot start (no display, a dead
// one, no Wayland compositor) ends the program with one line on standard
// error that names what was tried, and exit status 1, where the toolkit would
// abort. The toolkit's own messages meanwhile are held back, and passed on
// when Dismiss() is called or the report ends.
class PlatformFailureReport final {
 public:
  explicit PlatformFailureReport(const ProgramInfo& program) noexcept;
  Q_DISABLE_COPY_MOVE(PlatformFailureReport)
  ~PlatformFailureReport();
  // Once the application is built: when the platform started with no screen
  // (linuxfb without a framebuffer), where no window can be made, ends the
  // program in the same way, with one line that names what is missing; so
  // too where the platform started but cannot show the window to anyone (a
  // VNC server that cannot listen on its port, a platform of Vulkan
  // surfaces only).
  void RequireScreen() const noexcept;
  void Dismiss() noexcept;

 private:
  bool active_ = true;
};

// Refuses an environment that the toolkit would take and then fail on:
// QT_SCALE_FACTOR that is not a positive number (at 0 the window is never
// shown, below 0 the toolkit crashes). Returns the exit status, 1, after one
// line on standard error, when the program ends here.
[[nodiscard]] std::optional<int> RefuseWrongEnvironment(const ProgramInfo& program);

// Ties the running application to the desktop: its name and desktop entry,
// and the toolkit's translations for the user's locale.
void SetUpApplication(const ProgramInfo& program);

// The icon of the application's windows, those shown already included.
void SetWindowIcon(const ProgramIcon& icon);

// Whether the toolkit's close-down on this platform can hang (see
// BoundedTeardown): its Wayland client.
[[nodiscard]] bool TeardownCanHang();

// How long the toolkit's close-down may take there: it takes milliseconds,
// well under a second in the sanitizer build on a core shared with two
// spinning processes.
inline constexpr std::chrono::seconds kTeardownBound{3};

}  // namespace detail

// Creates the start-up window (whose constructor lays out its controls and
// runs its load handler), shows it with `icon` and runs the event loop until
// the program ends, by EndProgram or once its last window is closed. Returns
// the exit status. A window that cannot be created is never shown: the
// failure is reported and the status is 1.
template <class StartupWindow>
int RunStartupWindow(const ProgramIcon& icon = {}) {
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
  detail::KeepOutOfSizedStates(window->windowHandle());
  // Once the window is shown: set before, the toolkit sends the icon to the
  // X server twice while it creates the window (for the native window, then
  // for the widget), every size each time.
  detail::SetWindowIcon(icon);
  return QApplication::exec();
}

// The start-up routine: reads the command line (--help, --version), builds
// the application and runs the start-up window. Returns the exit status. The
// toolkit sees argv[0] only, so nothing on the command line changes the
// window; its environment (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM,
// QT_SCALE_FACTOR) still applies.
template <class StartupWindow>
int RunProgram(const ProgramInfo& program, int argc, char** argv) {
  if (const std::optional<int> status = HandleCommandLine(program, argc, argv)) {
    return *status;
  }
  if (const std::optional<int> status = detail::RefuseWrongEnvironment(program)) {
    return *status;
  }
  memory::InstallReserve(program.name);
  int toolkit_argc = 1;
  detail::PlatformFailureReport report(program);
  // Outlives the application: it bounds the application's close-down.
  detail::BoundedTeardown teardown(detail::kTeardownBound);
  X11KeyDelivery::PrepareEnvironment();
  GuardedApplication application(toolkit_argc, argv);
  report.RequireScreen();
  report.Dismiss();
  detail::SetUpApplication(program);
  const X11KeyDelivery keys;
  const int status = RunStartupWindow<StartupWindow>(program.icon);
  if (detail::TeardownCanHang()) {
    teardown.Arm(status);
  }
  return status;
}

// Ends the program: the event loop stops and RunProgram returns 0.
void EndProgram() noexcept;

}  // namespace platform
