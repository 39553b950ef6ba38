// SPDX-License-Identifier: MIT
#include "pets/cpets.h"

#include <utility>

#include "platform/core/number_text.h"

void CPets::Add(std::string strPetName, std::string strAnimalType, std::string strBreed,
                std::string strColor, std::string strPetCode) {
  auto pet = platform::MakeRef<CPet>();
  pet->PetCode(std::move(strPetCode));
  pet->PetName(std::move(strPetName));
  pet->AnimalType(std::move(strAnimalType));
  pet->Breed(std::move(strBreed));
  pet->Color(std::move(strColor));
  // Read back as a copy, since strPetCode has been moved from; done before the call, whose
  // arguments have no fixed order and could empty pet first.
  std::string key = pet->PetCode();
  colPets.Add(std::move(pet), std::move(key));
}

std::string CPets::NextPetCode() {
  // Holds the last number issued: from 0, the first call gives " 1".
  platform::Increment(varLastCode);
  return platform::NumberToText(varLastCode);
}
