// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>

#include "petshop_icon_pixels.h"
#include "platform/toolkit/startup.h"
#include "ui/frmmain.h"

namespace {

constexpr auto kIconSources = [] {
  std::array<platform::IconImage, petshop_icon::kImages.size()> sources{};
  std::transform(petshop_icon::kImages.begin(), petshop_icon::kImages.end(), sources.begin(),
                 [](const auto& image) {
                   return platform::IconImage{image.size, image.pixels};
                 });
  return sources;
}();

constexpr platform::ProgramInfo kProgram{
    .name = "petshop",
    .version = PETSHOP_VERSION,
    .summary =
        "Pet Shop: records pets (name, animal type, breed, colour) and shows them one by one.",
    .desktop_file_name = "org.petshop.PetShop",
    .icon = {kIconSources, petshop_icon::kSizes},
};

}  // namespace

int main(int argc, char** argv) { return platform::RunProgram<frmMain>(kProgram, argc, argv); }
