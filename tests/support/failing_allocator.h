// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Replaces the global operator new of the test binary that links it, so that
// requests fail with std::bad_alloc as on a machine that has run out of
// memory, in one of three ways:
// - FailFrom: every request of at least that many bytes, while it is set.
//   Only large requests fail, so the toolkit's own small ones go on working.
// - FailNextOfSize: the nth next request of exactly that many bytes, once.
// - FailNth: the n-th request from now (1 is the next), once; with
//   `for_good`, that one and every later one, until Heal (memory gone).
// A failed request calls the new-handler, if one is installed, and is tried
// again, as the standard library's operator new does.
namespace failing_allocator {

void FailFrom(std::size_t bytes) noexcept;
void FailNextOfSize(std::size_t bytes, std::size_t nth = 1) noexcept;
// Counts the requests of exactly that many bytes from now on.
void CountSize(std::size_t bytes) noexcept;
[[nodiscard]] std::size_t Counted() noexcept;
void FailNth(std::size_t n, bool for_good = false) noexcept;
// Whether a one-shot failure set up above has happened.
[[nodiscard]] bool Failed() noexcept;
void Heal() noexcept;

// Sets the limit of FailFrom for the lifetime of the object.
class Scope {
 public:
  explicit Scope(std::size_t bytes) noexcept { FailFrom(bytes); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  Scope(Scope&&) = delete;
  Scope& operator=(Scope&&) = delete;
  ~Scope() { Heal(); }
};

}  // namespace failing_allocator
