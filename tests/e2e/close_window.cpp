// SPDX-License-Identifier: MIT
// Asks an X window to close as its title bar's close button does: the window
// manager's WM_DELETE_WINDOW message. (No window manager runs under Xvfb.)
//   close_window WINDOW_ID

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <span>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "close_window: cannot open the display\n");
    return 1;
  }
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  const Window window = std::strtoul(arguments[1], nullptr, 0);
  XEvent event{};
  // NOLINTBEGIN(cppcoreguidelines-pro-type-union-access): Xlib's event union
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // NOLINTEND(cppcoreguidelines-pro-type-union-access)
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return sent != 0 ? 0 : 1;
}
