// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Replaces the global operator new and delete of the binary that links it, to
// count the heap bytes in use (as the allocator hands them out, rounding
// included) while a Counting object lives. Outside one, new and delete cost
// what malloc and free cost, one test of a flag aside. One thread only: the
// figures are plain integers, not atomics, so that counting adds no locked
// instruction to an allocation.
namespace counting_allocator {

class Counting final {
 public:
  Counting() noexcept;
  ~Counting();
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
  Counting(Counting&&) = delete;
  Counting& operator=(Counting&&) = delete;

  // Bytes allocated and not yet freed since this object was made.
  [[nodiscard]] std::int64_t LiveBytes() const noexcept;
};

}  // namespace counting_allocator
