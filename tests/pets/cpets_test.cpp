// SPDX-License-Identifier: MIT
#include "pets/cpets.h"

#include <gtest/gtest.h>

// The heap's own figures, where the C library gives them and no sanitizer
// stands between.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#define PETSHOP_HEAP_FIGURES
#endif

#include <memory>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/runtime_error.h"

namespace {

using platform::RuntimeError;

// The names of the pets in the order an enumeration yields them.
std::vector<std::string> Names(const CPets& pets) {
  std::vector<std::string> names;
  // Goes through the enumeration, not Item, so comparing the result checks order as well as
  // content.
  for (const auto& pet : pets) {
    names.push_back(pet->PetName());
  }
  return names;
}

// Adds a pet named `name` under the next code and returns the code.
std::string AddNext(CPets& pets, const std::string& name) {
  // Drawing the code and adding are separate steps: the counter has already moved on when Add
  // runs, whether or not Add succeeds.
  std::string code = pets.NextPetCode();
  pets.Add(name, name + " type", name + " breed", name + " color", code);
  return code;
}

TEST(CPetsTest, NewCollectionIsEmpty) {
  const CPets pets;
  EXPECT_EQ(pets.Count(), 0);
  EXPECT_TRUE(Names(pets).empty());
  auto enumerator = pets.NewEnum();
  // An enumerator signals its end with null; on an empty collection that is the very first answer.
  EXPECT_EQ(enumerator.Next(), nullptr);
}

TEST(CPetsTest, IssuesCodesFromItsOwnCounter) {
  CPets first;
  CPets second;
  std::vector<std::string> codes;
  codes.reserve(11);
  for (int i = 0; i < 11; ++i) {
    codes.push_back(first.NextPetCode());
  }
  // The codes carry one leading space and no padding, so as text " 10" would sort before " 2".
  // Their text order is not the order of issue.
  EXPECT_EQ(codes, (std::vector<std::string>{" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9",
                                             " 10", " 11"}));
  // The eleven draws from the first collection must not move the second one's counter.
  EXPECT_EQ(second.NextPetCode(), " 1");
  EXPECT_EQ(first.Count(), 0);  // drawing codes stores nothing
}

TEST(CPetsTest, AddStoresTheFiveTextsUnderTheCode) {
  CPets pets;
  // The code " 7" was not drawn from the counter: Add takes the key its caller gives it.
  pets.Add(" Rex ", "Dog", "", "Brown\r\n", " 7");
  ASSERT_EQ(pets.Count(), 1);
  const auto pet = pets.Item(" 7");
  EXPECT_EQ(pet->PetCode(), " 7");
  EXPECT_EQ(pet->PetName(), " Rex ");
  EXPECT_EQ(pet->AnimalType(), "Dog");
  EXPECT_EQ(pet->Breed(), "");
  EXPECT_EQ(pet->Color(), "Brown\r\n");
}

TEST(CPetsTest, AcceptsRepeatedAndEmptyTextsUnderDistinctCodes) {
  CPets pets;
  AddNext(pets, "Tom");
  AddNext(pets, "Tom");
  AddNext(pets, "");
  EXPECT_EQ(Names(pets), (std::vector<std::string>{"Tom", "Tom", ""}));
}

TEST(CPetsTest, UnusedCodesAreNotGivenBack) {
  CPets pets;
  (void)pets.NextPetCode();
  // The first draw, " 1", was dropped, so this one is " 2".
  const std::string code = pets.NextPetCode();
  pets.Add("Only", "", "", "", code);
  EXPECT_EQ(pets.Count(), 1);
  EXPECT_EQ(pets.Item(" 2")->PetName(), "Only");
  EXPECT_EQ(pets.NextPetCode(), " 3");
}

TEST(CPetsTest, CodesGoOnAfterRemovals) {
  CPets pets;
  AddNext(pets, "a");
  AddNext(pets, "b");
  pets.Remove(" 2");
  pets.Remove(" 1");
  EXPECT_EQ(pets.Count(), 0);
  // A code derived from the count, or from the highest key still stored, would start again at " 1"
  // here; the counter remembers both draws.
  EXPECT_EQ(pets.NextPetCode(), " 3");
}

TEST(CPetsTest, KeysAreTextNeverPositions) {
  CPets pets;
  AddNext(pets, "first");
  // Keys are given out of step with positions: " 5" goes to the second pet and " 2" to the third,
  // so a lookup by position would find the wrong one.
  pets.Add("second", "", "", "", " 5");
  pets.Add("third", "", "", "", " 2");
  EXPECT_EQ(pets.Item(" 2")->PetName(), "third");  // not the second pet
  EXPECT_EQ(pets[" 1"]->PetName(), "first");
  // Without the leading space the text is another key. It is neither trimmed nor read as a number,
  // although " 1" and " 2" are both present.
  EXPECT_THROW((void)pets.Item("1"), RuntimeError);
  EXPECT_THROW((void)pets.Item("2"), RuntimeError);
}

TEST(CPetsTest, RemoveKeepsTheOrderOfTheOthers) {
  CPets pets;
  AddNext(pets, "a");
  AddNext(pets, "b");
  AddNext(pets, "c");
  EXPECT_EQ(pets.Count(), 3);
  EXPECT_EQ(Names(pets), (std::vector<std::string>{"a", "b", "c"}));
  pets.Remove(" 2");
  EXPECT_EQ(pets.Count(), 2);
  EXPECT_EQ(Names(pets), (std::vector<std::string>{"a", "c"}));
}

TEST(CPetsTest, AddUnderACodeInUseRaisesAndKeepsThePets) {
  CPets pets;
  const std::string code = AddNext(pets, "first");
  EXPECT_THROW(pets.Add("second", "", "", "", code), RuntimeError);
  EXPECT_EQ(pets.Count(), 1);
  EXPECT_EQ(Names(pets), (std::vector<std::string>{"first"}));
  // The refused add reused the code " 1" and drew none, so the counter still stands just after the
  // first pet.
  EXPECT_EQ(pets.NextPetCode(), " 2");
}

TEST(CPetsTest, AbsentKeysRaise) {
  CPets pets;
  AddNext(pets, "a");
  EXPECT_THROW((void)pets.Item(" 2"), RuntimeError);
  // Removing an absent key is an error, not a silent no-op, and must leave the stored pets
  // untouched.
  EXPECT_THROW(pets.Remove(" 2"), RuntimeError);
  EXPECT_EQ(Names(pets), (std::vector<std::string>{"a"}));
}

TEST(CPetsTest, RewritingTheCodeOfAStoredPetKeepsItsKey) {
  CPets pets;
  AddNext(pets, "a");
  // The key is fixed when the pet is added. PetCode is afterwards an ordinary property of the pet,
  // so changing it neither moves the pet nor makes it reachable under the new text.
  pets.Item(" 1")->PetCode(" 9");
  EXPECT_EQ(pets.Item(" 1")->PetCode(), " 9");
  EXPECT_THROW((void)pets.Item(" 9"), RuntimeError);
  for (const auto& pet : pets) {
    pet->PetCode(" 8");
  }
  EXPECT_EQ(pets.Item(" 1")->PetCode(), " 8");
}

TEST(CPetsTest, ItemAndEnumerationHandOutTheStoredPet) {
  CPets pets;
  AddNext(pets, "before");
  // The rename is made through Item and read back through the enumeration, which works only if
  // both reach the stored pet and not a copy.
  pets.Item(" 1")->PetName("after");
  EXPECT_EQ(Names(pets), (std::vector<std::string>{"after"}));
  auto enumerator = pets.NewEnum();
  EXPECT_EQ(enumerator.Next(), pets.Item(" 1"));
}

TEST(CPetsTest, HeldPetsOutliveTheCollectionAndTheRestAreReleased) {
  std::vector<platform::Ref<CPet>> watched;
  platform::Ref<CPet> by_item;
  platform::Ref<CPet> by_enumeration;
  {
    CPets pets;
    for (const char* name : {"a", "b", "c", "d"}) {
      AddNext(pets, name);
    }
    for (CPet* pet : pets) {
      // A Ref made from the bare pointer has to join the count that the collection's own reference
      // uses, or the counts checked below would not add up.
      watched.emplace_back(pet);
    }
    by_item = pets.Item(" 2");
    // The enumerator lives inside the block, so it is gone before the counts are read.
    auto enumerator = pets.NewEnum();
    (void)enumerator.Next();
    (void)enumerator.Next();
    by_enumeration = enumerator.Next();  // " 3"
  }
  // The collection's references are gone: what is left is ours.
  const std::vector<std::size_t> counts = {1, 2, 2, 1};
  // Each pet is held once by the watched list. "b" is also held by by_item and "c" by
  // by_enumeration, which gives 1, 2, 2, 1; a higher figure would mean that the collection had
  // left a reference behind.
  for (std::size_t i = 0; i < watched.size(); ++i) {
    EXPECT_EQ(watched[i].UseCount(), counts[i]) << i;
  }
  EXPECT_EQ(by_item->PetName(), "b");
  EXPECT_EQ(by_enumeration->PetName(), "c");
}

TEST(CPetsTest, StoresAnyTextExactly) {
  const std::vector<std::string> texts = {"",
                                          "  spaces  ",
                                          std::string("a\0b", 3),
                                          "\u00c9\U0001F415\u72ac",
                                          "<img src=x>",
                                          std::string(1 << 20, 'x')};
  CPets pets;
  for (const auto& text : texts) {
    // One text fills all four properties, and a fresh code keeps the repeated contents apart.
    pets.Add(text, text, text, text, pets.NextPetCode());
  }
  int position = 0;
  for (const auto& pet : pets) {
    // The position advances with each pet, pairing the enumeration with the order of adding.
    const std::string& text = texts[static_cast<std::size_t>(position++)];
    EXPECT_EQ(pet->PetName(), text);
    EXPECT_EQ(pet->AnimalType(), text);
    EXPECT_EQ(pet->Breed(), text);
    EXPECT_EQ(pet->Color(), text);
  }
  // Without this check, an enumeration that stopped early would pass, since the loop tests only
  // the pets it is given.
  EXPECT_EQ(position, static_cast<int>(texts.size()));
}

TEST(CPetsTest, AMillionPetsStayInOrderAndTakeMemoryInProportion) {
  constexpr int kPets = 1000000;
#if defined(PETSHOP_HEAP_FIGURES)
  // Bytes in use before the collection exists; both later figures are measured against it.
  const std::size_t before = mallinfo2().uordblks;
#endif
  {
    CPets pets;
    for (int i = 0; i < kPets; ++i) {
      pets.Add("Rex", "Dog", "Beagle", "Brown", pets.NextPetCode());
    }
    ASSERT_EQ(pets.Count(), kPets);
#if defined(PETSHOP_HEAP_FIGURES)
    // A pet of five short texts costs a few hundred bytes, whatever the count.
    const double per_pet = static_cast<double>(mallinfo2().uordblks - before) / kPets;
    // The growth includes the collection's own bookkeeping, not just the pets. The bound comes to
    // 400 million bytes for the million pets.
    EXPECT_LT(per_pet, 400.0);
#endif
    int expected = 0;
    for (const auto& pet : pets) {
      std::string code = " ";
      code += std::to_string(++expected);
      // An assertion that ends the test at the first mismatch; one lost pet would otherwise report
      // a failure for every pet after it.
      ASSERT_EQ(pet->PetCode(), code);
    }
    EXPECT_EQ(expected, kPets);
    EXPECT_EQ(pets.Item(" 765432")->PetCode(), " 765432");
    // A million codes were drawn in the loop, so the next is one past them.
    EXPECT_EQ(pets.NextPetCode(), " 1000001");
  }
#if defined(PETSHOP_HEAP_FIGURES)
  // The block above has ended, and the collection with it. The slack of 1,048,576 bytes is about
  // one byte per pet, so leaking even a small allocation for each would exceed it.
  EXPECT_LT(mallinfo2().uordblks, before + (1U << 20));  // all of it given back
#endif
}

}  // namespace
