#pragma once

#include <cstddef>

// Replaces the global operator new of the test binary that links it: while a
// limit is set, every request of at least that many bytes fails with
// std::bad_alloc, as on a machine that has run out of memory. Only large
// requests fail, so that the toolkit's own small allocations go on working.
namespace failing_allocator {

void FailFrom(std::size_t bytes) noexcept;
void Heal() noexcept;

// Sets the limit for the lifetime of the object.
class Scope {
 public:
  explicit Scope(std::size_t bytes) noexcept { FailFrom(bytes); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() { Heal(); }
};

}  // namespace failing_allocator
