// SPDX-License-Identifier: MIT
#include "platform/core/number_text.h"

#include <limits>

#include "platform/core/runtime_error.h"

namespace platform {

std::string NumberToText(std::int64_t number) {
  // std::to_string writes a minus sign itself, so only zero and above get the blank: 0 gives " 0".
  std::string text = number >= 0 ? " " : "";
  text += std::to_string(number);
  return text;
}

void Increment(std::int64_t& counter) {
  // The test comes before the addition because signed overflow is undefined behaviour and cannot
  // be detected afterwards.
  if (counter == std::numeric_limits<std::int64_t>::max()) {
    throw RuntimeError("overflow: the counter is at its largest value, " + std::to_string(counter));
  }
  ++counter;
}

}  // namespace platform
