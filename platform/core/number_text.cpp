#include "number_text.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "runtime_error.h"

namespace platform {

std::string NumberToText(std::int64_t number) {
  // Room for a sign and the 19 digits of the widest 64-bit value.
  char buffer[1 + std::numeric_limits<std::int64_t>::digits10 + 1];
  char* first = buffer;
  if (number >= 0) {
    *first++ = ' ';
  }
  const auto [end, error] = std::to_chars(first, std::end(buffer), number);
  if (error != std::errc{}) {
    throw RuntimeError("a number could not be converted to text");
  }
  return {buffer, end};
}

void Increment(std::int64_t& counter) {
  if (counter == std::numeric_limits<std::int64_t>::max()) {
    throw RuntimeError("overflow: the counter is at its largest value, " +
                       std::to_string(counter));
  }
  ++counter;
}

}  // namespace platform
