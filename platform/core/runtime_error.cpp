// SPDX-License-Identifier: MIT
#include "platform/core/runtime_error.h"

#include <cstddef>

namespace platform {

std::string QuoteForMessage(std::string_view text) {
  constexpr std::size_t kMaxBytes = 64;
  std::string quoted = "\"";
  if (text.size() <= kMaxBytes) {
    quoted += text;
    quoted += '"';
    return quoted;
  }
  std::size_t cut = kMaxBytes;
  // Step back over UTF-8 continuation bytes so that no character is split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
    --cut;
  }
  quoted += text.substr(0, cut);
  quoted += "\u2026\" (";
  quoted += std::to_string(text.size());
  quoted += " bytes)";
  return quoted;
}

}  // namespace platform
