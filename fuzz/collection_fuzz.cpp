// SPDX-License-Identifier: MIT
// Coverage-guided fuzzing of platform::Collection against the reference
// model: every three bytes of input are one operation (a choice and a 16-bit
// value). A disagreement aborts with what differed; the sanitizers catch the
// rest.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/core/collection_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  collection_model::Checker checker;
  for (std::size_t at = 0; at + 3 <= input.size(); at += 3) {
    const auto value = static_cast<std::uint16_t>(input[at + 1] | (input[at + 2] << 8U));
    const std::string failure = checker.Step(input[at], value);
    if (!failure.empty()) {
      std::fprintf(stderr, "collection_fuzz: operation %zu: %s\n", at / 3, failure.c_str());
      std::abort();
    }
  }
  const std::string failure = checker.Compare("the last operation");
  if (!failure.empty()) {
    std::fprintf(stderr, "collection_fuzz: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
