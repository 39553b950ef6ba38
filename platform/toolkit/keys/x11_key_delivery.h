// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <memory>

namespace platform {

// On an X server, makes the toolkit's key events say what the person did,
// for as long as it lives (created once the application exists):
//  - A key held down repeats as presses only (XKB's detectable auto-repeat),
//    and a press of a key that the server's events say is down is marked as
//    a repeat (QKeyEvent::isAutoRepeat); a release clears it and is never a
//    repeat. No timing is guessed: the repeat rate may change while the
//    program runs, the machine may be slow, an input method may hand a key
//    back late. On each focus change the server's keymap is read, so that a
//    key released while another program had the focus is up again. (Left to
//    itself, the toolkit guesses from a release and a press with the same
//    time, and only when both are already queued.)
//  - An Esc pressed while a compose sequence is pending (within the two keys
//    after Multi_key, the one after a dead key) cancels the sequence and goes
//    no further: it does not reach the window, whose Esc ends the program.
//  - Keys typed ahead reach the box they were typed for: a key for a window
//    that a modal window blocks goes to the modal window (the toolkit drops
//    it until the window manager has given the box the focus); the keys
//    queued behind one that closes a box wait until the code that opened it
//    goes on (to the next box, or back to the window); a window that gets
//    keys while the toolkit has no window active becomes the active one; the
//    window below a box that closes gets the focus before the box is
//    unmapped, so that no key goes astray meanwhile; and a key the server
//    sent to a box the toolkit has already destroyed goes to the window
//    that takes its place.
// The first two rest on public means (the toolkit's X connection, a native
// event filter); where keys are corrected and redirected on their way in is
// the toolkit's private interface (QWindowSystemEventHandler), in the
// Handler class of x11_key_delivery.cpp only.
// Elsewhere (Wayland, Windows, offscreen) it does nothing: there the
// toolkit's repeat flag is the platform's own, and the platform gives a modal
// window the keys.
class X11KeyDelivery final {
 public:
  X11KeyDelivery();
  Q_DISABLE_COPY_MOVE(X11KeyDelivery)
  ~X11KeyDelivery();

  // Called before the application is built. The toolkit's ibus plugin, left
  // to itself, asks ibus about each key without waiting and, when the answer
  // comes, delivers the key past the point where this class reads keys (so
  // its repeat flag is the toolkit's guess, and a key for a blocked window is
  // dropped); asked to wait (ibus's own IBUS_ENABLE_SYNC_MODE), it hands the
  // key back to the toolkit's queue, in order.
  static void PrepareEnvironment();

  // Whether it acts here: the platform is X11.
  [[nodiscard]] bool Active() const noexcept { return handler_ != nullptr; }

 private:
  class Handler;
  std::unique_ptr<Handler> handler_;
};

}  // namespace platform
