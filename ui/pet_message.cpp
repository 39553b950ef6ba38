#include "pet_message.h"

#include "cpet.h"

std::string PetInformationMessage(const CPet& pet) {
  // Read one after another, in this order (the operands of a chain of + are
  // not sequenced).
  const std::string strPetName = pet.PetName();
  const std::string strAnimalType = pet.AnimalType();
  const std::string strBreed = pet.Breed();
  const std::string strColor = pet.Color();
  std::string message;
  message.reserve(48 + strPetName.size() + strAnimalType.size() + strBreed.size() +
                  strColor.size());
  message += "Pet Name: ";
  message += strPetName;
  message += "\r\n\r\nAnimal Type: ";
  message += strAnimalType;
  message += "\r\nBreed: ";
  message += strBreed;
  message += "\r\nColor: ";
  message += strColor;
  return message;
}
