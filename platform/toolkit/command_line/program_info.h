// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

namespace platform {

// One square image of the program icon: `size` x `size` pixels, premultiplied
// ARGB, row by row; the pixels live as long as the program.
struct IconImage {
  int size = 0;
  const std::uint32_t* pixels = nullptr;
};

// The window icon: its source images, and the sizes it comes in, each made
// from the largest source that divides it, by repeating pixels.
struct ProgramIcon {
  std::span<const IconImage> sources{};
  std::span<const int> sizes{};
};

// What the desktop and the command line know the program by.
struct ProgramInfo {
  const char* name = "";               // the executable: "petshop"
  const char* version = "";            // "1.0.0"
  const char* summary = "";            // one line, for --help
  const char* desktop_file_name = "";  // the desktop entry without ".desktop"
  ProgramIcon icon;
  const char* copyright = "";  // for --version: "Copyright (C) 2026 ..."
  const char* license = "";    // for --version: the licence, in one line
};

}  // namespace platform
