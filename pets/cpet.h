// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/core/ref.h"

// The record of one pet: five texts, each read as a copy and written as the
// pet's own copy. Nothing is checked or changed: any text, of any length,
// empty or with any characters (NUL included), is kept exactly as written.
// Pets are shared by platform::Ref (the count is in the pet); a pet holds no
// link to its collection.
class CPet final : public platform::RefCounted {
 public:
  [[nodiscard]] std::string PetCode() const { return pet_code_; }
  void PetCode(std::string strPetCode) noexcept { pet_code_ = std::move(strPetCode); }

  [[nodiscard]] std::string PetName() const { return pet_name_; }
  void PetName(std::string strPetName) noexcept { pet_name_ = std::move(strPetName); }

  [[nodiscard]] std::string AnimalType() const { return animal_type_; }
  void AnimalType(std::string strAnimalType) noexcept { animal_type_ = std::move(strAnimalType); }

  [[nodiscard]] std::string Breed() const { return breed_; }
  void Breed(std::string strBreed) noexcept { breed_ = std::move(strBreed); }

  [[nodiscard]] std::string Color() const { return color_; }
  void Color(std::string strColor) noexcept { color_ = std::move(strColor); }

 private:
  std::string pet_code_;
  std::string pet_name_;
  std::string animal_type_;
  std::string breed_;
  std::string color_;
};
