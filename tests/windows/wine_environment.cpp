// SPDX-License-Identifier: MIT
// Sets every variable PETSHOP_WINE_<NAME> of the environment back as <NAME>
// before main() makes the application. Wine hands a Windows program none of
// the host's QT_* variables, so cmake/wine-run passes them under that prefix.
// Linked into the Windows builds of the Qt tests; on Windows itself there are
// no such variables and this does nothing.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::wstring, std::wstring>> Prefixed(std::wstring_view prefix) {
  std::vector<std::pair<std::wstring, std::wstring>> found;
  wchar_t* const block = GetEnvironmentStringsW();
  if (block == nullptr) {
    return found;
  }
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view text(entry);
    const auto equals = text.find(L'=');
    if (text.starts_with(prefix) && equals != std::wstring_view::npos) {
      found.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return found;
}

// _wputenv_s, not SetEnvironmentVariableW: the C runtime keeps its own copy
// of the environment, which is what the toolkit reads.
const bool kRestored = [] {
  constexpr std::wstring_view kPrefix = L"PETSHOP_WINE_";
  for (const auto& [name, value] : Prefixed(kPrefix)) {
    _wputenv_s(name.substr(kPrefix.size()).c_str(), value.c_str());
    _wputenv_s(name.c_str(), L"");
  }
  return true;
}();

}  // namespace
