// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

// The one list of the main window's controls, a row each: the control as
// laid out (its name, kind, caption, container, position and size, tab
// index). Positions and sizes are in twips (1/1440 inch), each relative to
// the top-left corner of its container (for the frame, the outer corner of
// its border). frmMain creates each control from its row, in this order, and
// sets the tab order by the tab indexes; what ties the controls together (a
// label's text box, a button's handler) and what all controls of a kind share
// are frmMain's own.
namespace layout {

enum class Kind { Frame, Label, TextBox, CommandButton };

struct Control {
  std::string_view name;  // the control's object name, that of its member
  Kind kind;
  std::string_view caption;    // '&' marks the access key
  std::string_view container;  // "frmMain" for the window itself
  int left;
  int top;
  int width;
  int height;
  int tab_index;
};

inline constexpr std::string_view kWindow = "frmMain";
inline constexpr std::string_view kWindowCaption = "Pet Shop";
inline constexpr int kClientWidth = 6285;
inline constexpr int kClientHeight = 3360;
inline constexpr std::string_view kFrame = "fraAddPet";

// clang-format off
//                                       name             kind                 caption            container left  top   w     h     tab
inline constexpr Control kFraAddPet     {"fraAddPet",     Kind::Frame,         "Pet Information", kWindow,  240,  240,  3975, 2655, 12};
inline constexpr Control kLabel1        {"Label1",        Kind::Label,         "Pet &Name",       kFrame,   480,  480,  1005, 255,  0};
inline constexpr Control kTxtPetName    {"txtPetName",    Kind::TextBox,       "",                kFrame,   1680, 480,  1215, 285,  1};
inline constexpr Control kLabel2        {"Label2",        Kind::Label,         "Animal &Type",    kFrame,   480,  960,  1005, 255,  2};
inline constexpr Control kTxtAnimalType {"txtAnimalType", Kind::TextBox,       "",                kFrame,   1680, 960,  1215, 285,  3};
inline constexpr Control kLabel3        {"Label3",        Kind::Label,         "&Breed",          kFrame,   600,  1440, 885,  255,  4};
inline constexpr Control kTxtBreed      {"txtBreed",      Kind::TextBox,       "",                kFrame,   1680, 1440, 1215, 285,  5};
inline constexpr Control kLabel4        {"Label4",        Kind::Label,         "C&olor",          kFrame,   480,  1920, 1005, 255,  6};
inline constexpr Control kTxtColor      {"txtColor",      Kind::TextBox,       "",                kFrame,   1680, 1920, 1215, 285,  7};
inline constexpr Control kCmdAdd        {"cmdAdd",        Kind::CommandButton, "&Add Pet",        kWindow,  4680, 360,  1215, 495,  8};
inline constexpr Control kCmdDisplay    {"cmdDisplay",    Kind::CommandButton, "&Display Pets",   kWindow,  4680, 1080, 1215, 495,  9};
inline constexpr Control kCmdClear      {"cmdClear",      Kind::CommandButton, "&Clear",          kWindow,  4680, 1800, 1215, 495,  10};
inline constexpr Control kCmdExit       {"cmdExit",       Kind::CommandButton, "E&xit",           kWindow,  4680, 2520, 1215, 495,  11};
// clang-format on

// Every row, in the order of creation (a container before what it holds).
inline constexpr std::array kControls{
    kFraAddPet, kLabel1,   kTxtPetName, kLabel2,     kTxtAnimalType, kLabel3, kTxtBreed,
    kLabel4,    kTxtColor, kCmdAdd,     kCmdDisplay, kCmdClear,      kCmdExit};

// Twips to the toolkit's device-independent pixels, of which there are 96 to
// the inch: 15 twips each. The toolkit maps those to the screen's own pixels.
inline constexpr int kTwipsPerPixel = 15;
[[nodiscard]] constexpr int ToPixels(int twips) noexcept { return twips / kTwipsPerPixel; }

[[nodiscard]] constexpr bool TakesFocus(Kind kind) noexcept {
  return kind == Kind::TextBox || kind == Kind::CommandButton;
}

}  // namespace layout
