// SPDX-License-Identifier: MIT
#include "platform/toolkit/errors/error_guard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PETSHOP_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PETSHOP_ADDRESS_SANITIZER
#endif
// The C allocator has no hook for a failed request: on glibc the program's
// own malloc, calloc and realloc (an executable's definitions come first for
// every library) call glibc's under their other names and retry. Not under
// the address sanitizer, whose allocator takes these names itself.
#if defined(__GLIBC__) && !defined(PETSHOP_ADDRESS_SANITIZER)
#define PETSHOP_WRAP_MALLOC
#include <unistd.h>
// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
void* __libc_malloc(std::size_t bytes);
void* __libc_calloc(std::size_t count, std::size_t bytes);
void* __libc_realloc(void* memory, std::size_t bytes);
}
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#endif

#include "platform/toolkit/message_box/message_box.h"

namespace platform {

namespace memory {
namespace {

// Enough for the toolkit to finish the event it is in and to show a box.
constexpr std::size_t kReserveBytes = std::size_t{8} << 20;

// Process-wide: the allocator's hooks are called from every thread.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<void*> reserve{nullptr};
std::atomic<bool> installed{false};
std::atomic<bool> low{false};
std::atomic<bool> told{false};
const char* program_name = "";
// A request larger than the reserve failed on this thread: the new-handler
// that the standard library calls next lets it fail. In the executable's own
// thread-local block: compiled position-independent (a static library), it
// would otherwise be reached through the dynamic loader's __tls_get_addr,
// which makes the program name the loader as a library of its own.
#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
thread_local bool large_request_failed = false;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The reserve's own memory bypasses the hooks below. Its pages are never
// written: it holds address space and commit charge, not resident memory.
void* RawAllocate(std::size_t bytes) noexcept {
#if defined(PETSHOP_WRAP_MALLOC)
  return __libc_malloc(bytes);
#else
  return std::malloc(bytes);  // NOLINT(cppcoreguidelines-no-malloc)
#endif
}

bool Release() noexcept {
  void* held = reserve.exchange(nullptr);
  if (held == nullptr) {
    return false;
  }
  std::free(held);  // NOLINT(cppcoreguidelines-no-malloc)
  return true;
}

bool Retake() noexcept {
  if (reserve.load(std::memory_order_relaxed) != nullptr) {
    return true;
  }
  void* taken = RawAllocate(kReserveBytes);
  if (taken == nullptr) {
    return false;
  }
  void* none = nullptr;
  if (!reserve.compare_exchange_strong(none, taken)) {
    std::free(taken);  // NOLINT(cppcoreguidelines-no-malloc)
  }
  low = false;
  told = false;
  return true;
}

// Nothing here may need memory: the line is written with write(2).
[[noreturn]] void CannotGoOn() noexcept {
  // One thread says it; another that gets here meanwhile waits for the end.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::hours(1));
    }
  }
  static constexpr std::string_view kLine = ": out of memory; the program cannot go on and ends.\n";
  std::array<char, 160> line{};
  const std::size_t name = std::min(std::strlen(program_name), line.size() - kLine.size());
  std::memcpy(line.data(), program_name, name);
  std::memcpy(&line.at(name), kLine.data(), kLine.size());
#if defined(PETSHOP_WRAP_MALLOC)
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), name + kLine.size());
#else
  std::fwrite(line.data(), 1, name + kLine.size(), stderr);
  std::fflush(stderr);
#endif
  std::_Exit(1);
}

void NewHandler() {
  if (large_request_failed) {
    large_request_failed = false;
    throw std::bad_alloc();
  }
  if (!Release()) {
#if defined(PETSHOP_WRAP_MALLOC)
    CannotGoOn();
#else
    // No size is known here: a request too large for any reserve fails as
    // always rather than ending the program.
    throw std::bad_alloc();
#endif
  }
}

// Called by the C allocator's wrappers below.
[[maybe_unused]] void* AfterFailedRequest(std::size_t bytes, auto again) noexcept {
  if (!installed.load(std::memory_order_relaxed)) {
    return nullptr;
  }
  if (bytes > kReserveBytes) {
    large_request_failed = true;
    return nullptr;
  }
  while (Release()) {
    if (void* memory = again(); memory != nullptr) {
      return memory;
    }
  }
  CannotGoOn();
}

