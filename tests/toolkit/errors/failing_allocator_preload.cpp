// SPDX-License-Identifier: MIT
// The failing allocator as a preloaded library, for a whole program under a
// real X server: LD_PRELOAD=libfailing_allocator_preload.so. It does nothing
// until SIGUSR1 arms it; from then the n-th request of its kind fails, as on
// a machine whose memory has run out:
//   PETSHOP_FAIL_KIND=new     operator new (its memory request fails; as the
//                             standard library's does, it then calls the
//                             new-handler, if there is one, and tries again)
//   PETSHOP_FAIL_KIND=malloc  malloc, calloc, realloc return null
//   PETSHOP_FAIL_N=n          the n-th request from the signal on (1: the next)
//   PETSHOP_FAIL_FOR_GOOD=1   that one and every later one (memory gone)
//   PETSHOP_FAIL_LOG=file     where "failed" is written once a request failed
//   PETSHOP_FAIL_AT_LEAST=b   besides, every C request of at least b bytes
//                             fails (operator new's too, which come to
//                             malloc), of either kind: large blocks are gone
//                             while small ones are still found
// SIGUSR2 heals it: from then no request fails, until SIGUSR1 arms it again.
// Requests are counted on every thread. The C functions are also taken under
// their glibc names (__libc_malloc, ...), which a program that wraps malloc
// itself calls.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/support/standard_new.h"

namespace {

using MallocFunction = void* (*)(std::size_t);
using CallocFunction = void* (*)(std::size_t, std::size_t);
using ReallocFunction = void* (*)(void*, std::size_t);

enum class Kind : int { None, New, Malloc };

// A preloaded library's state is the process's.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<long> countdown{0};
std::atomic<bool> gone{false};
std::atomic<bool> logged{false};
std::atomic<std::size_t> at_least{0};  // 0: no size fails
Kind kind = Kind::None;
long nth = 1;
bool for_good = false;
const char* log_path = nullptr;
MallocFunction real_malloc = nullptr;
CallocFunction real_calloc = nullptr;
ReallocFunction real_realloc = nullptr;
// dlsym may itself allocate while the real functions are being looked up:
// that comes from here, and is never given back.
alignas(std::max_align_t) std::array<char, 4096> bootstrap;
std::atomic<std::size_t> bootstrap_used{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void* Bootstrap(std::size_t bytes) {
  const std::size_t rounded = (bytes + 15) & ~std::size_t{15};
  const std::size_t at = bootstrap_used.fetch_add(rounded);
  return at + rounded <= bootstrap.size() ? &bootstrap.at(at) : nullptr;
}

bool Resolve() {
  static std::atomic<int> state{0};  // 0: not yet, 1: resolving, 2: done
  if (state.load(std::memory_order_acquire) == 2) {
    return true;
  }
  int expected = 0;
  if (!state.compare_exchange_strong(expected, 1)) {
    return state.load(std::memory_order_acquire) == 2;  // within dlsym: bootstrap
  }
  // dlsym gives functions as data pointers.
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
  real_malloc = reinterpret_cast<MallocFunction>(dlsym(RTLD_NEXT, "__libc_malloc"));
  real_calloc = reinterpret_cast<CallocFunction>(dlsym(RTLD_NEXT, "__libc_calloc"));
  real_realloc = reinterpret_cast<ReallocFunction>(dlsym(RTLD_NEXT, "__libc_realloc"));
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  state.store(2, std::memory_order_release);
  return true;
}

void Arm(int /*signal*/) {
  // Read here rather than at load: the program's environment is whole by now.
  const char* kind_name = std::getenv("PETSHOP_FAIL_KIND");
  const char* n = std::getenv("PETSHOP_FAIL_N");
  const char* good = std::getenv("PETSHOP_FAIL_FOR_GOOD");
  const char* large = std::getenv("PETSHOP_FAIL_AT_LEAST");
  log_path = std::getenv("PETSHOP_FAIL_LOG");
  kind = kind_name != nullptr && std::strcmp(kind_name, "malloc") == 0 ? Kind::Malloc : Kind::New;
  nth = n != nullptr ? std::strtol(n, nullptr, 10) : 1;
  for_good = good != nullptr && *good == '1';
  gone.store(false);
  at_least.store(large != nullptr ? std::strtoull(large, nullptr, 10) : 0);
  countdown.store(nth > 0 ? nth : 1);
}

void Heal(int /*signal*/) {
  countdown.store(0);
  gone.store(false);
  at_least.store(0);
}

[[gnu::constructor]] void Install() {
  std::signal(SIGUSR1, Arm);
  std::signal(SIGUSR2, Heal);
}

void LogFailure() {
  if (log_path != nullptr && !logged.exchange(true)) {
    const int file = open(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file >= 0) {
      [[maybe_unused]] const ssize_t written = write(file, "failed\n", 7);
      close(file);
    }
  }
}

bool TooLarge(std::size_t bytes) noexcept {
  const std::size_t limit = at_least.load(std::memory_order_relaxed);
  if (limit == 0 || bytes < limit) {
    return false;
  }
  LogFailure();
  return true;
}

bool ShouldFail(Kind of) noexcept {
  if (kind != of) {
    return false;
  }
  if (gone.load(std::memory_order_relaxed)) {
    return true;
  }
  if (countdown.load(std::memory_order_relaxed) <= 0 || countdown.fetch_sub(1) != 1) {
    return false;
  }
  gone.store(for_good);
  LogFailure();
  return true;
}

void* NewMemory(std::size_t bytes) {
  return failing_allocator::StandardNew([bytes]() -> void* {
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): as the standard library's operator new
    return ShouldFail(Kind::New) ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
  });
}

void* NewMemory(std::size_t bytes, std::align_val_t alignment) {
  return failing_allocator::StandardNew([bytes, alignment]() -> void* {
    const auto align = static_cast<std::size_t>(alignment);
    return ShouldFail(Kind::New) ? nullptr
                                 : std::aligned_alloc(align, (bytes + align - 1) / align * align);
  });
}

}  // namespace

