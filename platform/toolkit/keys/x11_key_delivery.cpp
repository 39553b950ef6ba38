// SPDX-License-Identifier: MIT
#include "platform/toolkit/keys/x11_key_delivery.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qwindowsysteminterface_p.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>
// xkb.h names a field "explicit", a C++ keyword (the toolkit does the same).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage,readability-identifier-naming)
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>

namespace platform {

namespace {

using WindowSystemEvent = QWindowSystemInterfacePrivate::WindowSystemEvent;
using KeyEvent = QWindowSystemInterfacePrivate::KeyEvent;

// Asks the server to send a held key's repeats as presses without releases
// (XKB's detectable auto-repeat), for this client only. Says whether it does.
bool RepeatAsPresses(xcb_connection_t* connection) {
  constexpr auto kDetectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  const xcb_xkb_per_client_flags_cookie_t cookie = xcb_xkb_per_client_flags(
      connection, XCB_XKB_ID_USE_CORE_KBD, kDetectable, kDetectable, 0, 0, 0);
  xcb_generic_error_t* error = nullptr;
  xcb_xkb_per_client_flags_reply_t* reply =
      xcb_xkb_per_client_flags_reply(connection, cookie, &error);
  const bool done = reply != nullptr && (reply->value & kDetectable) != 0;
  std::free(reply);  // NOLINT(cppcoreguidelines-no-malloc): xcb's replies are malloc'ed
  std::free(error);  // NOLINT(cppcoreguidelines-no-malloc)
  return done;
}

// How the server repeats a held key: the first repeat `delay` ms after the
// press, then one every `interval` ms.
struct RepeatTiming {
  std::uint32_t delay = 660;  // the X server's defaults
  std::uint32_t interval = 40;
};

RepeatTiming ServerRepeatTiming(xcb_connection_t* connection) {
  RepeatTiming timing;
  xcb_xkb_get_controls_reply_t* reply = xcb_xkb_get_controls_reply(
      connection, xcb_xkb_get_controls(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
  if (reply != nullptr && reply->repeatDelay != 0 && reply->repeatInterval != 0) {
    timing = {reply->repeatDelay, reply->repeatInterval};
  }
  std::free(reply);  // NOLINT(cppcoreguidelines-no-malloc)
  return timing;
}

QWindow* TopLevel(QWindow* window) {
  while (window != nullptr && window->parent() != nullptr) {
    window = window->parent();
  }
  return window;
}

// The one visible top-level window, if there is exactly one.
QWindow* OnlyVisibleWindow() {
  QWindow* found = nullptr;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible() && window->type() != Qt::Popup && window->type() != Qt::ToolTip) {
      if (found != nullptr) {
        return nullptr;
      }
      found = window;
    }
  }
  return found;
}

// Where a key goes whose window has closed (or that has none): to the modal
// window, else to the focused one, else to the program's one window.
QWindow* WindowInsteadOfClosed() {
  if (QWindow* modal = QGuiApplication::modalWindow(); modal != nullptr) {
    return modal;
  }
  if (QWindow* focused = QGuiApplication::focusWindow();
      focused != nullptr && focused->isVisible()) {
    return focused;
  }
  return OnlyVisibleWindow();
}

// The toolkit drops a key that the server sent to a window it no longer has
// (a box that has just closed, for a key typed before the window manager
// moved the focus on): such a key is readdressed to the window that takes
// its place, before the toolkit reads it.
class ClosedWindowKeys final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& event_type, void* message,
                         qintptr* /*result*/) override {
    if (event_type != "xcb_generic_event_t") {
      return false;
    }
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const auto type = static_cast<std::uint8_t>(event->response_type & ~0x80U);
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
      return false;
    }
    // A press and a release have the same layout.
    auto* key = static_cast<xcb_key_press_event_t*>(message);
    for (const QWindow* window : QGuiApplication::allWindows()) {
      if (window->handle() != nullptr && window->winId() == key->event) {
        return false;
      }
    }
    if (const QWindow* instead = WindowInsteadOfClosed();
        instead != nullptr && instead->handle() != nullptr) {
      key->event = static_cast<xcb_window_t>(instead->winId());
    }
    return false;
  }
};

xcb_window_t RootOf(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  return screens.rem > 0 ? screens.data->root : XCB_NONE;
}

// The server takes the focus from a window it unmaps, and until the window
// manager gives it to another, the keys typed go to whatever window is under
// the pointer, or nowhere. When a modal window that has the focus closes, the
// window it blocked gets the focus before the modal window is unmapped (the
// toolkit unblocks a window first). At the server's current time: the time
// of the key that closed the box may be older than the window manager's
// latest focus change, and the server ignores a change older than that.
class FocusOnUnblock final : public QObject {
 public:
  explicit FocusOnUnblock(xcb_connection_t* connection) : connection_(connection) {}

