// SPDX-License-Identifier: MIT
#include "bench/counting_allocator.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {
// The replacement operator new and delete have no object to keep these in.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
bool counting = false;
std::int64_t live = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The replacement operator new cannot allocate with new: it takes its memory
// from malloc, and delete gives it back to free.
void* Allocate(std::size_t bytes) {
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);  // NOLINT(cppcoreguidelines-no-malloc)
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  if (counting) {
    live += static_cast<std::int64_t>(malloc_usable_size(memory));
  }
  return memory;
}

void Release(void* memory) noexcept {
  if (memory == nullptr) {
    return;
  }
  if (counting) {
    live -= static_cast<std::int64_t>(malloc_usable_size(memory));
  }
  std::free(memory);  // NOLINT(cppcoreguidelines-no-malloc): see Allocate
}
}  // namespace

counting_allocator::Counting::Counting() noexcept {
  live = 0;
  counting = true;
}
counting_allocator::Counting::~Counting() { counting = false; }
// A member, not a static: the figure is the one of a Counting alive.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
std::int64_t counting_allocator::Counting::LiveBytes() const noexcept { return live; }

void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t /*bytes*/) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t /*bytes*/) noexcept { Release(memory); }
