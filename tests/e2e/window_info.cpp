// SPDX-License-Identifier: MIT
// Prints what the desktop reads from an X window to tie it to its menu
// entry: the WM_CLASS instance and class, and the sizes of the icons in
// _NET_WM_ICON, one line each:
//   wm_class petshop petshop
//   icons 16x16 32x32 ...
//   window_info WINDOW_ID

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <span>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_info WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_info: cannot open the display\n");
    return 1;
  }
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  const Window window = std::strtoul(arguments[1], nullptr, 0);
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) != 0) {
    std::printf("wm_class %s %s\n", hint.res_name, hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  std::printf("icons");
  if (XGetWindowProperty(display, window, icon, 0, 1L << 24, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    // Format 32 comes as longs: width, height, then width * height pixels.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): Xlib hands them out as bytes
    const std::span values(reinterpret_cast<const unsigned long*>(data), count);
    for (unsigned long at = 0; at + 2 <= values.size();) {
      const unsigned long width = values[at];
      const unsigned long height = values[at + 1];
      std::printf(" %lux%lu", width, height);
      at += 2 + width * height;
    }
  }
  std::printf("\n");
  if (data != nullptr) {
    XFree(data);
  }
  XCloseDisplay(display);
  return 0;
}
