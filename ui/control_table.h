// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <string_view>
#include <tuple>

#include "ui/frmmain.h"

// The one list of the main window's controls, an entry each: the control as
// laid out (its kind, name, caption, container, position and size, tab index)
// and what the window ties to it (the member of frmMain that holds it; for a
// label, the text box to which its access key passes the focus; for a button,
// its click handler). Positions and sizes are in twips (1/1440 inch), each
// relative to the top-left corner of its container (for the frame, the outer
// corner of its border). frmMain creates, names, places and ties each control
// from its entry and sets the tab order by the tab indexes; what all controls
// of a kind share (a caption's alignment, a text box's unlimited length, the
// key filter on those that take the focus) and which buttons Enter and Esc
// click are frmMain's own.
namespace layout {

enum class Kind { Frame, Label, TextBox, CommandButton };

// What every entry gives, whatever its kind.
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

// The toolkit's class for each kind: the type of the member that holds one.
template <Kind kKind>
struct WidgetOf;
template <>
struct WidgetOf<Kind::Frame> {
  using type = QGroupBox;
};
template <>
struct WidgetOf<Kind::Label> {
  using type = QLabel;
};
template <>
struct WidgetOf<Kind::TextBox> {
  using type = QLineEdit;
};
template <>
struct WidgetOf<Kind::CommandButton> {
  using type = QPushButton;
};

// An entry that carries its kind in its type, and so the type of its member:
// an entry cannot name the member of a control of another kind, nor be
// created as a control of another kind.
template <Kind kKind>
struct ControlOf : Control {
  using Member = typename WidgetOf<kKind>::type* frmMain::*;

  constexpr ControlOf(Member member, std::string_view name, std::string_view caption,
                      std::string_view container, int left, int top, int width, int height,
                      int tab_index)
      : Control{name, kKind, caption, container, left, top, width, height, tab_index},
        member(member) {}

  Member member;
};

using Frame = ControlOf<Kind::Frame>;
using TextBox = ControlOf<Kind::TextBox>;

// A label, and the text box to which its access key passes the focus.
struct Label : ControlOf<Kind::Label> {
  constexpr Label(Member member, std::string_view name, std::string_view caption,
                  std::string_view container, int left, int top, int width, int height,
                  int tab_index, QLineEdit* frmMain::*buddy)
      : ControlOf(member, name, caption, container, left, top, width, height, tab_index),
        buddy(buddy) {}

  QLineEdit* frmMain::*buddy;
};

// A command button, and the handler that its click runs.
struct Button : ControlOf<Kind::CommandButton> {
  constexpr Button(Member member, std::string_view name, std::string_view caption,
                   std::string_view container, int left, int top, int width, int height,
                   int tab_index, void (frmMain::*on_click)())
      : ControlOf(member, name, caption, container, left, top, width, height, tab_index),
        on_click(on_click) {}

