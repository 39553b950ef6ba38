// SPDX-License-Identifier: MIT
#pragma once

#include <new>

namespace failing_allocator {

// What the standard library's operator new does with a memory request:
// tries it, and while it fails, calls the program's new-handler and tries
// again; with no handler, throws std::bad_alloc. TryOnce returns the memory,
// or null where the request failed.
template <typename TryOnce>
void* StandardNew(TryOnce try_once) {
  for (;;) {
    if (void* memory = try_once(); memory != nullptr) {
      return memory;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      throw std::bad_alloc();
    }
    handler();
  }
}

}  // namespace failing_allocator
