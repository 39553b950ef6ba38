// SPDX-License-Identifier: MIT
#include "platform/toolkit/keys/x11_key_delivery.h"

#include "platform/toolkit/keys/ibus_answers.h"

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

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <utility>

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

// Which keys of the server's keyboard are down, by X key code, as this
// client's events say, in the order the server sent them: read as the
// toolkit reads the events, before an input method sees them, so that every
// key is counted once whatever route it takes afterwards (an input method
// may swallow it, or hand it back later, without its time). With repeats as
// presses, a press of a key already down is a repeat; its release clears it.
// A key released while another program had the focus sends no release here:
// on every focus change the server's own keymap is read, and takes over at
// the first event the server sent after it (events carry the number of the
// last request the server had done), so a key pressed just after the focus
// came back is not taken for one still held.
class ServerKeys final : public QAbstractNativeEventFilter {
 public:
  // What was decided for one key event from the server.
  struct Verdict {
    std::uint8_t code = 0;
    bool press = false;
    bool repeat = false;
    bool ends_sequence = false;  // an Esc that cancels a pending compose sequence
    std::uint32_t time = 0;
  };

  explicit ServerKeys(xcb_connection_t* connection) : connection_(connection) {
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    xkb_event_ = xkb != nullptr && xkb->present != 0 ? xkb->first_event : 0;
    ReadKinds();
  }

  bool nativeEventFilter(const QByteArray& event_type, void* message,
                         qintptr* /*result*/) override {
    if (event_type != "xcb_generic_event_t") {
      return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto type = static_cast<std::uint8_t>(event->response_type & ~0x80U);
    // A new layout or a changed map (setxkbmap, a desktop's keyboard
    // settings) comes as XKB's events to a client that uses XKB, as the
    // toolkit does, and as the core one otherwise.
    if (xkb_event_ != 0 && type == xkb_event_) {
      const auto xkb_type = static_cast<const xcb_xkb_map_notify_event_t*>(message)->xkbType;
      if (xkb_type == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkb_type == XCB_XKB_MAP_NOTIFY) {
        ReadKinds();
      }
      return false;
    }
    switch (type) {
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE:
        Count(*static_cast<const xcb_key_press_event_t*>(message));
        break;
      case XCB_FOCUS_IN:
        ReadKeymap();
        break;
      case XCB_MAPPING_NOTIFY:
        if (static_cast<const xcb_mapping_notify_event_t*>(message)->request ==
            XCB_MAPPING_KEYBOARD) {
          ReadKinds();
        }
        break;
      default:
        break;
    }
    return false;
  }

  // The verdict on a key event that reaches the toolkit's delivery, found by
  // its key, kind and (where the route kept it) time; every verdict before it
  // belongs to a key that an input method swallowed, and is dropped. An input
  // method that hands a key back by its symbol alone (fcitx5 does, to order it
  // after text it commits) gives no key code: the key is then the first one
  // waiting whose symbols include that one.
  std::optional<Verdict> Take(std::uint32_t code, std::uint32_t sym, bool press,
                              std::uint32_t time) {
    const auto same_key = [&](const Verdict& v) {
      if (code != 0) {
        return v.code == code;
      }
      const auto& syms = syms_.at(v.code);
      return sym != 0 && std::find(syms.begin(), syms.end(), sym) != syms.end();
    };
    const auto match = std::find_if(verdicts_.begin(), verdicts_.end(), [&](const Verdict& v) {
      return same_key(v) && v.press == press && (time == 0 || v.time == time);
    });
    if (match == verdicts_.end()) {
      return std::nullopt;  // not from the server's keyboard: left as it came
    }
    const Verdict verdict = *match;
    verdicts_.erase(verdicts_.begin(), std::next(match));
    return verdict;
  }

 private:
  void Count(const xcb_key_press_event_t& key) {
    if (keymap_ && static_cast<std::int16_t>(key.sequence - keymap_->sequence) >= 0) {
      down_ = keymap_->down;
      keymap_.reset();
    }
    const bool press = (key.response_type & ~0x80U) == XCB_KEY_PRESS;
    Verdict verdict{key.detail, press, press && down_.test(key.detail), false, key.time};
    down_.set(key.detail, press);
    if (press && !verdict.repeat) {
      // A compose sequence is pending for the two keys after Multi_key (the
      // length of nearly all of them) and the one after a dead key, as
      // the person typed them, whichever input method composes.
      switch (kinds_.at(key.detail)) {
        case Kind::Multi:
          sequence_keys_left_ = 2;
          break;
        case Kind::Dead:
          sequence_keys_left_ = 1;
          break;
        case Kind::Escape:
          verdict.ends_sequence = sequence_keys_left_ > 0;
          sequence_keys_left_ = 0;
          break;
        case Kind::Modifier:
          break;
        case Kind::Other:
          sequence_keys_left_ = sequence_keys_left_ > 0 ? sequence_keys_left_ - 1 : 0;
          break;
      }
    }
    constexpr std::size_t kKept = 1024;  // keys an input method holds back at most
    if (verdicts_.size() == kKept) {
      verdicts_.pop_front();
    }
    verdicts_.push_back(verdict);
  }

  void ReadKeymap() {
    const xcb_query_keymap_cookie_t cookie = xcb_query_keymap(connection_);
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection_, cookie, nullptr);
    if (reply != nullptr) {
      Keymap keymap{static_cast<std::uint16_t>(cookie.sequence), {}};
      const std::span<const std::uint8_t, 32> bits(reply->keys);
      for (std::size_t code = 0; code < keymap.down.size(); ++code) {
        keymap.down.set(code, (bits[code / 8] >> (code % 8) & 1U) != 0);
      }
      keymap_ = keymap;
    }
    std::free(reply);  // NOLINT(cppcoreguidelines-no-malloc): xcb's replies are malloc'ed
  }

