// SPDX-License-Identifier: MIT
#include "tests/support/failing_allocator.h"

#include "tests/support/standard_new.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// The replacement operator new is global and called from anywhere, before
// main too: its settings are the process's, set by the functions below.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::size_t> limit{kNone};
std::atomic<std::size_t> exact_size{kNone};
std::atomic<std::size_t> exact_countdown{0};
std::atomic<std::size_t> counted_size{kNone};
std::atomic<std::size_t> counted{0};
std::atomic<std::size_t> countdown{0};
std::atomic<bool> failed{false};
std::atomic<bool> for_good_from_nth{false};
std::atomic<bool> gone{false};  // memory gone for good, until Heal
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

bool ShouldFail(std::size_t bytes) noexcept {
  if (bytes >= limit.load(std::memory_order_relaxed) || gone.load(std::memory_order_relaxed)) {
    return true;
  }
  if (counted_size.load(std::memory_order_relaxed) == bytes) {
    ++counted;
  }
  if (exact_size.load(std::memory_order_relaxed) == bytes && exact_countdown.fetch_sub(1) == 1) {
    exact_size = kNone;
    failed = true;
    return true;
  }
  if (countdown.load(std::memory_order_relaxed) > 0 && countdown.fetch_sub(1) == 1) {
    failed = true;
    gone = for_good_from_nth.load();
    return true;
  }
  return false;
}

void* Allocate(std::size_t bytes) {
  return failing_allocator::StandardNew([bytes]() -> void* {
    // operator new cannot call itself: the memory comes from the C heap.
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc)
    return ShouldFail(bytes) ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
  });
}

}  // namespace

namespace failing_allocator {
void FailFrom(std::size_t bytes) noexcept { limit.store(bytes); }
void FailNextOfSize(std::size_t bytes, std::size_t nth) noexcept {
  failed = false;
  exact_countdown.store(nth);
  exact_size.store(bytes);
}
void CountSize(std::size_t bytes) noexcept {
  counted.store(0);
  counted_size.store(bytes);
}
std::size_t Counted() noexcept { return counted; }
void FailNth(std::size_t n, bool for_good) noexcept {
  failed = false;
  for_good_from_nth.store(for_good);
  countdown.store(n);
}
bool Failed() noexcept { return failed; }
void Heal() noexcept {
  limit.store(kNone);
  exact_size.store(kNone);
  countdown.store(0);
  gone.store(false);
  counted_size.store(kNone);
}
}  // namespace failing_allocator

void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return Allocate(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, tag);
}
// What Allocate took from the C heap goes back to it.
// NOLINTBEGIN(cppcoreguidelines-no-malloc)
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*bytes*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*bytes*/) noexcept { std::free(memory); }
// NOLINTEND(cppcoreguidelines-no-malloc)
