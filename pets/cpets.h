// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pets/cpet.h"
#include "platform/core/collection.h"

// The program's pets, in the order of adding, each stored under its pet code;
// and the issuer of those codes (" 1", " 2", ...: a blank, then the number).
//
// Codes come from a counter of this collection's own, never from the pets it
// holds: each code is issued once, whether or not a pet is ever added under
// it, and nothing gives a code back. Add takes whatever code it is given.
// Failures raise platform::RuntimeError (see platform::Collection for those
// of the store) and leave the pets as they were.
class CPets final {
 public:
  using Enumerator = platform::Collection<CPet>::Enumerator;

  CPets() = default;
  CPets(const CPets&) = delete;
  CPets& operator=(const CPets&) = delete;
  CPets(CPets&&) = delete;
  CPets& operator=(CPets&&) = delete;
  // Releasing the collection releases every pet that no caller still holds.
  ~CPets() = default;

  // Makes a pet from the five texts and stores it after all others, under
  // strPetCode. Storing is the last step: on failure nothing is stored.
  void Add(std::string strPetName, std::string strAnimalType, std::string strBreed,
           std::string strColor, std::string strPetCode);

  void Remove(std::string_view strKey) { colPets.Remove(strKey); }

  // The stored pet itself (not a copy) under the key; the key is only ever a
  // key, never a position.
  [[nodiscard]] platform::Ref<CPet> Item(std::string_view strKey) const {
    return colPets.Item(strKey);
  }
  [[nodiscard]] platform::Ref<CPet> operator[](std::string_view strKey) const {
    return Item(strKey);
  }

  // Advances the counter, then returns its text. Past the largest count it
  // raises platform::RuntimeError and issues nothing.
  [[nodiscard]] std::string NextPetCode();

  [[nodiscard]] std::int32_t Count() const noexcept { return colPets.Count(); }

  // A new enumerator over the stored pets, in the order of adding; also what a
  // range-for over a CPets runs through (its body gets each pet as a CPet*,
  // alive until the loop ends).
  [[nodiscard]] Enumerator NewEnum() const noexcept { return colPets.NewEnum(); }
  [[nodiscard]] auto begin() const { return colPets.begin(); }
  [[nodiscard]] auto end() const noexcept { return colPets.end(); }

 private:
  platform::Collection<CPet> colPets;
  std::int64_t varLastCode = 0;
};
