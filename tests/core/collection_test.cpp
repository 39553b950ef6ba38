// SPDX-License-Identifier: MIT
#include "platform/core/collection.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/runtime_error.h"

namespace {

using platform::Collection;
using platform::MakeRef;
using platform::Ref;
using platform::RuntimeError;

struct Thing : platform::RefCounted {
  explicit Thing(std::string thing_name, int* deaths = nullptr)
      : name_(std::move(thing_name)), deaths_(deaths) {}
  Thing(const Thing&) = delete;
  Thing& operator=(const Thing&) = delete;
  Thing(Thing&&) = delete;
  Thing& operator=(Thing&&) = delete;
  ~Thing() {
    if (deaths_ != nullptr) {
      ++*deaths_;
    }
  }
  [[nodiscard]] const std::string& Name() const { return name_; }

 private:
  std::string name_;
  int* deaths_;  // counts this object's end, if given
};

class CollectionTest : public testing::Test {
 protected:
  // Adds an element named after its key.
  Ref<Thing> AddNamed(const std::string& key) {
    auto thing = MakeRef<Thing>(key);
    things_.Add(thing, key);
    return thing;
  }

  [[nodiscard]] std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& thing : things_) {
      names.push_back(thing->Name());
    }
    return names;
  }

  // The collection under test.
  Collection<Thing>& Things() { return things_; }

 private:
  Collection<Thing> things_;
};

TEST_F(CollectionTest, NewCollectionIsEmpty) {
  EXPECT_EQ(Things().Count(), 0);
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(Things().NewEnum().Next(), nullptr);
}

