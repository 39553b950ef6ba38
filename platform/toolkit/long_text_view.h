#pragma once

#include <QString>
#include <QWidget>

#include <vector>

// Shows a plain text of any length, wrapped to a fixed width at word
// boundaries or, within a run too long for a line, anywhere; the text's own
// line breaks ('\n') stand. Meant to sit in a QScrollArea: it lays the text
// out once, and paints only the lines in view.
//
// Written by hand because the toolkit's text layout (QTextLayout, and with it
// QLabel and the text editors) takes time quadratic in the length of an
// unbroken run: a megabyte without a space takes minutes. Here each line is
// broken by a layout of a short window of the text only, so the whole costs
// time linear in its length.
class LongTextView final : public QWidget {
 public:
  LongTextView(QString text, int width, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] qsizetype LineCount() const noexcept {
    return static_cast<qsizetype>(lines_.size());
  }
  // The text of one line as shown, without its line break.
  [[nodiscard]] QString LineText(qsizetype line) const {
    const Line& at = lines_.at(static_cast<std::size_t>(line));
    return text_.mid(at.start, at.length);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Line {
    qsizetype start;
    qsizetype length;
  };
  void LayOut(int width);

  QString text_;
  std::vector<Line> lines_;
  int line_height_ = 0;
};
