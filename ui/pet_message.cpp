// SPDX-License-Identifier: MIT
#include "ui/pet_message.h"

#include "pets/cpet.h"

std::string PetInformationMessage(const CPet& pet) {
  // Read one after another, in this order (the operands of a chain of + are
  // not sequenced).
  const std::string pet_name = pet.PetName();
  const std::string animal_type = pet.AnimalType();
  const std::string breed = pet.Breed();
  const std::string color = pet.Color();
  std::string message;
  message.reserve(48 + pet_name.size() + animal_type.size() + breed.size() + color.size());
  message += "Pet Name: ";
  message += pet_name;
  message += "\r\n\r\nAnimal Type: ";
  message += animal_type;
  message += "\r\nBreed: ";
  message += breed;
  message += "\r\nColor: ";
  message += color;
  return message;
}