  void (frmMain::*on_click)();
};

inline constexpr std::string_view kWindow = "frmMain";
inline constexpr std::string_view kWindowCaption = "Pet Shop";
inline constexpr int kClientWidth = 6285;
inline constexpr int kClientHeight = 3360;
inline constexpr std::string_view kFrame = "fraAddPet";

// The table itself, in a class of its own: frmMain lets it name the window's
// private members and handlers.
struct Table {
  // In the order of creation: containers before what they contain, and the
  // first in tab order before the others that take the focus (see below).
  // clang-format off
  static constexpr std::tuple kEntries{
  //       member                   name             caption            container left  top   w     h     tab  buddy, click
  Frame  {&frmMain::fraAddPet,      "fraAddPet",     "Pet Information", kWindow,  240,  240,  3975, 2655, 12},
  Label  {&frmMain::Label1,         "Label1",        "Pet &Name",       kFrame,   480,  480,  1005, 255,  0,   &frmMain::txtPetName},
  TextBox{&frmMain::txtPetName,     "txtPetName",    "",                kFrame,   1680, 480,  1215, 285,  1},
  Label  {&frmMain::Label2,         "Label2",        "Animal &Type",    kFrame,   480,  960,  1005, 255,  2,   &frmMain::txtAnimalType},
  TextBox{&frmMain::txtAnimalType,  "txtAnimalType", "",                kFrame,   1680, 960,  1215, 285,  3},
  Label  {&frmMain::Label3,         "Label3",        "&Breed",          kFrame,   600,  1440, 885,  255,  4,   &frmMain::txtBreed},
  TextBox{&frmMain::txtBreed,       "txtBreed",      "",                kFrame,   1680, 1440, 1215, 285,  5},
  Label  {&frmMain::Label4,         "Label4",        "C&olor",          kFrame,   480,  1920, 1005, 255,  6,   &frmMain::txtColor},
  TextBox{&frmMain::txtColor,       "txtColor",      "",                kFrame,   1680, 1920, 1215, 285,  7},
  Button {&frmMain::cmdAdd,         "cmdAdd",        "&Add Pet",        kWindow,  4680, 360,  1215, 495,  8,   &frmMain::cmdAdd_Click},
  Button {&frmMain::cmdDisplay,     "cmdDisplay",    "&Display Pets",   kWindow,  4680, 1080, 1215, 495,  9,   &frmMain::cmdDisplay_Click},
  Button {&frmMain::cmdClear,       "cmdClear",      "&Clear",          kWindow,  4680, 1800, 1215, 495,  10,  &frmMain::cmdClear_Click},
  Button {&frmMain::cmdExit,        "cmdExit",       "E&xit",           kWindow,  4680, 2520, 1215, 495,  11,  &frmMain::cmdExit_Click},
  };
  // clang-format on
};

// Calls `visit` with each entry, typed by its kind, in the table's order.
template <typename Visit>
constexpr void ForEachControl(Visit&& visit) {
  std::apply([&visit](const auto&... control) { (visit(control), ...); }, Table::kEntries);
}

// Every entry as a Control (what every kind has), in the table's order.
inline constexpr auto kControls = std::apply(
    [](const auto&... control) {
      return std::to_array<Control>({static_cast<const Control&>(control)...});
    },
    Table::kEntries);

// The tab indexes run from 0 to 12 without a gap or a repeat: the window sets
// each control that takes the focus in its place in an array of thirteen.
static_assert([] {
  std::array<bool, kControls.size()> taken{};
  for (const Control& control : kControls) {
    const auto at = static_cast<std::size_t>(control.tab_index);
    if (control.tab_index < 0 || at >= taken.size() || taken.at(at)) {
      return false;
    }
    taken.at(at) = true;
  }
  return true;
}());

// Each control stands on the window or on a frame listed before it, which
// the window has created by then.
static_assert([] {
  for (std::size_t at = 0; at < kControls.size(); ++at) {
    const std::string_view container = kControls.at(at).container;
    const auto is_container = [container](const Control& before) {
      return before.kind == Kind::Frame && before.name == container;
    };
    if (container != kWindow &&
        std::ranges::none_of(std::span(kControls).first(at), is_container)) {
      return false;
    }
  }
  return true;
}());

// Twips to the toolkit's device-independent pixels, of which there are 96 to
// the inch: 15 twips each. The toolkit maps those to the screen's own pixels.
inline constexpr int kTwipsPerPixel = 15;
[[nodiscard]] constexpr int ToPixels(int twips) noexcept { return twips / kTwipsPerPixel; }

[[nodiscard]] constexpr bool TakesFocus(Kind kind) noexcept {
  return kind == Kind::TextBox || kind == Kind::CommandButton;
}

// The first listed of the controls that take the focus is the first in tab
// order. The toolkit starts the window's tab cycle at the first of them
// created, and QWidget::setTabOrder moves the second of two controls after
// the first only where the cycle is not already in that order: a cycle in tab
// order but begun at another control stays as created.
static_assert([] {
  int first = -1;  // the tab index of the first listed
  int lowest = std::numeric_limits<int>::max();
  for (const Control& control : kControls) {
    if (TakesFocus(control.kind)) {
      first = first < 0 ? control.tab_index : first;
      lowest = std::min(lowest, control.tab_index);
    }
  }
  return first == lowest;
}());

}  // namespace layout
