// SPDX-License-Identifier: MIT
#include "platform/toolkit/prompt_label.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

#include "platform/toolkit/long_text_accessible.h"

// Shows a plain message and answers queries about its text by offset, line and position. The line
// table is built on demand: the line and geometry queries go through EnsureLines(), which wraps
// the text again only after the width or font has changed. Geometry then shapes just the one line
// concerned, with offsets counted from that line's start.
PromptLabel::PromptLabel(QString text, QWidget* parent) : QLabel(parent), text_(std::move(text)) {
  InstallLongTextAccessible();
  setTextFormat(Qt::PlainText);
  setText(text_);
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Must follow the interaction flags, because setting those makes the label focusable by click.
  setFocusPolicy(Qt::NoFocus);
}

qsizetype PromptLabel::SelectionStart() const {
  const int start = selectionStart();
  return start < 0 ? 0 : start;
}

qsizetype PromptLabel::SelectionEnd() const {
  const int start = selectionStart();
  return start < 0 ? 0 : start + selectedText().size();
}

// Clamps both ends to the text and drops the direction: anchor 7 and cursor 3 select 4 characters
// from 3.
void PromptLabel::SetSelection(qsizetype anchor, qsizetype cursor) {
  anchor = std::clamp<qsizetype>(anchor, 0, text_.size());
  cursor = std::clamp<qsizetype>(cursor, 0, text_.size());
  setSelection(static_cast<int>(std::min(anchor, cursor)),
               static_cast<int>(std::abs(cursor - anchor)));
}

void PromptLabel::EnsureLines() {
  const int width = std::max(1, contentsRect().width());
  // The text is not compared, as text_ keeps its value from construction.
  if (width == laid_out_width_ && font() == laid_out_font_ && !lines_.empty()) {
    return;
  }
  laid_out_width_ = width;
  laid_out_font_ = font();
  lines_.clear();
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  qsizetype paragraph = 0;
  // With <=, an empty text or one ending in a newline still gets its last, empty paragraph. For
  // "ab\ncd" the passes start at 0 and 3, and 6 ends the loop.
  while (paragraph <= text_.size()) {
    qsizetype end = text_.indexOf(QLatin1Char('\n'), paragraph);
    if (end < 0) {
      end = text_.size();
    }
    QTextLayout layout(text_.mid(paragraph, end - paragraph), font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      lines_.push_back({paragraph + line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (paragraph == end) {
      lines_.push_back({paragraph, 0});
    }
    paragraph = end + 1;
  }
}

qsizetype PromptLabel::LineAt(qsizetype offset) {
  EnsureLines();
  const auto after =
      std::upper_bound(lines_.begin(), lines_.end(), offset,
                       [](qsizetype at, const Line& line) { return at < line.start; });
  return std::max<qsizetype>(0, (after - lines_.begin()) - 1);
}

qsizetype PromptLabel::LineStart(qsizetype line) {
  EnsureLines();
  return lines_.at(static_cast<std::size_t>(line)).start;
}

qsizetype PromptLabel::LineLength(qsizetype line) {
  EnsureLines();
  return lines_.at(static_cast<std::size_t>(line)).length;
}

QRect PromptLabel::CharacterRect(qsizetype offset) {
  const qsizetype line = LineAt(offset);
  const Line& at = lines_.at(static_cast<std::size_t>(line));
  // No width is set, so the text stays on one line instead of wrapping again.
  QTextLayout layout(text_.mid(at.start, at.length), font());
  layout.beginLayout();
  QTextLine shaped = layout.createLine();
  layout.endLayout();
  const int height = QFontMetrics(font()).lineSpacing();
  if (!shaped.isValid()) {
    return {contentsRect().left(), static_cast<int>(line) * height, 1, height};
  }
  const auto in_line = static_cast<int>(offset - at.start);
  const qreal x = shaped.cursorToX(in_line);
  const qreal next = shaped.cursorToX(in_line + 1);
  // In right-to-left text the next edge lies to the left, hence the minimum and the absolute
  // difference.
  return {contentsRect().left() + static_cast<int>(std::min(x, next)),
          contentsRect().top() + static_cast<int>(line) * height,
          std::max(1, static_cast<int>(std::abs(next - x))), height};
}

qsizetype PromptLabel::OffsetAt(QPoint point) {
  EnsureLines();
  const int height = QFontMetrics(font()).lineSpacing();
  // Points above or below the text go to the first or last line.
  const auto line = std::clamp<qsizetype>((point.y() - contentsRect().top()) / height, 0,
                                          static_cast<qsizetype>(lines_.size()) - 1);
  const Line& at = lines_.at(static_cast<std::size_t>(line));
  QTextLayout layout(text_.mid(at.start, at.length), font());
  layout.beginLayout();
  QTextLine shaped = layout.createLine();
  layout.endLayout();
  return at.start + (shaped.isValid() ? shaped.xToCursor(point.x() - contentsRect().left()) : 0);
}
