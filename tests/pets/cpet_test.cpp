// SPDX-License-Identifier: MIT
#include "pets/cpet.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// The five properties of a pet, as a reader and a writer each.
struct Property {
  const char* name;
  std::string (CPet::*read)() const;
  void (CPet::*write)(std::string);
};

// Each row names one overloaded method twice; the type of the field being initialised picks the
// const reader for the first and the writer taking a string for the second.
const std::array<Property, 5> kProperties = {{
    {"PetCode", &CPet::PetCode, &CPet::PetCode},
    {"PetName", &CPet::PetName, &CPet::PetName},
    {"AnimalType", &CPet::AnimalType, &CPet::AnimalType},
    {"Breed", &CPet::Breed, &CPet::Breed},
    {"Color", &CPet::Color, &CPet::Color},
}};

TEST(CPetTest, NewPetReadsEmptyTextEverywhere) {
  const CPet pet;
  for (const auto& property : kProperties) {
    EXPECT_EQ(std::invoke(property.read, pet), "") << property.name;
  }
}

TEST(CPetTest, ReadsBackExactlyWhatWasWritten) {
  // The text with a nul is built with an explicit length of 10 (3 + 1 + 6), because a plain
  // literal would end at the nul and leave only "nul".
  const std::vector<std::string> texts = {
      "",
      "  Rex  ",
      "line\r\nbreak\n",
      "\u00c9lo\u00efse \U0001F408 \u732b",
      std::string("nul\0inside", 10),
      "<b>x</b>",
      std::string(1 << 20, 'm'),
  };
  for (const auto& property : kProperties) {
    for (const auto& text : texts) {
      // A fresh pet for each text, so that a value left by an earlier write cannot satisfy the
      // check.
      CPet pet;
      std::invoke(property.write, pet, text);
      EXPECT_EQ(std::invoke(property.read, pet), text) << property.name;
    }
  }
}

TEST(CPetTest, WritingOnePropertyLeavesTheOthers) {
  for (const auto& written : kProperties) {
    CPet pet;
    for (const auto& property : kProperties) {
      // Each property starts with a text of its own, so a write that lands in the wrong place
      // shows: after writing Breed, PetName must still read "old PetName".
      std::invoke(property.write, pet, std::string("old ") + property.name);
    }
    std::invoke(written.write, pet, "new");
    for (const auto& property : kProperties) {
      // The row is recognised by its address, which works only because both loops take the
      // elements of kProperties by reference.
      const std::string expected =
          &property == &written ? "new" : std::string("old ") + property.name;
      EXPECT_EQ(std::invoke(property.read, pet), expected)
          << "wrote " << written.name << ", read " << property.name;
    }
  }
}

TEST(CPetTest, ReadsAndWritesAreCopies) {
  for (const auto& property : kProperties) {
    CPet pet;
    std::string given = "first";
    std::invoke(property.write, pet, given);
    given[0] = 'F';  // the caller's text changes; the pet's does not
    std::string read = std::invoke(property.read, pet);
    std::invoke(property.write, pet, "second");  // a copy handed out stays
    EXPECT_EQ(read, "first") << property.name;
    EXPECT_EQ(std::invoke(property.read, pet), "second") << property.name;
  }
}

}  // namespace
