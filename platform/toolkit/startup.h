// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include <cstdint>
#include <optional>
#include <span>

#include "platform/toolkit/error_guard.h"
#include "platform/toolkit/window_states.h"
#include "platform/toolkit/x11_key_delivery.h"

namespace platform {

// One square image of the program icon: `size` x `size` pixels, premultiplied
// ARGB, row by row; the pixels live as long as the program.
struct IconImage {
  int size = 0;
  const std::uint32_t* pixels = nullptr;
};

// The window icon: its source images, and the sizes it comes in, each made
// from the largest source that divides it, by repeating pixels.
struct ProgramIcon {
  std::span<const IconImage> sources{};
  std::span<const int> sizes{};
};

// What the desktop and the command line know the program by.
struct ProgramInfo {
  const char* name = "";               // the executable: "petshop"
  const char* version = "";            // "1.0.0"
  const char* summary = "";            // one line, for --help
  const char* desktop_file_name = "";  // the desktop entry without ".desktop"
  ProgramIcon icon;
  const char* copyright = "";  // for --version: "Copyright (C) 2026 ..."
  const char* license = "";    // for --version: the licence, in one line
};

namespace detail {

// Reads the program's own command line. Returns the exit status when the
// program ends here: after --help or --version (0), or after a one-line
// error and a line pointing at --help on standard error for anything else
// given (1). The texts are the toolkit's, in the user's language where it has
// them. Needs no display; called before any application object exists, it
// makes one of the core only for as long as it parses.
[[nodiscard]] std::optional<int> HandleCommandLine(const ProgramInfo& program, int argc,
                                                   char** argv);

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
  // program in the same way, with one line that names what is missing.
  void RequireScreen() const noexcept;
  void Dismiss() noexcept;

 private:
  bool active_ = true;
};

// Installs the toolkit's translations for the user's locale (Debian's
// qt6-translations-l10n) into the application object, when there are any.
void InstallToolkitTranslation();

// Ties the running application to the desktop: its name and desktop entry,
// and the toolkit's translations for the user's locale.
void SetUpApplication(const ProgramInfo& program);

// The icon of the application's windows, those shown already included.
void SetWindowIcon(const ProgramIcon& icon);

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
  if (const std::optional<int> status = detail::HandleCommandLine(program, argc, argv)) {
    return *status;
  }
  int toolkit_argc = 1;
  detail::PlatformFailureReport report(program);
  X11KeyDelivery::PrepareEnvironment();
  GuardedApplication application(toolkit_argc, argv);
  report.RequireScreen();
  report.Dismiss();
  detail::SetUpApplication(program);
  const X11KeyDelivery keys;
  return RunStartupWindow<StartupWindow>(program.icon);
}

// Ends the program: the event loop stops and RunProgram returns 0.
void EndProgram() noexcept;

}  // namespace platform