TEST_F(CollectionTest, KeepsTheOrderOfAddingAndHandsOutTheStoredObjects) {
  const auto b = AddNamed("b");
  const auto a = AddNamed("a");
  const auto c = AddNamed("c");
  EXPECT_EQ(Things().Count(), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(Things().Item("a"), a);
  EXPECT_EQ(Things().Item("b"), b);
  EXPECT_EQ(Things().Item("c"), c);
}

TEST_F(CollectionTest, ComparesKeysExactly) {
  const std::vector<std::string> keys = {" 1",
                                         "1",
                                         " 01",
                                         "1 ",
                                         "",
                                         "A",
                                         "a",
                                         "\u00e9",
                                         "e\u0301",
                                         std::string("x\0y", 3),
                                         std::string("x\0z", 3)};
  for (const auto& key : keys) {
    AddNamed(key);
  }
  EXPECT_EQ(Things().Count(), static_cast<int>(keys.size()));
  for (const auto& key : keys) {
    EXPECT_EQ(Things().Item(key)->Name(), key);
  }
  EXPECT_THROW((void)Things().Item("x"), RuntimeError);
}

TEST_F(CollectionTest, KeyInUseRaisesNamesTheKeyAndChangesNothing) {
  const auto first = AddNamed(" 1");
  AddNamed(" 2");
  try {
    Things().Add(MakeRef<Thing>("intruder"), " 1");
    FAIL() << "no error for a key in use";
  } catch (const RuntimeError& error) {
    EXPECT_NE(std::string(error.what()).find("\" 1\""), std::string::npos) << error.what();
  }
  EXPECT_EQ(Things().Count(), 2);
  EXPECT_EQ(Things().Item(" 1"), first);
  EXPECT_EQ(Names(), (std::vector<std::string>{" 1", " 2"}));
}

TEST_F(CollectionTest, AbsentKeyRaisesForItemAndRemoveAndChangesNothing) {
  AddNamed(" 1");
  for (const std::string key : {"1", " 2", ""}) {
    EXPECT_THROW((void)Things().Item(key), RuntimeError) << key;
    EXPECT_THROW(Things().Remove(key), RuntimeError) << key;
  }
  EXPECT_EQ(Things().Count(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{" 1"}));
}

TEST_F(CollectionTest, RejectsAnEmptyReference) {
  EXPECT_THROW(Things().Add(nullptr, "k"), RuntimeError);
  EXPECT_EQ(Things().Count(), 0);
  EXPECT_THROW((void)Things().Item("k"), RuntimeError);
}

TEST_F(CollectionTest, RemoveKeepsTheOrderOfTheRestAndFreesTheKey) {
  AddNamed("a");
  AddNamed("b");
  AddNamed("c");
  Things().Remove("b");
  EXPECT_EQ(Things().Count(), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
  EXPECT_THROW((void)Things().Item("b"), RuntimeError);
  AddNamed("b");  // the key is free again and goes to the end
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(CollectionTest, ReleasesElementsWithItselfUnlessHeld) {
  int deaths = 0;
  Ref<Thing> kept;
  {
    Collection<Thing> local;
    local.Add(MakeRef<Thing>("a", &deaths), "a");
    local.Add(MakeRef<Thing>("b", &deaths), "b");
    kept = local.Item("b");
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);  // "a" only
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Name(), "b");
  EXPECT_EQ(kept.UseCount(), 1U);
  kept.reset();
  EXPECT_EQ(deaths, 2);
}

TEST_F(CollectionTest, RemovedElementLivesOnWhileHeldAndIsReleasedOtherwise) {
  int deaths = 0;
  Things().Add(MakeRef<Thing>("a", &deaths), "a");
  Things().Add(MakeRef<Thing>("b", &deaths), "b");
  const auto a = Things().Item("a");
  Things().Remove("a");
  Things().Remove("b");
  EXPECT_EQ(deaths, 1);  // "b", at once
  EXPECT_EQ(a->Name(), "a");
  EXPECT_EQ(a.UseCount(), 1U);
}

TEST_F(CollectionTest, ManyAddsAndRemovesKeepOrderAndLookUps) {
  constexpr int kCount = 20000;
  for (int i = 0; i < kCount; ++i) {
    AddNamed(std::to_string(i));
  }
  for (int i = 0; i < kCount; i += 2) {
    Things().Remove(std::to_string(i));
  }
  ASSERT_EQ(Things().Count(), kCount / 2);
  std::vector<std::string> expected;
  for (int i = 1; i < kCount; i += 2) {
    expected.push_back(std::to_string(i));
    EXPECT_EQ(Things().Item(std::to_string(i))->Name(), std::to_string(i));
    EXPECT_THROW((void)Things().Item(std::to_string(i - 1)), RuntimeError);
  }
  EXPECT_EQ(Names(), expected);
}

// Changing the collection during an enumeration: each case changes it at the
// first step, then the enumeration runs to its end.
struct ChangeCase {
  const char* what;
  void (*change)(Collection<Thing>&);
  std::vector<std::string> yielded;
};

void PrintTo(const ChangeCase& change_case, std::ostream* os) { *os << change_case.what; }

class ChangeDuringEnumerationTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeDuringEnumerationTest, YieldsWhatIsPresentWhenReached) {
  Collection<Thing> things;
  for (const char* key : {"a", "b", "c", "d"}) {
    things.Add(MakeRef<Thing>(key), key);
  }
  std::vector<std::string> yielded;
  bool changed = false;
  for (const auto& thing : things) {
    if (!changed) {
      changed = true;
      GetParam().change(things);
    }
    yielded.push_back(thing->Name());  // the current element stays alive
  }
  EXPECT_EQ(yielded, GetParam().yielded) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeDuringEnumerationTest,
    testing::Values(ChangeCase{"remove the current",
                               [](Collection<Thing>& c) { c.Remove("a"); },
                               {"a", "b", "c", "d"}},
                    ChangeCase{"remove one ahead",
                               [](Collection<Thing>& c) { c.Remove("c"); },
                               {"a", "b", "d"}},
                    ChangeCase{"remove all",
                               [](Collection<Thing>& c) {
                                 for (const char* key : {"a", "b", "c", "d"}) {
                                   c.Remove(key);
                                 }
                               },
                               {"a"}},
                    ChangeCase{"add one",
                               [](Collection<Thing>& c) { c.Add(MakeRef<Thing>("e"), "e"); },
                               {"a", "b", "c", "d", "e"}},
                    ChangeCase{"remove the current and grow the index",
                               [](Collection<Thing>& c) {
                                 c.Remove("a");
                                 c.Remove("b");
                                 for (const char* key : {"e", "f", "g", "h", "i", "j", "k", "l"}) {
                                   c.Add(MakeRef<Thing>(key), key);
                                 }
                               },
                               {"a", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
                    ChangeCase{"remove then add the same key",
                               [](Collection<Thing>& c) {
                                 c.Remove("b");
                                 c.Add(MakeRef<Thing>("b2"), "b");
                               },
                               {"a", "c", "d", "b2"}}),
    [](const testing::TestParamInfo<ChangeCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST(CollectionEnumerationTest, SurvivesCompactionInTheMiddle) {
  Collection<Thing> things;
  constexpr int kCount = 1000;
  for (int i = 0; i < kCount; ++i) {
    things.Add(MakeRef<Thing>(std::to_string(i)), std::to_string(i));
  }
  auto enumerator = things.NewEnum();
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(enumerator.Next()->Name(), std::to_string(i));
  }
  // Removing most elements compacts the store; the enumerator finds its place.
  for (int i = 0; i < kCount; ++i) {
    if (i % 100 != 0) {
      things.Remove(std::to_string(i));
    }
  }
  std::vector<std::string> rest;
  while (auto thing = enumerator.Next()) {
    rest.push_back(thing->Name());
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"100", "200", "300", "400", "500", "600", "700", "800",
                                            "900"}));
}

// Growing the index drops the removed entries too: the enumerator's place
// moves, and it goes on after the last element it yielded, even though that
// one is gone.
TEST(CollectionEnumerationTest, SurvivesCompactionByGrowthAfterItsElementIsRemoved) {
  Collection<Thing> things;
  for (const char* key : {"a", "b", "c", "d"}) {
    things.Add(MakeRef<Thing>(key), key);
  }
  auto enumerator = things.NewEnum();
  ASSERT_EQ(enumerator.Next()->Name(), "a");
  ASSERT_EQ(enumerator.Next()->Name(), "b");
  things.Remove("a");
  things.Remove("b");
  std::vector<std::string> expected = {"c", "d"};
  for (int i = 0; i < 100; ++i) {  // enough to grow the index several times
    std::string key = "k";
    key += std::to_string(i);  // not "k" + ...: a false -Wrestrict in MinGW's GCC 12
    things.Add(MakeRef<Thing>(key), key);
    expected.push_back(key);
  }
  std::vector<std::string> rest;
  while (auto thing = enumerator.Next()) {
    rest.push_back(thing->Name());
  }
  EXPECT_EQ(rest, expected);
}

// The next tests step enumerators after deleting their collection, which is
// what they are about: the enumerator reads the collection only after the
// shared part says it lives, a check GCC cannot follow, so it warns that the
// deleted collection may be read. ASan runs these tests and would catch it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

// A loop body that ends the collection (its owner goes away during a step):
// the element in hand stays alive, and the loop ends.
TEST(CollectionEnumerationTest, LoopWhoseBodyEndsTheCollectionKeepsItsElementAndStops) {
  auto things = std::make_unique<Collection<Thing>>();
  for (const char* key : {"a", "b", "c"}) {
    things->Add(MakeRef<Thing>(key), key);
  }
  std::vector<std::string> yielded;
  for (const auto& thing : *things) {
    things.reset();
    yielded.push_back(thing->Name());
  }
  EXPECT_EQ(yielded, (std::vector<std::string>{"a"}));
}

// A range-for takes no count of the element in hand: what its body (or a
// loop nested in it) removes is kept until the collection no longer needs
// it, and is released by the end of the collection at the latest.
TEST(CollectionEnumerationTest, NestedLoopsRemovingElementsKeepThemUntilTheLoopsEnd) {
  int deaths = 0;
  {
    Collection<Thing> things;
    for (int i = 0; i < 40; ++i) {
      things.Add(MakeRef<Thing>(std::to_string(i), &deaths), std::to_string(i));
    }
    std::vector<std::string> outer;
    std::vector<std::string> inner_names;
    std::vector<std::string> all;
    for (Thing* thing : things) {
      for (Thing* inner : things) {
        things.Remove(inner->Name());  // would compact more than once, were no loop running
        inner_names.push_back(inner->Name());
      }
      outer.push_back(thing->Name());
    }
    all.reserve(40);
    for (int i = 0; i < 40; ++i) {
      all.push_back(std::to_string(i));
    }
    EXPECT_EQ(inner_names, all);
    EXPECT_EQ(outer, (std::vector<std::string>{"0"}));
    EXPECT_EQ(things.Count(), 0);
    EXPECT_EQ(deaths, 0);
    for (int i = 0; i < 40; ++i) {
      things.Add(MakeRef<Thing>("new", &deaths), std::to_string(i));
    }
    EXPECT_EQ(things.Count(), 40);
  }
  EXPECT_EQ(deaths, 80);
}

TEST(CollectionEnumerationTest, ExhaustedEnumeratorYieldsLaterAdditions) {
  Collection<Thing> things;
  things.Add(MakeRef<Thing>("a"), "a");
  auto enumerator = things.NewEnum();
  ASSERT_EQ(enumerator.Next()->Name(), "a");
  EXPECT_EQ(enumerator.Next(), nullptr);
  things.Add(MakeRef<Thing>("b"), "b");
  ASSERT_NE(enumerator.Next(), nullptr);
  EXPECT_EQ(enumerator.Next(), nullptr);
}

// However far an enumerator got (not started, midway, exhausted), once its
// collection is gone it yields nothing, however often it is asked, and so do
// its copies, made before the end or after.
TEST(CollectionEnumerationTest, EnumeratorThatOutlivesItsCollectionYieldsNothing) {
  for (int steps = 0; steps <= 3; ++steps) {
    SCOPED_TRACE("steps before the end: " + std::to_string(steps));
    auto things = std::make_unique<Collection<Thing>>();
    things->Add(MakeRef<Thing>("a"), "a");
    things->Add(MakeRef<Thing>("b"), "b");
    auto enumerator = things->NewEnum();
    for (int i = 0; i < steps; ++i) {
      (void)enumerator.Next();
    }
    const auto copy_before = enumerator;
    things.reset();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(enumerator.Next(), nullptr) << "call " << i;
    }
    auto copy_after = enumerator;
    auto copy_of_copy = copy_before;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(copy_after.Next(), nullptr) << "call " << i;
      EXPECT_EQ(copy_of_copy.Next(), nullptr) << "call " << i;
    }
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(CollectionEnumerationTest, MovedFromEnumeratorGoesOnWhereItWas) {
  Collection<Thing> things;
  for (const char* key : {"a", "b"}) {
    things.Add(MakeRef<Thing>(key), key);
  }
  auto first = things.NewEnum();
  ASSERT_EQ(first.Next()->Name(), "a");
  // A move, whichever constructor the type has for it.
  auto second = std::move(first);  // NOLINT(performance-move-const-arg)
  ASSERT_EQ(second.Next()->Name(), "b");
  ASSERT_NE(first.Next(), nullptr);  // NOLINT(bugprone-use-after-move): what is tested
  EXPECT_EQ(first.Next(), nullptr);
}

TEST(CollectionEnumerationTest, CopiesEnumerateOnTheirOwn) {
  Collection<Thing> things;
  for (const char* key : {"a", "b", "c"}) {
    things.Add(MakeRef<Thing>(key), key);
  }
  auto first = things.NewEnum();
  ASSERT_EQ(first.Next()->Name(), "a");
  auto second = first;
  ASSERT_EQ(second.Next()->Name(), "b");
  ASSERT_EQ(second.Next()->Name(), "c");
  EXPECT_EQ(first.Next()->Name(), "b");
}

}  // namespace