  enum class Kind : std::uint8_t { Other, Multi, Dead, Escape, Modifier };

  // What each key is, by its first symbols (unshifted and shifted), and
  // those symbols.
  void ReadKinds() {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const std::size_t count = std::size_t{setup->max_keycode} - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection_,
        xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    kinds_.fill(Kind::Other);
    syms_.fill({});
    if (reply != nullptr && reply->keysyms_per_keycode > 0) {
      const std::size_t per_key = reply->keysyms_per_keycode;
      const std::span<const xcb_keysym_t> syms(
          xcb_get_keyboard_mapping_keysyms(reply),
          static_cast<std::size_t>(xcb_get_keyboard_mapping_keysyms_length(reply)));
      const std::size_t first = setup->min_keycode;
      for (std::size_t key = 0; key < count && (key + 1) * per_key <= syms.size(); ++key) {
        for (std::size_t level = std::min<std::size_t>(per_key, 2); level-- > 0;) {
          syms_.at(first + key).at(level) = syms[key * per_key + level];
          if (const Kind kind = KindOf(syms[key * per_key + level]); kind != Kind::Other) {
            kinds_.at(first + key) = kind;
          }
        }
      }
    }
    std::free(reply);  // NOLINT(cppcoreguidelines-no-malloc)
  }

  static Kind KindOf(xcb_keysym_t sym) {
    // X11's keysymdef.h: Multi_key, the dead keys, Escape, the modifiers
    // (Shift_L to Hyper_R; ISO_Lock to ISO_Level5_Lock).
    if (sym == 0xff20) {
      return Kind::Multi;
    }
    if (sym >= 0xfe50 && sym <= 0xfe93) {
      return Kind::Dead;
    }
    if (sym == 0xff1b) {
      return Kind::Escape;
    }
    if ((sym >= 0xffe1 && sym <= 0xffee) || (sym >= 0xfe01 && sym <= 0xfe13)) {
      return Kind::Modifier;
    }
    return Kind::Other;
  }

  struct Keymap {
    std::uint16_t sequence;  // of the request that read it
    std::bitset<256> down;
  };

