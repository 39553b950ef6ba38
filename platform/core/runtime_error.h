// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// The one error that every failed operation of the program raises. Throwing
// it abandons the current routine; unwinding releases the routine's
// temporaries, and whatever the routine committed before stays committed.
class RuntimeError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text quoted for an error message: in double quotes, and cut after a
// bounded number of characters (on a UTF-8 boundary) so that a megabyte of
// user text never turns into a megabyte of message.
[[nodiscard]] std::string QuoteForMessage(std::string_view text);

}  // namespace platform
