// SPDX-License-Identifier: MIT
// Shows one pet's message box, as "Display Pets" does, and ends when it is
// closed: for the end-to-end tests that read the box through the
// accessibility bus and look at its title bar under a window manager.
// "long" gives a name of 5,000 characters (the view scrolls), "short" a
// short one (shown whole); both start with "ab", a NUL, "cd".
//   show_message_box short|long

#include <QApplication>

#include <cstddef>
#include <cstring>
#include <span>
#include <string>

#include "platform/toolkit/message_box/message_box.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const auto arguments = std::span(argv, static_cast<std::size_t>(argc));
  const bool long_name = arguments.size() > 1 && std::strcmp(arguments[1], "long") == 0;
  std::string name("ab\0cd", 5);
  if (long_name) {
    name += std::string(5000, 'n');
  }
  platform::MsgBox(
      nullptr, "Pet Name: " + name + "\r\n\r\nAnimal Type: Dog\r\nBreed: Beagle\r\nColor: Brown",
      platform::MsgBoxButtons::OkOnly, "Pet Information");
  return 0;
}
