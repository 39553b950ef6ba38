// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The record of one pet: five texts, each read as a copy and written as the
// pet's own copy. Nothing is checked or changed: any text, of any length,
// empty or with any characters (NUL included), is kept exactly as written.
// Pets are shared by std::shared_ptr; a pet holds no link to its collection.
class CPet final {
 public:
  [[nodiscard]] std::string PetCode() const { return m_strPetCode; }
  void PetCode(std::string strPetCode) noexcept { m_strPetCode = std::move(strPetCode); }

  [[nodiscard]] std::string PetName() const { return m_strPetName; }
  void PetName(std::string strPetName) noexcept { m_strPetName = std::move(strPetName); }

  [[nodiscard]] std::string AnimalType() const { return m_strAnimalType; }
  void AnimalType(std::string strAnimalType) noexcept {
    m_strAnimalType = std::move(strAnimalType);
  }

  [[nodiscard]] std::string Breed() const { return m_strBreed; }
  void Breed(std::string strBreed) noexcept { m_strBreed = std::move(strBreed); }

  [[nodiscard]] std::string Color() const { return m_strColor; }
  void Color(std::string strColor) noexcept { m_strColor = std::move(strColor); }

 private:
  std::string m_strPetCode;
  std::string m_strPetName;
  std::string m_strAnimalType;
  std::string m_strBreed;
  std::string m_strColor;
};
