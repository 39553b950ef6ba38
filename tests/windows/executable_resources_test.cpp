// SPDX-License-Identifier: MIT
// petshop.exe as Windows reads it: the version Explorer shows in the file's
// properties, read through the version API as Explorer reads it, and the
// application manifest, which the loader reads when the program starts.
//   executable_resources_test PETSHOP_EXE
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::wstring g_program;  // the path given on the command line

std::wstring Widen(std::string_view text) {
  std::wstring wide(text.size(), L'\0');
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       wide.data(), static_cast<int>(wide.size()));
  wide.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return wide;
}

// The file's version resource, as GetFileVersionInfo hands it out.
class VersionInfo {
 public:
  explicit VersionInfo(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size != 0) {
      data_.resize(size);
      if (GetFileVersionInfoW(file.c_str(), 0, size, data_.data()) == 0) {
        data_.clear();
      }
    }
  }

  [[nodiscard]] bool Empty() const { return data_.empty(); }

  [[nodiscard]] const VS_FIXEDFILEINFO* Fixed() const {
    return static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\"));
  }

  // The languages and code pages the file says its strings are in.
  [[nodiscard]] std::vector<std::array<WORD, 2>> Translations() const {
    std::vector<std::array<WORD, 2>> found;
    UINT length = 0;
    const void* value = Query(L"\\VarFileInfo\\Translation", &length);
    const auto* words = static_cast<const WORD*>(value);
    for (UINT i = 0; words != nullptr && i + 1 < length / sizeof(WORD); i += 2) {
      found.push_back({words[i], words[i + 1]});
    }
    return found;
  }

  // A string of the block of `translation`, as Explorer looks it up.
  [[nodiscard]] std::wstring String(std::array<WORD, 2> translation, const wchar_t* name) const {
    std::array<wchar_t, 64> block{};
    swprintf(block.data(), block.size(), L"\\StringFileInfo\\%04x%04x\\", translation[0],
             translation[1]);
    UINT length = 0;
    const auto* text =
        static_cast<const wchar_t*>(Query((std::wstring(block.data()) + name).c_str(), &length));
    return text != nullptr && length > 0 ? std::wstring(text, length - 1) : std::wstring();
  }

 private:
  const void* Query(const wchar_t* path, UINT* length = nullptr) const {
    if (data_.empty()) {
      return nullptr;
    }
    void* value = nullptr;
    UINT size = 0;
    // VerQueryValueW takes the block as non-const; it does not write to it.
    if (VerQueryValueW(const_cast<char*>(data_.data()), path, &value, &size) == 0) {
      return nullptr;
    }
    if (length != nullptr) {
      *length = size;
    }
    return value;
  }

  std::vector<char> data_;
};

// What the program prints on its standard output, given as a pipe.
std::string Output(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (CreatePipe(&read, &write, &inherit, 0) == 0) {
    return {};
  }
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command = L"\"" + g_program + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(g_program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(write);
  std::string output;
  if (started != 0) {
    std::array<char, 4096> buffer{};
    DWORD got = 0;
    while (ReadFile(read, buffer.data(), buffer.size(), &got, nullptr) != 0 && got > 0) {
      output.append(buffer.data(), got);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read);
  return output;
}

// The line `index` (from 0) of `text`, without its CR LF or LF.
std::string Line(const std::string& text, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index && start != std::string::npos; ++i) {
    start = text.find('\n', start);
    start = start == std::string::npos ? start : start + 1;
  }
  if (start == std::string::npos) {
    return {};
  }
  std::string line = text.substr(start, text.find('\n', start) - start);
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return line;
}

TEST(ExecutableResources, VersionAsExplorerShowsIt) {
  const VersionInfo info(g_program);
  ASSERT_FALSE(info.Empty()) << "petshop.exe has no version resource";
  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDU);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  // --version, printed into a pipe: "petshop 1.0.0", then the copyright line.
  const std::string version = Output(L"--version");
  const std::string first = Line(version, 0);
  ASSERT_EQ(first.rfind("petshop ", 0), 0U) << version;
  const std::string number = first.substr(8);
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  ASSERT_EQ(sscanf(number.c_str(), "%u.%u.%u", &major, &minor, &patch), 3) << number;
  EXPECT_EQ(fixed->dwFileVersionMS, (major << 16U) | minor);
  EXPECT_EQ(fixed->dwFileVersionLS, patch << 16U);
  EXPECT_EQ(fixed->dwProductVersionMS, (major << 16U) | minor);
  EXPECT_EQ(fixed->dwProductVersionLS, patch << 16U);

  // Explorer reads the strings of the block the file names as its language.
  const auto translations = info.Translations();
  ASSERT_EQ(translations.size(), 1U);
  const auto language = translations.front();
  EXPECT_EQ(info.String(language, L"FileVersion"), Widen(number));
  EXPECT_EQ(info.String(language, L"ProductVersion"), Widen(number));
  EXPECT_EQ(info.String(language, L"ProductName"), L"Pet Shop");
  EXPECT_EQ(info.String(language, L"FileDescription"), L"Pet Shop");
  EXPECT_EQ(info.String(language, L"OriginalFilename"), L"petshop.exe");
  EXPECT_EQ(info.String(language, L"LegalCopyright"), Widen(Line(version, 1)));
}

TEST(ExecutableResources, ManifestAsTheLoaderReadsIt) {
  HMODULE module = LoadLibraryExW(g_program.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  // The one manifest of a program, the loader's CREATEPROCESS_MANIFEST_RESOURCE_ID.
  HRSRC resource = FindResourceA(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
  ASSERT_NE(resource, nullptr) << "petshop.exe has no application manifest";
  HGLOBAL loaded = LoadResource(module, resource);
  ASSERT_NE(loaded, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                             SizeofResource(module, resource));
  FreeLibrary(module);
  struct Part {
    const char* what;
    const char* text;
  };
  for (const Part& part : {
           Part{"Windows 8.1 supported",
                "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>"},
           Part{"Windows 10 and 11 supported",
                "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"},
           Part{"per-monitor DPI awareness (8.1)", ">true/pm</dpiAware>"},
           Part{"per-monitor DPI awareness, version 2 first (10)",
                ">PerMonitorV2, PerMonitor</dpiAwareness>"},
           Part{"the user's own rights", "<requestedExecutionLevel level=\"asInvoker\""},
       }) {
    EXPECT_NE(manifest.find(part.text), std::string::npos) << part.what << ": " << part.text;
  }
  // A manifest the loader cannot read stops the program before it starts.
  EXPECT_EQ(Line(Output(L"--version"), 0).rfind("petshop ", 0), 0U);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fputs("usage: executable_resources_test PETSHOP_EXE\n", stderr);
    return 2;
  }
  g_program = Widen(argv[1]);
  return RUN_ALL_TESTS();
}
