// SPDX-License-Identifier: MIT
#include "platform/toolkit/window_states/window_states.h"

#include <QGuiApplication>
#include <QWindow>

#if defined(PETSHOP_WAYLAND)
#include <dlfcn.h>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>

#include <cstdint>

#include "xdg-shell-client-protocol.h"
#endif

namespace platform::detail {

#if defined(PETSHOP_WAYLAND)
namespace {

// Sends a request without arguments to `proxy`. The Wayland client library
// is the platform plugin's, found in the process rather than linked: the
// program loads it only where it runs under Wayland.
void SendRequest(void* proxy, std::uint32_t opcode) {
  // Loaded already, by the plugin, out of the global scope: opened again by
  // name, never loaded here. dlsym hands out functions as data pointers.
  void* const library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) {
    return;
  }
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
  auto* const marshal =
      reinterpret_cast<decltype(&wl_proxy_marshal_flags)>(dlsym(library, "wl_proxy_marshal_flags"));
  auto* const version =
      reinterpret_cast<decltype(&wl_proxy_get_version)>(dlsym(library, "wl_proxy_get_version"));
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  if (marshal != nullptr && version != nullptr) {
    auto* const request = static_cast<wl_proxy*>(proxy);
    marshal(request, opcode, nullptr, version(request), 0);
  }
  dlclose(library);  // the plugin's own hold on it stays
}

}  // namespace
#endif

void KeepOutOfSizedStates(QWindow* window) {
#if defined(PETSHOP_WAYLAND)
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    return;
  }
  QObject::connect(window, &QWindow::windowStateChanged, window, [window] {
    constexpr Qt::WindowStates kSized = Qt::WindowMaximized | Qt::WindowFullScreen;
    const Qt::WindowStates states = window->windowStates();
    if ((states & kSized) == 0 || window->minimumSize() != window->maximumSize()) {
      return;
    }
    // The toolkit has just sent the request; it sends an undoing one only for
    // a state the compositor has already applied, so the withdrawal goes to
    // the window's xdg_toplevel directly. It leaves in the same batch as the
    // request, and the compositor's answer then configures the window as it
    // was.
    void* toplevel =
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("xdg_toplevel", window);
    if (toplevel != nullptr) {
      if ((states & Qt::WindowMaximized) != 0) {
        SendRequest(toplevel, XDG_TOPLEVEL_UNSET_MAXIMIZED);
      }
      if ((states & Qt::WindowFullScreen) != 0) {
        SendRequest(toplevel, XDG_TOPLEVEL_UNSET_FULLSCREEN);
      }
    }
    window->setWindowStates(states & ~kSized);
  });
#else
  static_cast<void>(window);
#endif
}

}  // namespace platform::detail
