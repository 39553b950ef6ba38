#include "cpets.h"

#include <utility>

#include "number_text.h"

void CPets::Add(std::string strPetName, std::string strAnimalType, std::string strBreed,
                std::string strColor, std::string strPetCode) {
  auto objNewPet = std::make_shared<CPet>();
  objNewPet->PetCode(std::move(strPetCode));
  objNewPet->PetName(std::move(strPetName));
  objNewPet->AnimalType(std::move(strAnimalType));
  objNewPet->Breed(std::move(strBreed));
  objNewPet->Color(std::move(strColor));
  std::string strKey = objNewPet->PetCode();
  colPets.Add(std::move(objNewPet), std::move(strKey));
}

std::string CPets::NextPetCode() {
  platform::Increment(varLastCode);
  return platform::NumberToText(varLastCode);
}
