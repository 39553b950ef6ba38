#include "long_text_view.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

LongTextView::LongTextView(QString text, int width, QWidget* parent)
    : QWidget(parent), text_(std::move(text)) {
  setAccessibleName(text_);
  LayOut(width);
  setFixedSize(width, std::max(1, static_cast<int>(lines_.size())) * line_height_);
}

QSize LongTextView::sizeHint() const { return size(); }

void LongTextView::LayOut(int width) {
  const QFontMetrics metrics(font());
  line_height_ = metrics.lineSpacing();
  // A window of text that surely fills more than one line; doubled whenever
  // a line takes all of it.
  const qsizetype initial_window =
      std::max<qsizetype>(32, 2 * width / std::max(1, metrics.averageCharWidth()));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

  qsizetype paragraph = 0;
  while (paragraph <= text_.size()) {
    qsizetype end = text_.indexOf(QLatin1Char('\n'), paragraph);
    if (end < 0) {
      end = text_.size();
    }
    qsizetype at = paragraph;
    if (at == end) {
      lines_.push_back({at, 0});
    }
    while (at < end) {
      qsizetype window = std::min(initial_window, end - at);
      for (;;) {
        QTextLayout layout(text_.mid(at, window), font());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width);
        const qsizetype taken = std::max(1, line.textLength());
        layout.endLayout();
        if (taken < window || at + window == end) {
          lines_.push_back({at, taken});
          at += taken;
          break;
        }
        window = std::min(window * 2, end - at);
      }
    }
    paragraph = end + 1;
  }
}

void LongTextView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QRect exposed = event->rect();
  const auto first = static_cast<std::size_t>(std::max(0, exposed.top() / line_height_));
  const auto last =
      std::min(lines_.size(), static_cast<std::size_t>(exposed.bottom() / line_height_ + 1));
  const int ascent = QFontMetrics(font()).ascent();
  for (std::size_t i = first; i < last; ++i) {
    const Line& line = lines_[i];
    painter.drawText(QPointF(0, static_cast<qreal>(i) * line_height_ + ascent),
                     text_.mid(line.start, line.length));
  }
}
