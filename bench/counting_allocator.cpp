// SPDX-License-Identifier: MIT
#include "bench/counting_allocator.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {
bool counting = false;
std::int64_t live = 0;

void* Allocate(std::size_t bytes) {
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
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
  std::free(memory);
}
}  // namespace

counting_allocator::Counting::Counting() noexcept {
  live = 0;
  counting = true;
}
counting_allocator::Counting::~Counting() { counting = false; }
std::int64_t counting_allocator::Counting::LiveBytes() const noexcept { return live; }

void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t /*bytes*/) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t /*bytes*/) noexcept { Release(memory); }