  // A window manager may give the box the focus just before the box is
  // unmapped: the server then leaves the focus with no window. Once the box
  // is unmapped, a focus left nowhere goes to the window that takes the keys.
  void TakeBackFocus() const {
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const xcb_window_t root = focus != nullptr ? RootOf(connection_) : XCB_NONE;
    const bool nowhere =
        focus != nullptr && (focus->focus == XCB_NONE ||
                             focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == root);
    std::free(focus);  // NOLINT(cppcoreguidelines-no-malloc)
    if (const QWindow* next = WindowInsteadOfClosed();
        nowhere && next != nullptr && next->handle() != nullptr) {
      xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT,
                          static_cast<xcb_window_t>(next->winId()), XCB_CURRENT_TIME);
      xcb_flush(connection_);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowUnblocked) {
      if (const auto* window = qobject_cast<const QWindow*>(watched);
          window != nullptr && window->isTopLevel() && window->isVisible() &&
          window->handle() != nullptr && FocusInClosedWindow()) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT,
                            static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
        xcb_flush(connection_);
      }
    }
    return false;
  }

 private:
  // Whether the server's focus is in a window of the program that is being
  // hidden: never takes the focus from another program.
  [[nodiscard]] bool FocusInClosedWindow() const {
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    bool closed = false;
    if (focus != nullptr) {
      for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        closed = closed || (window->handle() != nullptr && window->winId() == focus->focus &&
                            !window->isVisible());
      }
    }
    std::free(focus);  // NOLINT(cppcoreguidelines-no-malloc)
    return closed;
  }

  xcb_connection_t* connection_;
};

}  // namespace

// Sees every key event from the server once, in order, after the toolkit has
// translated it and before it is delivered: the toolkit drops a key for a
// blocked window before any of its public filters sees it, and its repeat
// flag is set by then, so this is the one place to correct both. (A native
// event filter comes earlier, but cannot change where the toolkit sends the
// key: it sends it to the window that last had the focus.)
class X11KeyDelivery::Handler final : public QWindowSystemEventHandler {
 public:
  explicit Handler(xcb_connection_t* connection)
      : connection_(connection), focus_on_unblock_(connection) {
    QCoreApplication::instance()->installNativeEventFilter(&closed_window_keys_);
    QCoreApplication::instance()->installEventFilter(&focus_on_unblock_);
  }
  Q_DISABLE_COPY_MOVE(Handler)
  ~Handler() override {
    QCoreApplication::instance()->removeNativeEventFilter(&closed_window_keys_);
    QCoreApplication::instance()->removeEventFilter(&focus_on_unblock_);
  }

  bool sendEvent(WindowSystemEvent* event) override {
    if (event->type != QWindowSystemInterfacePrivate::Key) {
      return QWindowSystemEventHandler::sendEvent(event);
    }
    auto* key =
        static_cast<KeyEvent*>(event);  // NOLINT(cppcoreguidelines-pro-type-static-cast-downcast)
    if (timing_) {
      MarkRepeat(*key);
    }
    if (held_.empty() && !Waiting()) {
      Deliver(*key);
    } else {
      held_.push_back(std::make_unique<KeyEvent>(*key));
      ScheduleRelease();
    }
    return true;
  }

  // From now on the server repeats keys as presses, with this timing; until
  // then (and without XKB) the toolkit's flag stands.
  void MarkRepeatsFrom(RepeatTiming timing) { timing_ = timing; }

 private:
  struct KeyState {
    bool down = false;
    bool repeating = false;
    std::uint32_t pressed_at = 0;  // server time of its last press, ms
  };

  // With repeats as presses, a press of a key already down is a repeat, if
  // it comes when the server's next repeat is due: the server stamps each
  // repeat with the time it makes it, the delay or the interval after the
  // press before (later, never earlier, when it is busy). A key released
  // while another program had the focus sends no release here; its next
  // press, out of that rhythm, is a new one.
  void MarkRepeat(KeyEvent& key) {
    if (key.nativeScanCode >= states_.size()) {
      return;  // not from the server's keyboard: left as the toolkit made it
    }
    constexpr std::uint32_t kEarly = 10;  // ms: the server's timer rounds
    constexpr std::uint32_t kLate = 500;  // ms: a busy server
    KeyState& state = states_.at(key.nativeScanCode);
    const auto time = static_cast<std::uint32_t>(key.timestamp);
    if (key.keyType == QEvent::KeyPress) {
      const std::uint32_t due = state.repeating ? timing_->interval : timing_->delay;
      const std::uint32_t gap = time - state.pressed_at;  // modulo 2^32, as the server's clock
      key.repeat = state.down && gap + kEarly >= due && gap <= due + kLate;
      state.down = true;
      state.repeating = key.repeat;
      state.pressed_at = time;
    } else if (key.keyType == QEvent::KeyRelease) {
      key.repeat = false;
      state.down = false;
      state.repeating = false;
    }
  }

  // A key for a window blocked by a modal window goes to that modal window,
  // one for a window that has closed (or for none) where WindowInsteadOfClosed
  // says.
  static void Retarget(KeyEvent& key) {
    QWindow* window =
        TopLevel(key.nullWindow() ? QGuiApplication::focusWindow() : key.window.data());
    QWindow* target = nullptr;
    if (window != nullptr && window->isVisible()) {
      if (!QGuiApplicationPrivate::instance()->isWindowBlocked(window)) {
        return;
      }
      target = QGuiApplication::modalWindow();
    } else {
      target = WindowInsteadOfClosed();
    }
    if (target != nullptr && target != window) {
      key.window = target;
      key.flags &= ~WindowSystemEvent::NullWindow;
    }
  }