// The toolkit's X11 connection, closed by the X library for lack of memory
// (XCB_CONN_CLOSED_MEM_INSUFFICIENT), is not the server's fault.
QtMessageHandler previous_message_handler = nullptr;  // NOLINT(*-avoid-non-const-global-variables)
void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("The X11 connection broke (error 3)"))) {
    CannotGoOn();
  }
  if (previous_message_handler != nullptr) {
    previous_message_handler(type, context, text);
  }
}

void ShowLowOnce() {
  if (!low || told.exchange(true)) {
    return;
  }
  ReportError(QApplication::activeWindow(),
              "Memory is low. Until some is free, nothing more is added, shown or typed; "
              "the pets recorded are kept, and Esc ends the program.");
}

// After an event: the reserve back, or memory low.
void AfterEvent() noexcept {
  if (!installed.load(std::memory_order_relaxed) ||
      reserve.load(std::memory_order_relaxed) != nullptr || Retake()) {
    return;
  }
  if (!low.exchange(true)) {
    try {
      QTimer::singleShot(0, qApp, &ShowLowOnce);
    } catch (...) {
      CannotGoOn();
    }
  }
}

}  // namespace

void InstallReserve(const char* program) noexcept {
  program_name = program;
  reserve = RawAllocate(kReserveBytes);
  std::set_new_handler(&NewHandler);
  std::set_terminate([] {
    // An exception that no guard caught: for lack of memory, the one line.
    try {
      if (const std::exception_ptr current = std::current_exception()) {
        std::rethrow_exception(current);
      }
    } catch (const std::bad_alloc&) {
      CannotGoOn();
    } catch (...) {
    }
    std::abort();
  });
  previous_message_handler = qInstallMessageHandler(&MessageHandler);
  installed = true;
}

bool ReserveHeld() noexcept { return Retake(); }

void SpendReserve() noexcept { (void)Release(); }

bool Low() noexcept { return installed && low; }

}  // namespace memory

void ReportError(QWidget* window, std::string_view what) noexcept {
  try {
    std::string prompt = "Run-time error:\r\n\r\n";
    prompt += what;
    std::string title = window != nullptr ? window->windowTitle().toStdString() : std::string();
    MsgBox(window, prompt, MsgBoxButtons::OkOnly, title);
  } catch (...) {
    std::fprintf(stderr, "Run-time error: %.*s\n", static_cast<int>(what.size()), what.data());
  }
}

namespace {

struct Handlers {
  int running = 0;
  int loop_level = 0;                    // of the event loop the innermost running handler runs in
  std::uint64_t completed = 0;           // handlers that returned, ever
  std::uint64_t completed_at_input = 0;  // `completed` when the last key or button went down
};

Handlers& RunningHandlers() noexcept {
  static Handlers handlers;
  return handlers;
}

int LoopLevel() noexcept { return QThread::currentThread()->loopLevel(); }

// Reports the exception being handled; `after_done` says that a handler of
// the failing event had returned before the failure.
void Report(QWidget* window, bool after_done) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    ReportError(window, after_done ? "The action was done, but the work after it ran out of memory."
                                   : "Out of memory.");
  } catch (const std::exception& error) {
    if (!after_done) {
      ReportError(window, error.what());
      return;
    }
    try {
      ReportError(window, std::string("The action was done, but the work after it failed: ") +
                              error.what());
    } catch (...) {
      ReportError(window, error.what());
    }
  } catch (...) {
    ReportError(window, after_done ? "The action was done, but the work after it failed."
                                   : "An unknown error occurred.");
  }
}

}  // namespace

void ReportCurrentException(QWidget* window) noexcept { Report(window, false); }

HandlerScope::HandlerScope() noexcept : outer_loop_level_(RunningHandlers().loop_level) {
  ++RunningHandlers().running;
  RunningHandlers().loop_level = LoopLevel();
}

HandlerScope::~HandlerScope() {
  RunningHandlers().completed += static_cast<std::uint64_t>(completed_);
  --RunningHandlers().running;
  RunningHandlers().loop_level = outer_loop_level_;
}

