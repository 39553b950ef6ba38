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
TEST(CPetsModelTest, AgreesWithTheModel) {
  for (const std::uint64_t seed : Seeds()) {
    SCOPED_TRACE("PETSHOP_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);
    CPets pets;
    std::vector<std::pair<std::string, std::string>> model;  // code, name
    std::int64_t last_code = 0;
    std::vector<std::string> drawn;
    const auto find = [&](const std::string& code) {
      return std::find_if(model.begin(), model.end(),
                          [&](const auto& p) { return p.first == code; });
    };
    const auto same = [&] {
      if (pets.Count() != static_cast<std::int32_t>(model.size())) {
        return false;
      }
      std::size_t at = 0;
      for (const auto& pet : pets) {
        if (at >= model.size() || pet->PetCode() != model[at].first ||
            pet->PetName() != model[at].second) {
          return false;
        }
        ++at;
      }
      return at == model.size();
    };
    for (int i = 0; i < 20000; ++i) {
      const std::string code = drawn.empty() ? " 1" : drawn[random() % drawn.size()];
      const std::string name = "pet " + std::to_string(i);
      switch (random() % 5) {
        case 0: {
          const std::string next = pets.NextPetCode();
          ASSERT_EQ(next, " " + std::to_string(++last_code));
          drawn.push_back(next);
          break;
        }
        case 1:
          if (find(code) != model.end()) {
            ASSERT_THROW(pets.Add(name, "", "", "", code), platform::RuntimeError);
          } else {
            pets.Add(name, "", "", "", code);
            model.emplace_back(code, name);
          }
          break;
        case 2:
          if (auto at = find(code); at != model.end()) {
            pets.Remove(code);
            model.erase(at);
          } else {
            ASSERT_THROW(pets.Remove(code), platform::RuntimeError);
          }
          break;
        case 3:
          if (auto at = find(code); at != model.end()) {
            ASSERT_EQ(pets.Item(code)->PetName(), at->second);
          } else {
            ASSERT_THROW((void)pets.Item(code), platform::RuntimeError);
          }
          break;
        default:
          ASSERT_TRUE(same()) << "operation " << i;
      }
    }
    ASSERT_TRUE(same());
  }
}

}  // namespace
