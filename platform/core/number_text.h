// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The decimal text of a number: a blank in the place of the sign for a
// number that is not negative, a minus sign otherwise; no leading zeros and
// no group separators. 1 gives " 1", 10 gives " 10", -3 gives "-3".
[[nodiscard]] std::string NumberToText(std::int64_t number);

// Adds one to a whole-number counter in place. An increment past the largest
// value raises RuntimeError and leaves the counter as it was: it never wraps.
void Increment(std::int64_t& counter);

}  // namespace platform
