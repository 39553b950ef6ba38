#pragma once

#include <array>
#include <string_view>

// The main window's controls as laid out: positions and sizes in twips
// (1/1440 inch), each relative to the top-left corner of its container (for
// the frame, the outer corner of its border).
namespace layout {

enum class Kind { Frame, Label, TextBox, CommandButton };

struct Control {
  std::string_view name;
  Kind kind;
  std::string_view caption;    // '&' marks the access key
  std::string_view container;  // "frmMain" for the window itself
  int left;
  int top;
  int width;
  int height;
  int tabIndex;
};

inline constexpr std::string_view kWindow = "frmMain";
inline constexpr std::string_view kWindowCaption = "Pet Shop";
inline constexpr int kClientWidth = 6285;
inline constexpr int kClientHeight = 3360;

// Containers come before what they contain.
inline constexpr std::array<Control, 13> kControls = {{
    {"fraAddPet", Kind::Frame, "Pet Information", kWindow, 240, 240, 3975, 2655, 12},
    {"Label1", Kind::Label, "Pet &Name", "fraAddPet", 480, 480, 1005, 255, 0},
    {"txtPetName", Kind::TextBox, "", "fraAddPet", 1680, 480, 1215, 285, 1},
    {"Label2", Kind::Label, "Animal &Type", "fraAddPet", 480, 960, 1005, 255, 2},
    {"txtAnimalType", Kind::TextBox, "", "fraAddPet", 1680, 960, 1215, 285, 3},
    {"Label3", Kind::Label, "&Breed", "fraAddPet", 600, 1440, 885, 255, 4},
    {"txtBreed", Kind::TextBox, "", "fraAddPet", 1680, 1440, 1215, 285, 5},
    {"Label4", Kind::Label, "C&olor", "fraAddPet", 480, 1920, 1005, 255, 6},
    {"txtColor", Kind::TextBox, "", "fraAddPet", 1680, 1920, 1215, 285, 7},
    {"cmdAdd", Kind::CommandButton, "&Add Pet", kWindow, 4680, 360, 1215, 495, 8},
    {"cmdDisplay", Kind::CommandButton, "&Display Pets", kWindow, 4680, 1080, 1215, 495, 9},
    {"cmdClear", Kind::CommandButton, "&Clear", kWindow, 4680, 1800, 1215, 495, 10},
    {"cmdExit", Kind::CommandButton, "E&xit", kWindow, 4680, 2520, 1215, 495, 11},
}};

// Twips to the toolkit's device-independent pixels, of which there are 96 to
// the inch: 15 twips each. The toolkit maps those to the screen's own pixels.
inline constexpr int kTwipsPerPixel = 15;
[[nodiscard]] constexpr int ToPixels(int twips) noexcept { return twips / kTwipsPerPixel; }

[[nodiscard]] constexpr bool TakesFocus(Kind kind) noexcept {
  return kind == Kind::TextBox || kind == Kind::CommandButton;
}

}  // namespace layout
