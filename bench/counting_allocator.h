#pragma once

#include <cstdint>

// Replaces the global operator new and delete of the binary that links it, to
// count the heap bytes in use (as the allocator hands them out, rounding
// included).
namespace counting_allocator {
[[nodiscard]] std::int64_t LiveBytes() noexcept;
}  // namespace counting_allocator
