// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>

#include "petshop_icon_pixels.h"
#include "platform/toolkit/startup/startup.h"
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

// The sizes a window manager draws a window's icon at (title bar, task list,
// window switcher); docks and software centres take the icon theme's files,
// up to 256 pixels. Every size is sent to the X server before the window
// maps: the larger ones would cost a third of a megabyte there.
constexpr std::array kWindowIconSizes{16, 32, 48, 64};

constexpr platform::ProgramInfo kProgram{
    .name = "petshop",
    .version = PETSHOP_VERSION,
    .summary =
        "Pet Shop: records pets (name, animal type, breed, colour) and shows them one by one.",
    .desktop_file_name = "org.petshop.PetShop",
    .icon = {kIconSources, kWindowIconSizes},
    .copyright = "Copyright (C) 2026 The Pet Shop developers",
    .license = "License MIT: <https://opensource.org/licenses/MIT>.",
};

}  // namespace

int main(int argc, char** argv) { return platform::RunProgram<frmMain>(kProgram, argc, argv); }
