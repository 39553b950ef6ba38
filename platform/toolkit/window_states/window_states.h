// SPDX-License-Identifier: MIT
#pragma once

class QWindow;

namespace platform::detail {

// Keeps a window of fixed size (its least and greatest size the same) out of
// the maximised and full-screen states. Under Wayland a compositor that is
// asked to maximise a window requires it to take the size it then configures,
// which a fixed window cannot: a request to maximise or go full screen (the
// Maximise button of the title bar the toolkit draws sends one) is withdrawn
// at once, before the compositor answers it. Elsewhere the window manager
// reads the fixed size from the window's hints, and nothing is done here.
void KeepOutOfSizedStates(QWindow* window);

}  // namespace platform::detail