  xcb_connection_t* connection_;
  std::uint8_t xkb_event_ = 0;  // the number of XKB's first event, 0 without XKB
  std::bitset<256> down_;
  std::optional<Keymap> keymap_;  // read, not yet in force
  std::array<Kind, 256> kinds_{};
  std::array<std::array<xcb_keysym_t, 2>, 256> syms_{};  // 0 where a key has none
  int sequence_keys_left_ = 0;                           // of a compose sequence the person started
  std::deque<Verdict> verdicts_;  // of the keys the toolkit has not yet delivered
};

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
    if (server_keys_) {
      QCoreApplication::instance()->removeNativeEventFilter(&*server_keys_);
    }
  }

  bool sendEvent(WindowSystemEvent* event) override {
    if (event->type != QWindowSystemInterfacePrivate::Key) {
      return QWindowSystemEventHandler::sendEvent(event);
    }
    auto* key =
        static_cast<KeyEvent*>(event);  // NOLINT(cppcoreguidelines-pro-type-static-cast-downcast)
    if (key->keyType == QEvent::ShortcutOverride) {
      // Qt 6.8 and 6.11 (not 6.4) pass a press's shortcut check here too,
      // at once, while that press is being delivered: it is the same key, and
      // goes straight on with the press's verdict.
      if (last_ && last_->code == key->nativeScanCode) {
        key->repeat = last_->repeat;
      }
      return QWindowSystemEventHandler::sendEvent(event);
    }
    if (server_keys_ && !Judge(*key)) {
      return true;
    }
    if (held_.empty() && !Waiting()) {
      Deliver(*key);
    } else {
      held_.push_back(std::make_unique<KeyEvent>(*key));
      ScheduleRelease();
    }
    return true;
  }

  // From now on the server repeats keys as presses, counted as they come
  // (until then, and without XKB, the toolkit's flag stands).
  void MarkRepeats() {
    server_keys_.emplace(connection_);
    QCoreApplication::instance()->installNativeEventFilter(&*server_keys_);
  }

 private:
  // Sets the key's repeat flag from what the server said was down. An Esc
  // pressed while a compose sequence is pending only cancels the sequence,
  // as in every text field of the desktop: it is dropped here (an input
  // method may let it through once it has cancelled). Returns whether the
  // key goes on.
  bool Judge(KeyEvent& key) {
    const std::optional<ServerKeys::Verdict> verdict = server_keys_->Take(
        key.nativeScanCode, key.nativeVirtualKey, key.keyType == QEvent::KeyPress,
        static_cast<std::uint32_t>(key.timestamp));
    if (!verdict) {
      if (key.keyType == QEvent::KeyRelease) {
        key.repeat = false;  // repeats come as presses: no release is one
      }
      return true;
    }
    if (verdict->press) {
      last_ = LastPress{key.nativeScanCode, verdict->repeat};
    }
    key.repeat = verdict->repeat;
    if (verdict->ends_sequence) {
      cancelled_esc_ = verdict->code;
      return false;
    }
    if (!verdict->press && verdict->code == cancelled_esc_) {
      cancelled_esc_ = 0;
      return false;  // the release of that Esc
    }
    return true;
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
  // runs inside Deliver: a release is posted before each key while more
  // wait, so that this loop (no key may come to start one) hands them out.
  void Release() {
    ++releases_since_;
    while (!held_.empty()) {
      if (Waiting()) {
        ScheduleRelease();
        return;
      }
      const std::unique_ptr<KeyEvent> key = std::move(held_.front());
      held_.pop_front();
      if (!held_.empty()) {
        ScheduleRelease();
      }
      Deliver(*key);
    }
  }

  xcb_connection_t* connection_;
  std::optional<ServerKeys> server_keys_;
  struct LastPress {
    std::uint32_t code;  // as it came: 0 for a key an input method handed back by its symbol
    bool repeat;
  };
  std::optional<LastPress> last_;    // the last press judged
  std::uint32_t cancelled_esc_ = 0;  // the key code of an Esc dropped, until its release
  std::deque<std::unique_ptr<KeyEvent>> held_;
  int closed_at_level_ = 0;  // the loop level of a modal window a key closed, or 0
  int releases_since_ = 0;   // releases tried since it closed
  bool release_posted_ = false;
  QObject context_;  // of the posted releases: they end with the handler
  ClosedWindowKeys closed_window_keys_;
  FocusOnUnblock focus_on_unblock_;
};

void X11KeyDelivery::PrepareEnvironment() { qputenv("IBUS_ENABLE_SYNC_MODE", "1"); }

X11KeyDelivery::X11KeyDelivery() {
  LetIbusAnswersBeRead();
  QObject::connect(qGuiApp, &QGuiApplication::focusObjectChanged, qGuiApp, &LetIbusAnswersBeRead);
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
    handler_->MarkRepeats();
  }
}

X11KeyDelivery::~X11KeyDelivery() = default;  // the handler removes itself

}  // namespace platform
