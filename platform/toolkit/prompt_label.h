// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QString>

#include <vector>

// The label of a short message: plain text wrapped at words, selectable with
// the mouse, never taking the focus. It answers assistive technology as
// LongTextView does (the same accessible interface: the whole text, by
// character, word and line as laid out, and the selection), so that short
// and long messages read alike.
class PromptLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit PromptLabel(QString text, QWidget* parent = nullptr);

  [[nodiscard]] const QString& Text() const noexcept { return text_; }

  [[nodiscard]] qsizetype SelectionStart() const;
  [[nodiscard]] qsizetype SelectionEnd() const;
  [[nodiscard]] qsizetype CursorPosition() const { return SelectionEnd(); }
  void SetSelection(qsizetype anchor, qsizetype cursor);

  // Lines as this label lays the text out at its present width and font.
  qsizetype LineAt(qsizetype offset);
  qsizetype LineStart(qsizetype line);
  qsizetype LineLength(qsizetype line);

  // In this label's coordinates.
  QRect CharacterRect(qsizetype offset);
  qsizetype OffsetAt(QPoint point);
  void ScrollToLine(qsizetype /*line*/) {}  // all of it is in view
  QWidget* Surface() { return this; }

 private:
  struct Line {
    qsizetype start;
    qsizetype length;
  };
  void EnsureLines();

  QString text_;
  std::vector<Line> lines_;
  int laid_out_width_ = -1;
  QFont laid_out_font_;
};
