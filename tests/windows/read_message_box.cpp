// SPDX-License-Identifier: MIT
// Prints the text of the message box titled TITLE, as Windows' MessageBox
// lays it out (its text is the dialog's control 0xFFFF), once the box is
// there (within 60 s), and leaves the box open.   read_message_box TITLE
// Wine's message boxes copy nothing to the X clipboard on Ctrl+C, so the
// test reads the box through Windows' own calls.
#include <windows.h>

#include <array>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  constexpr int kTextId = 0xFFFF;
  for (int tries = 0; tries < 600; ++tries) {
    HWND box = FindWindowA("#32770", argv[1]);  // the dialog class of message boxes
    if (box != nullptr) {
      std::array<wchar_t, 8192> text{};
      const UINT length = GetDlgItemTextW(box, kTextId, text.data(), text.size());
      std::string utf8(static_cast<std::size_t>(length) * 4, '\0');
      const int size =
          WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(length), utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, nullptr);
      DWORD written = 0;
      WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), size > 0 ? size : 0, &written,
                nullptr);
      return 0;
    }
    Sleep(100);
  }
  return 1;
}
