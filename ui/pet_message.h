// SPDX-License-Identifier: MIT
#pragma once

#include <string>

class CPet;

// The pet information message: the pet's name, an empty line, then its
// animal type, breed and colour; five lines joined by CR LF, none after the
// last. The values stand exactly as stored. The pet's code is not shown.
[[nodiscard]] std::string PetInformationMessage(const CPet& pet);
