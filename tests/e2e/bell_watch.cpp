// SPDX-License-Identifier: MIT
// Prints "ready" once it listens, then "bell" for every bell that rings on
// the X display (XKB's bell notification, which a client's XBell raises),
// each line flushed at once, until it is ended. With "ring" it rings the
// bell once instead and ends: a mark that comes after every bell that the
// server was asked for before it.
//   bell_watch [ring]

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <span>
#include <string_view>

int main(int argc, char** argv) {
  int event_base = 0;
  int error_base = 0;
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  int reason = 0;
  Display* display = XkbOpenDisplay(nullptr, &event_base, &error_base, &major, &minor, &reason);
  if (display == nullptr) {
    std::fprintf(stderr, "bell_watch: cannot open the display with XKB (reason %d)\n", reason);
    return 1;
  }
  if (argc == 2 && std::string_view(std::span(argv, 2)[1]) == "ring") {
    XBell(display, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
  }
  if (XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask) == 0) {
    std::fprintf(stderr, "bell_watch: cannot select XKB's bell notification\n");
    return 1;
  }
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    // XKB's events come as this union of its own, the core event first.
    XkbEvent event{};
    XNextEvent(display, &event.core);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access): by the event's type
    if (event.type == event_base && event.any.xkb_type == XkbBellNotify) {
      std::printf("bell\n");
      std::fflush(stdout);
    }
  }
}
