// SPDX-License-Identifier: MIT
#include "platform/toolkit/window_states.h"

#include <QGuiApplication>
#include <QWindow>

#if defined(PETSHOP_WAYLAND)
#include <qpa/qplatformnativeinterface.h>

#include "xdg-shell-client-protocol.h"
#endif

namespace platform::detail {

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
    auto* toplevel = static_cast<xdg_toplevel*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("xdg_toplevel",
                                                                            window));
    if (toplevel != nullptr) {
      if ((states & Qt::WindowMaximized) != 0) {
        xdg_toplevel_unset_maximized(toplevel);
      }
      if ((states & Qt::WindowFullScreen) != 0) {
        xdg_toplevel_unset_fullscreen(toplevel);
      }
    }
    window->setWindowStates(states & ~kSized);
  });
#else
  static_cast<void>(window);
#endif
}

}  // namespace platform::detail
