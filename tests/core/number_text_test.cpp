// SPDX-License-Identifier: MIT
#include "platform/core/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "platform/core/runtime_error.h"

namespace {

struct NumberCase {
  std::int64_t number;
  const char* text;
};

// How GoogleTest shows a case's value: in its list of tests and where a case
// fails ("plus_1, where GetParam() = NumberToText(1)"). CTest names a case
// by CaseName alone (discovered with NO_PRETTY_VALUES).
void PrintTo(const NumberCase& number_case, std::ostream* os) {
  *os << "NumberToText(" << number_case.number << ')';
}

// "plus_10", "minus_3": a case's name, from its number.
std::string CaseName(const testing::TestParamInfo<NumberCase>& info) {
  const std::int64_t number = info.param.number;
  std::string digits = std::to_string(number);
  return number < 0 ? "minus_" + digits.substr(1) : "plus_" + digits;
}

class NumberToTextTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberToTextTest, GivesBlankForSignThenDigits) {
  EXPECT_EQ(platform::NumberToText(GetParam().number), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberToTextTest,
    testing::Values(NumberCase{0, " 0"}, NumberCase{1, " 1"}, NumberCase{9, " 9"},
                    NumberCase{10, " 10"}, NumberCase{1000000, " 1000000"}, NumberCase{-3, "-3"},
                    NumberCase{std::numeric_limits<std::int64_t>::max(), " 9223372036854775807"},
                    NumberCase{std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}),
    CaseName);

TEST(IncrementTest, AddsOne) {
  std::int64_t counter = 0;
  platform::Increment(counter);
  EXPECT_EQ(counter, 1);
  counter = std::numeric_limits<std::int64_t>::max() - 1;
  platform::Increment(counter);
  EXPECT_EQ(counter, std::numeric_limits<std::int64_t>::max());
}

TEST(IncrementTest, RaisesAtTheLargestValueAndLeavesTheCounter) {
  std::int64_t counter = std::numeric_limits<std::int64_t>::max();
  EXPECT_THROW(platform::Increment(counter), platform::RuntimeError);
  EXPECT_EQ(counter, std::numeric_limits<std::int64_t>::max());
}

TEST(QuoteForMessageTest, QuotesShortTextWhole) {
  EXPECT_EQ(platform::QuoteForMessage(" 1"), "\" 1\"");
  EXPECT_EQ(platform::QuoteForMessage(""), "\"\"");
}

TEST(QuoteForMessageTest, CutsLongTextWithoutSplittingACharacter) {
  // 63 ASCII bytes, then a three-byte character across the 64-byte cut.
  const std::string text = std::string(63, 'a') + "\u20ac" + std::string(1000, 'b');
  const std::string quoted = platform::QuoteForMessage(text);
  EXPECT_EQ(quoted, "\"" + std::string(63, 'a') + "\u2026\" (1066 bytes)");
}

}  // namespace
