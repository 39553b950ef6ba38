// SPDX-License-Identifier: MIT
#include "platform/core/ref.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using platform::MakeRef;
using platform::Ref;

struct Counted : platform::RefCounted {
  explicit Counted(int* deaths) : deaths_(deaths) {}
  Counted(const Counted&) = default;
  Counted& operator=(const Counted&) = delete;
  Counted(Counted&&) = delete;
  Counted& operator=(Counted&&) = delete;
  ~Counted() { ++*deaths_; }

 private:
  int* deaths_;
};

// Each way of taking, moving and dropping references: the object ends with
// its last reference, not before.
TEST(RefTest, TheLastReferenceEndsTheObject) {
  int deaths = 0;
  auto first = MakeRef<Counted>(&deaths);
  EXPECT_EQ(first.UseCount(), 1U);
  {
    Ref<Counted> copy = first;
    Ref<Counted> from_pointer(first.get());
    EXPECT_EQ(first.UseCount(), 3U);
    // Through a second name, as self-assignment happens in real code (through
    // aliases): the compilers warn only of the spelled-out form.
    const Ref<Counted>& same_copy = copy;
    copy = same_copy;
    Ref<Counted>& same_pointer = from_pointer;
    from_pointer = std::move(same_pointer);
    EXPECT_EQ(first.UseCount(), 3U);
    Ref<Counted> moved = std::move(copy);
    EXPECT_EQ(copy, nullptr);  // NOLINT(bugprone-use-after-move): what is tested
    EXPECT_EQ(moved, first);
    EXPECT_EQ(first.UseCount(), 3U);
  }
  EXPECT_EQ(first.UseCount(), 1U);
  EXPECT_EQ(deaths, 0);
  auto other = MakeRef<Counted>(&deaths);
  other = first;  // drops the other object's only reference
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(first.UseCount(), 2U);
  first.reset();
  other.reset();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(other.UseCount(), 0U);
}

// A copy of a counted object is another object, with no references of its own.
TEST(RefTest, ACopiedObjectStartsUncounted) {
  int deaths = 0;
  auto original = MakeRef<Counted>(&deaths);
  // a second reference to the original, which its copy must not carry over
  const Ref<Counted> twice = original;  // NOLINT(performance-unnecessary-copy-initialization)
  auto copy = MakeRef<Counted>(*original);
  EXPECT_EQ(copy.UseCount(), 1U);
  EXPECT_EQ(original.UseCount(), 2U);
  copy.reset();
  EXPECT_EQ(deaths, 1);
}

}  // namespace