// The C library's names and its parameters' own.
// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-inconsistent-declaration-parameter-name)
extern "C" {

void* __libc_malloc(std::size_t bytes) {
  if (!Resolve() || real_malloc == nullptr) {
    return Bootstrap(bytes);
  }
  return TooLarge(bytes) || ShouldFail(Kind::Malloc) ? nullptr : real_malloc(bytes);
}

void* __libc_calloc(std::size_t count, std::size_t bytes) {
  if (!Resolve() || real_calloc == nullptr) {
    return Bootstrap(count * bytes);  // static: zeroed
  }
  std::size_t total = 0;
  const bool too_large = !__builtin_mul_overflow(count, bytes, &total) && TooLarge(total);
  return too_large || ShouldFail(Kind::Malloc) ? nullptr : real_calloc(count, bytes);
}

void* __libc_realloc(void* memory, std::size_t bytes) {
  if (!Resolve() || real_realloc == nullptr) {
    return nullptr;
  }
  return TooLarge(bytes) || ShouldFail(Kind::Malloc) ? nullptr : real_realloc(memory, bytes);
}

void* malloc(std::size_t bytes) { return __libc_malloc(bytes); }
void* calloc(std::size_t count, std::size_t bytes) { return __libc_calloc(count, bytes); }
void* realloc(void* memory, std::size_t bytes) { return __libc_realloc(memory, bytes); }

void __libc_free(void* memory);
// What came from the bootstrap buffer is never given back.
void free(void* memory) {
  const auto at = reinterpret_cast<std::uintptr_t>(memory);  // NOLINT(*-reinterpret-cast)
  const auto start =
      reinterpret_cast<std::uintptr_t>(bootstrap.data());  // NOLINT(*-reinterpret-cast)
  if (at >= start && at < start + bootstrap.size()) {
    return;
  }
  __libc_free(memory);
}
}
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-inconsistent-declaration-parameter-name)

void* operator new(std::size_t bytes) { return NewMemory(bytes); }
void* operator new[](std::size_t bytes) { return NewMemory(bytes); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return NewMemory(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return NewMemory(bytes, alignment);
}
void* operator new(std::size_t bytes, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return NewMemory(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, tag);
}
