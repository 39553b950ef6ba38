// SPDX-License-Identifier: MIT
// Seeded random sequences of every operation, checked against a simple
// reference model. PETSHOP_SEED=<n> replays one seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pets/cpets.h"
#include "platform/core/runtime_error.h"
#include "tests/core/collection_model.h"

namespace {

std::vector<std::uint64_t> Seeds() {
  if (const char* seed = std::getenv("PETSHOP_SEED")) {
    return {std::strtoull(seed, nullptr, 10)};
  }
  return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
}

TEST(CollectionModelTest, AgreesWithTheModelOverAMillionOperations) {
  constexpr int kOperationsPerSeed = 100000;
  std::uint64_t total = 0;
  for (const std::uint64_t seed : Seeds()) {
    SCOPED_TRACE("PETSHOP_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);
    collection_model::Checker checker;
    for (int i = 0; i < kOperationsPerSeed; ++i) {
      // The casts keep the low 8 and 16 bits. Two statements fix the order of the two draws, which
      // a replay depends on.
      const auto choice = static_cast<std::uint8_t>(random());
      const auto value = static_cast<std::uint16_t>(random());
      const std::string failure = checker.Step(choice, value);
      ASSERT_EQ(failure, "") << "operation " << i << " (choice " << int(choice) << ", value "
                             << value << ")";
    }
    ASSERT_EQ(checker.Compare("the last operation"), "");
    total += checker.Operations();
  }
  std::printf("[ model    ] %llu collection operations checked\n",
              static_cast<unsigned long long>(total));
}

// CPets against its own model: the codes come from a counter, Add stores under
// whatever code it is given, and every failure leaves the pets as they were.
class CPetsModel {
 public:
  explicit CPetsModel(std::uint64_t seed) : random_(seed) {}

  // Operation number `i`, drawn at random; a disagreement fails the test.
  void Step(int i) {
    // Before any code is drawn, " 1" is used, the very code the counter gives first. Codes are
    // picked with repetition, so Add also meets codes in use, and Remove and Item meet absent
    // ones.
    const std::string code = drawn_.empty() ? " 1" : drawn_[random_() % drawn_.size()];
    const std::string name = "pet " + std::to_string(i);
    switch (random_() % 5) {
      case 0: {
        const std::string next = pets_.NextPetCode();
        // The expected number rises with each draw, whatever was added or removed: a removed code
        // is not handed out again.
        ASSERT_EQ(next, " " + std::to_string(++last_code_));
        drawn_.push_back(next);
        break;
      }
      case 1:
        if (Find(code) != model_.end()) {
          ASSERT_THROW(pets_.Add(name, "", "", "", code), platform::RuntimeError);
        } else {
          pets_.Add(name, "", "", "", code);
          model_.emplace_back(code, name);
        }
        break;
      case 2:
        if (auto at = Find(code); at != model_.end()) {
          pets_.Remove(code);
          model_.erase(at);
        } else {
          ASSERT_THROW(pets_.Remove(code), platform::RuntimeError);
        }
        break;
      case 3:
        if (auto at = Find(code); at != model_.end()) {
          ASSERT_EQ(pets_.Item(code)->PetName(), at->second);
        } else {
          ASSERT_THROW((void)pets_.Item(code), platform::RuntimeError);
        }
        break;
      default:
        ASSERT_TRUE(Same()) << "operation " << i;
    }
  }

  // Whether the pets, in order, are the model's.
  [[nodiscard]] bool Same() const {
    if (pets_.Count() != static_cast<std::int32_t>(model_.size())) {
      return false;
    }
    std::size_t at = 0;
    for (const auto& pet : pets_) {
      // The bound is tested first, so an enumeration that yields too many pets returns false
      // instead of indexing past the model's end.
      if (at >= model_.size() || pet->PetCode() != model_[at].first ||
          pet->PetName() != model_[at].second) {
        return false;
      }
      ++at;
    }
    return at == model_.size();
  }

 private:
  // The iterator holds only until the model next changes; Step uses it at once.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>>::iterator Find(
      const std::string& code) {
    return std::find_if(model_.begin(), model_.end(),
                        [&](const auto& p) { return p.first == code; });
  }

  std::mt19937_64 random_;
  CPets pets_;
  std::vector<std::pair<std::string, std::string>> model_;  // code, name
  std::int64_t last_code_ = 0;
  std::vector<std::string> drawn_;
};

TEST(CPetsModelTest, AgreesWithTheModel) {
  for (const std::uint64_t seed : Seeds()) {
    SCOPED_TRACE("PETSHOP_SEED=" + std::to_string(seed));
    CPetsModel model(seed);
    for (int i = 0; i < 20000; ++i) {
      // A failed assertion in Step only returns from Step; this check ends the test too.
      ASSERT_NO_FATAL_FAILURE(model.Step(i));
    }
    ASSERT_TRUE(model.Same());
  }
}

}  // namespace
