// SPDX-License-Identifier: MIT
#include "platform/toolkit/message_box/prompt_text.h"

#include <QStringView>

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] constexpr bool IsControl(char16_t c) {
  // Bitwise, without branches, so that the scan below vectorizes.
  return ((static_cast<unsigned>(c < 0x20) & static_cast<unsigned>(c != u'\n') &
           static_cast<unsigned>(c != u'\t')) |
          static_cast<unsigned>(c == 0x7f)) != 0;
}

// The first control character other than a line break or a tab at or after
// `from`, or the end. By hand because QString has no search for a set of
// characters: each block's lowest character (a vector minimum) says whether
// the block needs a closer look.
qsizetype FindControl(QStringView text, qsizetype from) {
  constexpr qsizetype kBlock = 64;
  const char16_t* data = text.utf16();
  const qsizetype size = text.size();
  const auto scan = [data](qsizetype at, qsizetype end) {
    for (; at < end; ++at) {
      if (IsControl(data[at])) {  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        return at;
      }
    }
    return end;
  };
  qsizetype at = from;
  for (; at + kBlock <= size; at += kBlock) {
    char16_t lowest = 0xffff;
    unsigned deletes = 0;
    for (qsizetype i = 0; i < kBlock; ++i) {
      const char16_t c = data[at + i];  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
      lowest = std::min(lowest, c);
      deletes |= static_cast<unsigned>(c == 0x7f);
    }
    if (lowest < 0x20 || deletes != 0) {
      const qsizetype found = scan(at, at + kBlock);
      if (found < at + kBlock) {
        return found;
      }
    }
  }
  return scan(at, size);
}

// CR LF become the toolkit's line break, in place: the characters between
// two control characters move at most once. Says whether other control
// characters than the line break and the tab remain. (QString::replace of
// the pair took 18 ms on a 10^7-character prompt; this and the search for
// other control characters, one pass, 2 ms.)
bool JoinCrLf(QString& text) {
  qsizetype read = FindControl(text, 0);
  if (read == text.size()) {
    return false;
  }
  bool others = false;
  QChar* data = text.data();
  const qsizetype size = text.size();
  qsizetype write = read;
  while (read < size) {
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    const bool pair =
        data[read] == QLatin1Char('\r') && read + 1 < size && data[read + 1] == QLatin1Char('\n');
    others = others || !pair;
    data[write++] = pair ? QChar(u'\n') : data[read];
    read += pair ? 2 : 1;
    const qsizetype next = FindControl(QStringView(data, size), read);
    std::memmove(data + write, data + read, static_cast<std::size_t>(next - read) * sizeof(QChar));
    // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    write += next - read;
    read = next;
  }
  text.truncate(write);
  return others;
}

// The prompt as shown and as read to assistive technology: other control
// characters than the line break and the tab become their visible pictures
// (U+2400...), character for character. A NUL would otherwise end the text
// for a screen reader (the accessibility bus cannot carry it) and be drawn
// as a box glyph.
QString Shown(const QString& text) {
  qsizetype at = FindControl(text, 0);
  QString shown = text;
  QChar* data = shown.data();
  // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  for (; at < shown.size(); at = FindControl(shown, at + 1)) {
    const char16_t code = data[at].unicode();
    data[at] = QChar(code == 0x7f ? char16_t{0x2421} : static_cast<char16_t>(0x2400 + code));
  }
  // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  return shown;
}

}  // namespace

PromptText PreparePrompt(std::string_view utf8) {
  QString kept = FromUtf8(utf8);
  const bool controls = JoinCrLf(kept);
  QString shown = controls ? Shown(kept) : kept;
  return {std::move(kept), std::move(shown)};
}

}  // namespace platform
