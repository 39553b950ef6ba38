// SPDX-License-Identifier: MIT
// Starts a program and prints three figures: the wall time from the start to
// its window being mapped on the X server (ms), to the window's first drawn
// content (ms: the first time its pixels are not all one colour), and the
// program's peak resident memory (kB, VmHWM) half a second later, once it has
// settled. Then asks the window to close, as its title bar does, and waits
// for the program to end. Under a window manager, which reparents the window
// into a frame of its own before mapping it, the window's own map is watched
// from the reparenting on.
//   startup_probe "WINDOW TITLE" PROGRAM

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <string>

namespace {

bool HasTitle(Display* display, Window window, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) {
    return false;
  }
  const bool same = std::strcmp(name, title) == 0;
  XFree(name);
  return same;
}

long PeakResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// Waits for the window titled `title` to be mapped and returns it. Xlib
// hands out its events as a union, read by the type.
// NOLINTBEGIN(cppcoreguidelines-pro-type-union-access)
Window WaitForMap(Display* display, Window root, const char* title) {
  Window mapped = 0;
  while (mapped == 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify &&
        (HasTitle(display, event.xmap.window, title) || event.xmap.event != root)) {
      mapped = event.xmap.window;  // the window, or the reparented one selected below
    } else if (event.type == ReparentNotify && event.xreparent.event == root &&
               HasTitle(display, event.xreparent.window, title)) {
      const Window window = event.xreparent.window;
      XSelectInput(display, window, StructureNotifyMask);
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) != 0 &&
          attributes.map_state != IsUnmapped) {
        mapped = window;  // mapped before the selection took effect
      }
    }
  }
  return mapped;
}
// NOLINTEND(cppcoreguidelines-pro-type-union-access)

// Waits until the window's pixels are not all one colour.
void WaitForDrawing(Display* display, Window window) {
  for (;;) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    bool drawn = false;
    if (image != nullptr) {
      const unsigned long first = XGetPixel(image, 0, 0);
      for (int y = 0; y < attributes.height && !drawn; y += 2) {
        for (int x = 0; x < attributes.width && !drawn; ++x) {
          drawn = XGetPixel(image, x, y) != first;
        }
      }
      XDestroyImage(image);
    }
    if (drawn) {
      return;
    }
    usleep(500);
  }
}

// Sends the window the window manager's WM_DELETE_WINDOW message.
void AskToClose(Display* display, Window window) {
  XEvent close{};
  // NOLINTBEGIN(cppcoreguidelines-pro-type-union-access): Xlib's event union
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  // NOLINTEND(cppcoreguidelines-pro-type-union-access)
  XSendEvent(display, window, False, NoEventMask, &close);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: startup_probe TITLE PROGRAM\n");
    return 2;
  }
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  const char* title = arguments[1];
  const char* program = arguments[2];
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "startup_probe: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  const Window mapped = WaitForMap(display, root, title);
  const auto to_map = std::chrono::steady_clock::now() - start;
  WaitForDrawing(display, mapped);
  const auto to_paint = std::chrono::steady_clock::now() - start;
  usleep(500000);
  const long peak = PeakResidentKilobytes(pid);

  AskToClose(display, mapped);
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  std::printf("%.2f %.2f %ld\n", std::chrono::duration<double, std::milli>(to_map).count(),
              std::chrono::duration<double, std::milli>(to_paint).count(), peak);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