  // A key that closes a modal window ends that window's event loop, but the
  // toolkit still hands that loop every key queued behind it, before the
  // code that opened the window goes on (to open the next box): those keys
  // would reach the window below. They wait until that loop has returned.
  void Deliver(KeyEvent& key) {
    const QPointer<QWindow> modal = QGuiApplication::modalWindow();
    Retarget(key);
    if (key.keyType == QEvent::KeyPress) {
      ActivateIfFocused(key.window);
    }
    QWindowSystemEventHandler::sendEvent(&key);
    if (!modal.isNull() && !modal->isVisible()) {
      closed_at_level_ = QThread::currentThread()->loopLevel();
      releases_since_ = 0;
      focus_on_unblock_.TakeBackFocus();
    }
  }

  // A box closed by a key typed ahead may close before the focus event the
  // window manager sent it arrives, and the toolkit, which passes the focus
  // on from a blocked window to the box, then has no window active while the
  // server gives the keys to the window: its access keys would do nothing.
  // When a key comes with no window active, the window the server has given
  // the focus becomes the active one, before the key is handled.
  void ActivateIfFocused(QWindow* window) const {
    const QWindow* active = QGuiApplication::focusWindow();
    if (window == nullptr || (active != nullptr && active->isVisible()) || !window->isVisible() ||
        window->handle() == nullptr) {
      return;
    }
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const bool focused = focus != nullptr && focus->focus == window->winId();
    std::free(focus);  // NOLINT(cppcoreguidelines-no-malloc)
    if (focused && !QGuiApplicationPrivate::instance()->isWindowBlocked(window)) {
      // Renamed in Qt 6.7, with the same meaning and arguments.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
      QWindowSystemInterface::handleFocusWindowChanged<QWindowSystemInterface::SynchronousDelivery>(
          window, Qt::ActiveWindowFocusReason);
#else
      QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
          window, Qt::ActiveWindowFocusReason);
#endif
    }
  }

  // Whether keys wait for the loop of a modal window that a key closed: until
  // a modal window is open again, the loop level is below the closed
  // window's, or (for a modal window shown without a loop of its own) the
  // second release tried since, which runs in a later pass of the loop.
  bool Waiting() {
    if (closed_at_level_ == 0) {
      return false;
    }
    const QWindow* modal = QGuiApplication::modalWindow();
    if ((modal != nullptr && modal->isVisible()) ||
        QThread::currentThread()->loopLevel() < closed_at_level_ || releases_since_ >= 2) {
      closed_at_level_ = 0;
      return false;
    }
    return true;
  }

  // The waiting keys are released from the event loop: the one that runs
  // next (the toolkit hands out a posted call in a later pass than the one
  // that posts it), be it the next box's or the one below.
  void ScheduleRelease() {
    if (!release_posted_) {
      release_posted_ = true;
      QMetaObject::invokeMethod(
          &context_,
          [this] {
            release_posted_ = false;
            Release();
          },
          Qt::QueuedConnection);
    }
  }

  // Delivers the held keys in order. A key may open a box whose own loop
  // runs inside Deliver: that loop releases the keys after it.
  void Release() {
    ++releases_since_;
    while (!held_.empty()) {
      if (Waiting()) {
        ScheduleRelease();
        return;
      }
      const std::unique_ptr<KeyEvent> key = std::move(held_.front());
      held_.pop_front();
      Deliver(*key);
    }
  }

  xcb_connection_t* connection_;
  std::optional<RepeatTiming> timing_;
  std::array<KeyState, 256> states_{};  // by X key code
  std::deque<std::unique_ptr<KeyEvent>> held_;
  int closed_at_level_ = 0;  // the loop level of a modal window a key closed, or 0
  int releases_since_ = 0;   // releases tried since it closed
  bool release_posted_ = false;
  QObject context_;  // of the posted releases: they end with the handler
  ClosedWindowKeys closed_window_keys_;
  FocusOnUnblock focus_on_unblock_;
};

X11KeyDelivery::X11KeyDelivery() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) {
    return;
  }
  handler_ = std::make_unique<Handler>(x11->connection());
  QWindowSystemInterfacePrivate::installWindowSystemEventHandler(handler_.get());
  if (QWindowSystemInterfacePrivate::eventHandler != handler_.get()) {
    handler_.reset();  // another handler holds the place: the toolkit's handling stands
    return;
  }
  // Only once the handler is in place: repeats as presses are repeats only
  // for it.
  if (RepeatAsPresses(x11->connection())) {
    handler_->MarkRepeatsFrom(ServerRepeatTiming(x11->connection()));
  }
}

X11KeyDelivery::~X11KeyDelivery() = default;  // the handler removes itself

}  // namespace platform