namespace {

// A key or button going down, a text committed or dropped: the start of
// what a user asks for.
bool IsInput(const QEvent& event) noexcept {
  switch (event.type()) {
    case QEvent::ShortcutOverride:  // before a key press or its shortcut
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::InputMethod:  // an input method's text
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// While memory is low: the input that would need more (typing, a click, an
// input method's text, a drop), apart from Esc and whatever goes to a box.
bool NeedsMemory(const QEvent& event) noexcept {
  switch (event.type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): by its type
      return static_cast<const QKeyEvent&>(event).key() != Qt::Key_Escape &&
             QApplication::activeModalWidget() == nullptr;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
    case QEvent::Drop:
      return QApplication::activeModalWidget() == nullptr;
    default:
      return false;
  }
}

// One beep for each refused key or click: a key's shortcut look-up, which
// comes before its press, is refused silently, and so is a modifier pressed
// alone, which asks for nothing.
bool BeepsWhenRefused(const QEvent& event) noexcept {
  if (event.type() == QEvent::ShortcutOverride) {
    return false;
  }
  if (event.type() != QEvent::KeyPress) {
    return true;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): by its type
  switch (static_cast<const QKeyEvent&>(event).key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
      return false;
    default:
      return true;
  }
}

// A key whose shortcut look-up failed and was reported: its press, which the
// toolkit sends next all the same, must not act as if nothing had failed.
struct RefusedKey {
  bool set = false;
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  quint64 timestamp = 0;

  [[nodiscard]] bool Matches(const QKeyEvent& event) const noexcept {
    return set && event.key() == key && event.modifiers() == modifiers &&
           event.timestamp() == timestamp;
  }
};

RefusedKey& Refused() noexcept {
  static RefusedKey refused;
  return refused;
}

}  // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  Handlers& handlers = RunningHandlers();
  if (event != nullptr && IsInput(*event)) {
    handlers.completed_at_input = handlers.completed;
    if (event->type() == QEvent::KeyPress) {
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): by its type
      const bool refused = Refused().Matches(static_cast<const QKeyEvent&>(*event));
      Refused().set = false;
      if (refused) {
        event->accept();
        return true;
      }
    } else if (event->type() != QEvent::ShortcutOverride) {
      Refused().set = false;
    }
  }
  if (event != nullptr && memory::Low() && NeedsMemory(*event) && !memory::ReserveHeld()) {
    if (BeepsWhenRefused(*event)) {
      QApplication::beep();
    }
    event->accept();
    return true;
  }
  try {
    const bool done = QApplication::notify(receiver, event);
    memory::AfterEvent();
    return done;
  } catch (...) {
    memory::AfterEvent();
    if (handlers.running > 0 && handlers.loop_level == LoopLevel()) {
      throw;
    }
    auto* widget = qobject_cast<QWidget*>(receiver);
    QWidget* window = widget != nullptr ? widget->window() : QApplication::activeWindow();
    // A handler has done what the last key or click asked for: the report
    // must not read as if it had failed (a key's release, say, comes after).
    const bool after_done = handlers.completed != handlers.completed_at_input;
    Report(window, after_done);
    if (event != nullptr && event->type() == QEvent::ShortcutOverride && !after_done) {
      // Once the report is closed (its own keys come before): the press
      // that the toolkit sends next is this key's.
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): by its type
      const auto& key = static_cast<const QKeyEvent&>(*event);
      Refused() = {true, key.key(), key.modifiers(), key.timestamp()};
    }
    return false;
  }
}

}  // namespace platform

#if defined(PETSHOP_WRAP_MALLOC)
// NOLINTBEGIN(cppcoreguidelines-no-malloc,readability-inconsistent-declaration-parameter-name)
extern "C" {
void* malloc(std::size_t bytes) noexcept {
  void* memory = __libc_malloc(bytes);
  if (memory == nullptr) [[unlikely]] {
    memory = platform::memory::AfterFailedRequest(bytes, [bytes] { return __libc_malloc(bytes); });
  }
  return memory;
}

void* calloc(std::size_t count, std::size_t bytes) noexcept {
  void* memory = __libc_calloc(count, bytes);
  std::size_t total = 0;
  if (memory == nullptr && !__builtin_mul_overflow(count, bytes, &total)) [[unlikely]] {
    memory = platform::memory::AfterFailedRequest(
        total, [count, bytes] { return __libc_calloc(count, bytes); });
  }
  return memory;
}

void* realloc(void* memory, std::size_t bytes) noexcept {
  void* moved = __libc_realloc(memory, bytes);
  if (moved == nullptr && bytes != 0) [[unlikely]] {
    moved = platform::memory::AfterFailedRequest(
        bytes, [memory, bytes] { return __libc_realloc(memory, bytes); });
  }
  return moved;
}
}
// NOLINTEND(cppcoreguidelines-no-malloc,readability-inconsistent-declaration-parameter-name)
#endif
