// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

// The main window's controls as laid out: positions and sizes in twips
// (1/1440 inch), each relative to the top-left corner of its container (for
// the frame, the outer corner of its border). The one source of every
// control's geometry, caption and tab index; frmMain creates each control
// from its entry here.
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
  int tab_index;
};

// An entry that carries its kind in its type, so that creating it as a
// control of another kind does not compile.
template <Kind kKind>
struct ControlOf : Control {
  constexpr ControlOf(std::string_view name, std::string_view caption, std::string_view container,
                      int left, int top, int width, int height, int tab_index)
      : Control{name, kKind, caption, container, left, top, width, height, tab_index} {}
};

inline constexpr std::string_view kWindow = "frmMain";
inline constexpr std::string_view kWindowCaption = "Pet Shop";
inline constexpr int kClientWidth = 6285;
inline constexpr int kClientHeight = 3360;

using Frame = ControlOf<Kind::Frame>;
using Label = ControlOf<Kind::Label>;
using TextBox = ControlOf<Kind::TextBox>;
using Button = ControlOf<Kind::CommandButton>;
inline constexpr std::string_view kFrame = "fraAddPet";

// clang-format off
//                                      name             caption            container left  top   w     h     tab
inline constexpr Frame kFraAddPet      {"fraAddPet",     "Pet Information", kWindow,  240,  240,  3975, 2655, 12};
inline constexpr Label kLabel1         {"Label1",        "Pet &Name",       kFrame,   480,  480,  1005, 255,  0};
inline constexpr TextBox kTxtPetName   {"txtPetName",    "",                kFrame,   1680, 480,  1215, 285,  1};
inline constexpr Label kLabel2         {"Label2",        "Animal &Type",    kFrame,   480,  960,  1005, 255,  2};
inline constexpr TextBox kTxtAnimalType{"txtAnimalType", "",                kFrame,   1680, 960,  1215, 285,  3};
inline constexpr Label kLabel3         {"Label3",        "&Breed",          kFrame,   600,  1440, 885,  255,  4};
inline constexpr TextBox kTxtBreed     {"txtBreed",      "",                kFrame,   1680, 1440, 1215, 285,  5};
inline constexpr Label kLabel4         {"Label4",        "C&olor",          kFrame,   480,  1920, 1005, 255,  6};
inline constexpr TextBox kTxtColor     {"txtColor",      "",                kFrame,   1680, 1920, 1215, 285,  7};
inline constexpr Button kCmdAdd        {"cmdAdd",        "&Add Pet",        kWindow,  4680, 360,  1215, 495,  8};
inline constexpr Button kCmdDisplay    {"cmdDisplay",    "&Display Pets",   kWindow,  4680, 1080, 1215, 495,  9};
inline constexpr Button kCmdClear      {"cmdClear",      "&Clear",          kWindow,  4680, 1800, 1215, 495,  10};
inline constexpr Button kCmdExit       {"cmdExit",       "E&xit",           kWindow,  4680, 2520, 1215, 495,  11};
// clang-format on

// All thirteen, containers before what they contain, as the tests and the
// window's layout walk them.
inline constexpr auto kControls = std::to_array<Control>(
    {kFraAddPet, kLabel1, kTxtPetName, kLabel2, kTxtAnimalType, kLabel3, kTxtBreed, kLabel4,
     kTxtColor, kCmdAdd, kCmdDisplay, kCmdClear, kCmdExit});

// Twips to the toolkit's device-independent pixels, of which there are 96 to
// the inch: 15 twips each. The toolkit maps those to the screen's own pixels.
inline constexpr int kTwipsPerPixel = 15;
[[nodiscard]] constexpr int ToPixels(int twips) noexcept { return twips / kTwipsPerPixel; }

[[nodiscard]] constexpr bool TakesFocus(Kind kind) noexcept {
  return kind == Kind::TextBox || kind == Kind::CommandButton;
}

}  // namespace layout
