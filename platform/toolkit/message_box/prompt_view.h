// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace platform {

// Shows a message box's prompt, plain text of any length, wrapped to the
// view's width at word boundaries or, within a run too long for a line,
// anywhere; the text's own line breaks ('\n') stand. Each line is laid out
// and aligned by its own direction (its first strong character). Short and
// long prompts alike: a short one is shown whole at its natural size, a long
// one scrolls.
//
// Written by hand because the toolkit's text layout breaks a long unbroken
// run into lines in time quadratic in its length: one QTextLayout of a run
// of 10^5 characters took 0.67 s to break into 400-pixel lines, of 10^6
// characters 83 s. A selectable, word-wrapped QLabel grows about linearly
// (10^4 characters 44 ms, 10^5 0.31 s, 10^6 2.1 s, shown at 400 pixels, on a
// loaded machine), but lays all of it out before it shows. Here each line is
// broken by a layout of a short window of the text only, so the whole costs
// time linear in its length; and only the lines in view and just past them
// are laid out at once, the rest in idle time or when they are asked for.
//
// The scroll bar counts lines, not pixels, so that any number of lines is
// reachable; until the whole text is laid out its range is an estimate.
// The text can be selected with the mouse (press and drag, Shift+click
// extends); the view never takes the focus: the message box that holds it
// passes it the keys that select, copy and scroll.
class PromptView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit PromptView(QString text, QWidget* parent = nullptr);

  [[nodiscard]] const QString& Text() const noexcept { return text_; }
  [[nodiscard]] int LineHeight() const noexcept { return line_height_; }
  [[nodiscard]] bool IsLaidOut() const noexcept { return next_ > text_.size(); }

  // The height that shows the whole text at the view's present width, or
  // as many whole lines as fit in `max_height` where it needs more; turns
  // the scroll bar on in that case.
  // Lays out no more than the lines that fit in `max_height`, and one.
  int FitHeight(int max_height);
  // Whether the last FitHeight needed the scroll bar.
  [[nodiscard]] bool Scrolls() const { return verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn; }
  // The width of the widest line at the present width, rounded up: the
  // width at which the text breaks into the same lines. Lays out the whole
  // text.
  int WidestLine();

  // Lines as laid out at the present width; each of these lays out as much
  // of the text as it needs.
  qsizetype LineCount();                 // the whole text
  QString LineText(qsizetype line);      // without its line break
  qsizetype LineStart(qsizetype line);   // offset of its first character
  qsizetype LineLength(qsizetype line);  // characters, without the line break
  qsizetype LineAt(qsizetype offset);    // the line holding the character at `offset`

  [[nodiscard]] qsizetype FirstLineInView() const;
  [[nodiscard]] qsizetype LinesInView() const;
  void ScrollToLine(qsizetype line);  // as near the top as the range allows
  void ScrollToEnd();

  // The selection, as offsets into Text(); start <= end.
  [[nodiscard]] qsizetype SelectionStart() const noexcept { return std::min(anchor_, cursor_); }
  [[nodiscard]] qsizetype SelectionEnd() const noexcept { return std::max(anchor_, cursor_); }
  [[nodiscard]] qsizetype CursorPosition() const noexcept { return cursor_; }
  [[nodiscard]] QString SelectedText() const;
  void SetSelection(qsizetype anchor, qsizetype cursor);
  void SelectAll() { SetSelection(0, text_.size()); }

  // Geometry in the viewport's (Surface()'s) coordinates; lays out up to
  // the line asked.
  QWidget* Surface() { return viewport(); }
  QRect CharacterRect(qsizetype offset);
  qsizetype OffsetAt(QPoint point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Line {
    qsizetype start;
    qsizetype length;
  };

  // The end of the paragraph at next_ if it comes before `limit`, else limit.
  qsizetype ParagraphEndWithin(qsizetype limit);
  bool LayOutNextLine() noexcept;
  bool TryLayOutNextLine();
  void EnsureLines(qsizetype count);
  void EnsureOffset(qsizetype offset);
  void LayOutInIdleTime();
  void Relayout();
  void UpdateScrollRange();
  [[nodiscard]] int LayoutWidth() const;
  // A layout of one line as shown, aligned by its direction in the view's width.
  void ShapeLine(qsizetype line, QTextLayout& layout);

  QString text_;
  std::vector<Line> lines_;
  qreal widest_ = 0;              // of the lines laid out, without their trailing spaces
  qsizetype next_ = 0;            // where the next line to lay out starts
  qsizetype paragraph_end_ = -1;  // the '\n' (or the end) after next_; -1: not known yet
  qsizetype scanned_ = 0;         // no '\n' from next_ up to here
  int laid_out_width_ = -1;
  QFont laid_out_font_;
  int line_height_ = 1;
  qsizetype anchor_ = 0;
  qsizetype cursor_ = 0;
  QTimer idle_;
  QTextLayout shaped_;          // line shaped_line_ as shown, for CharacterRect
  qsizetype shaped_line_ = -1;  // -1: none
};

}  // namespace platform
