#include <array>
#include <cstddef>

#include "frmmain.h"
#include "petshop_icon_pixels.h"
#include "startup.h"

namespace {

constexpr auto kIconSources = [] {
  std::array<platform::IconImage, std::size(petshop_icon::kImages)> sources{};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    sources[i] = {petshop_icon::kImages[i].size, petshop_icon::kImages[i].pixels};
  }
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
