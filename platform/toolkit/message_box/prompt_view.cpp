// SPDX-License-Identifier: MIT
#include "platform/toolkit/message_box/prompt_view.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <new>
#include <utility>

namespace platform {
namespace {

// Idle-time layout works in slices this long, so that input stays prompt.
constexpr qint64 kIdleSliceMs = 8;

}  // namespace

// Nothing is laid out here: laid_out_width_ stays -1 until the first layout, and resizeEvent reads
// that as "no lines yet". The line height is set at once because LinesInView() divides by it. The
// idle timer fires once per start, after pending events, and LayOutInIdleTime restarts it while
// text remains.
PromptView::PromptView(QString text, QWidget* parent)
    : QAbstractScrollArea(parent), text_(std::move(text)) {
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  line_height_ = std::max(1, QFontMetrics(font()).lineSpacing());
  idle_.setSingleShot(true);
  idle_.setInterval(0);
  connect(&idle_, &QTimer::timeout, this, &PromptView::LayOutInIdleTime);
}

int PromptView::LayoutWidth() const { return std::max(1, viewport()->width()); }

// The search resumes at scanned_, so a long paragraph that wraps into many lines is searched once,
// not again for each line. A '\n' that is found stays cached in paragraph_end_ until the layout
// steps past it. In "ab\ncd" the first call finds 2; once next_ is 3, the search finds no break
// and settles on the text's end, 5.
qsizetype PromptView::ParagraphEndWithin(qsizetype limit) {
  if (paragraph_end_ < 0) {
    limit = std::min(limit, text_.size());
    const qsizetype from = std::max(scanned_, next_);
    if (from < limit) {
      const qsizetype found = QStringView(text_).sliced(from, limit - from).indexOf(u'\n');
      if (found >= 0) {
        paragraph_end_ = from + found;
      } else {
        scanned_ = limit;
      }
    }
    // With no '\n' left, the text's end closes the last paragraph. This also covers an empty
    // paragraph at the very end, where there is nothing to search.
    if (paragraph_end_ < 0 && limit == text_.size()) {
      paragraph_end_ = limit;
    }
  }
  return paragraph_end_ >= 0 ? std::min(paragraph_end_, limit) : limit;
}

// False means either that the text is used up or that memory ran out, so a caller that must tell
// them apart asks IsLaidOut().
bool PromptView::LayOutNextLine() noexcept {
  // Called from event handlers: running out of memory ends this run of the
  // layout where it is (a later one tries again) rather than throwing
  // through the event loop.
  try {
    return TryLayOutNextLine();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool PromptView::TryLayOutNextLine() {
  // At next_ == size one empty line is still due: an empty text gives the line {0, 0}, and "a\n"
  // gives {0, 1} and {2, 0}. Only size + 1 means done, which is what IsLaidOut() tests.
  if (next_ > text_.size()) {
    return false;
  }
  // The first layout fixes the width and font that Relayout() later compares with the current
  // ones.
  if (laid_out_width_ < 0) {
    laid_out_width_ = LayoutWidth();
    laid_out_font_ = font();
    line_height_ = std::max(1, QFontMetrics(font()).lineSpacing());
  }
  const qsizetype at = next_;
  qsizetype taken = 0;
  qreal natural = 0;
  const QFontMetrics metrics(font());
  // A window of text that surely fills more than one line; doubled whenever
  // a line takes all of it. The paragraph's end is looked for only as far
  // as the window reaches, so that a line costs its own length.
  qsizetype window =
      std::max<qsizetype>(32, 2 * laid_out_width_ / std::max(1, metrics.averageCharWidth()));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  for (;;) {
    const qsizetype end = ParagraphEndWithin(at + window);
    // paragraph_end_ is -1 while unknown, so this is true only when the window stops at a real
    // paragraph end and not merely at its own limit.
    const bool to_paragraph_end = end == paragraph_end_;
    window = end - at;
    if (window == 0) {
      break;
    }
    QTextLayout layout(text_.mid(at, window), font());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(laid_out_width_);
    // At least one character is taken even when none fits the width; otherwise next_ would stand
    // still and the callers' loops would not end.
    taken = std::max(1, line.textLength());
    natural = line.naturalTextWidth();
    layout.endLayout();
    // A line that stops short of the window was broken with the text after it in sight, so the
    // break holds. One that fills the window might have gone on, so the window doubles, for
    // example from 100 characters to 200, unless the paragraph ends there.
    if (taken < window || to_paragraph_end) {
      break;
    }
    window *= 2;
  }
  // next_ moves only after the line is stored. If an allocation throws before that, the next
  // attempt starts again at the same offset and no text is skipped.
  lines_.push_back({at, taken});
  widest_ = std::max(widest_, natural);
  next_ = at + taken;
  // The '\n' belongs to no line's length, so the next line starts one past it. At the text's end
  // the same step makes next_ size + 1, the mark for a finished layout.
  if (paragraph_end_ >= 0 && next_ >= paragraph_end_) {
    next_ = paragraph_end_ + 1;
    paragraph_end_ = -1;
  }
  return true;
}

// May stop short of `count` when the text ends first, so callers that index lines_ directly have
// to check its size.
void PromptView::EnsureLines(qsizetype count) {
  while (static_cast<qsizetype>(lines_.size()) < count && LayOutNextLine()) {
  }
}

// An offset is covered once next_ has passed it. For the offset text_.size() that means laying out
// the whole text.
void PromptView::EnsureOffset(qsizetype offset) {
  while (next_ <= offset && LayOutNextLine()) {
  }
}

void PromptView::LayOutInIdleTime() {
  QElapsedTimer slice;
  slice.start();
  bool more = true;
  while (more && slice.elapsed() < kIdleSliceMs) {
    // The clock is read once per 64 lines, so a slice can run over its limit by at most one such
    // batch.
    for (int i = 0; i < 64 && more; ++i) {
      more = LayOutNextLine();
    }
  }
  UpdateScrollRange();
  if (more) {
    idle_.start();
  }
}

// While text remains, the total is the known lines plus an estimate. With 100 lines covering 5,000
// of 10,000 characters, a line averages 50, so 5000 / 50 + 1 = 101 more are expected, 201 in
// total; with 20 in view the maximum is 181.
void PromptView::UpdateScrollRange() {
  auto total = static_cast<qsizetype>(lines_.size());
  if (!IsLaidOut()) {
    // The lines still to come, at the mean length of those laid out so far
    // (their line breaks counted in), or of a full line before there are any.
    const double per_line =
        lines_.empty()
            ? std::max(1.0, static_cast<double>(LayoutWidth()) /
                                std::max(1, QFontMetrics(font()).averageCharWidth()))
            : std::max(1.0, static_cast<double>(next_) / static_cast<double>(lines_.size()));
    total += static_cast<qsizetype>(static_cast<double>(text_.size() - next_) / per_line) + 1;
  }
  const qsizetype maximum = std::max<qsizetype>(0, total - LinesInView());
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<qsizetype>(maximum, INT_MAX)));
  verticalScrollBar()->setPageStep(static_cast<int>(std::max<qsizetype>(1, LinesInView())));
}

void PromptView::Relayout() {
  const int width = LayoutWidth();
  const int height = std::max(1, QFontMetrics(font()).lineSpacing());
  if (width == laid_out_width_ && font() == laid_out_font_) {
    return;
  }
  qsizetype top = 0;
  if (!lines_.empty()) {
    EnsureLines(FirstLineInView() + 1);
    top = lines_[std::min(static_cast<std::size_t>(FirstLineInView()), lines_.size() - 1)].start;
  }
  line_height_ = height;
  laid_out_font_ = font();
  lines_.clear();
  shaped_line_ = -1;
  widest_ = 0;
  next_ = 0;
  paragraph_end_ = -1;
  scanned_ = 0;
  laid_out_width_ = width;
  EnsureOffset(top);
  UpdateScrollRange();
  ScrollToLine(LineAt(top));
  viewport()->update();
}

int PromptView::FitHeight(int max_height) {
  // The viewport takes its place in the view on a resize event or a layout
  // request, and a view not yet shown gets no resize event: without this the
  // lines would be broken at the viewport's first, default width.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(this, &request);
  Relayout();
  const qsizetype fit = std::max(1, max_height / line_height_);
  EnsureLines(fit + 1);
  if (static_cast<qsizetype>(lines_.size()) <= fit && IsLaidOut()) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return static_cast<int>(lines_.size()) * line_height_;
  }
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return static_cast<int>(fit) * line_height_;  // whole lines, none cut by the edge
}

int PromptView::WidestLine() {
  // A count that cannot be reached, so the loop runs until the text is used up.
  EnsureLines(PTRDIFF_MAX);
  return qCeil(widest_);
}

qsizetype PromptView::LineCount() {
  EnsureLines(PTRDIFF_MAX);
  return static_cast<qsizetype>(lines_.size());
}

QString PromptView::LineText(qsizetype line) {
  return text_.mid(LineStart(line), LineLength(line));
}

// A line past the last one makes at() throw std::out_of_range, so callers keep below LineCount().
qsizetype PromptView::LineStart(qsizetype line) {
  EnsureLines(line + 1);
  return lines_.at(static_cast<std::size_t>(line)).start;
}

qsizetype PromptView::LineLength(qsizetype line) {
  EnsureLines(line + 1);
  return lines_.at(static_cast<std::size_t>(line)).length;
}

qsizetype PromptView::LineAt(qsizetype offset) {
  EnsureOffset(offset);
  const auto after =
      std::upper_bound(lines_.begin(), lines_.end(), offset,
                       [](qsizetype at, const Line& line) { return at < line.start; });
  return std::max<qsizetype>(0, (after - lines_.begin()) - 1);
}

qsizetype PromptView::FirstLineInView() const { return verticalScrollBar()->value(); }

// Counts whole lines, but at least 1, so that paging still moves in a very low viewport.
qsizetype PromptView::LinesInView() const {
  return std::max(1, viewport()->height() / line_height_);
}

void PromptView::ScrollToLine(qsizetype line) {
  // Past the estimate, the range grows to the lines now known.
  if (line > verticalScrollBar()->maximum()) {
    EnsureLines(line + LinesInView());
    UpdateScrollRange();
  }
  verticalScrollBar()->setValue(static_cast<int>(std::min<qsizetype>(line, INT_MAX)));
}

void PromptView::ScrollToEnd() {
  // Only a complete layout makes the maximum exact; with an estimate the view could stop before or
  // past the last line.
  EnsureLines(PTRDIFF_MAX);
  UpdateScrollRange();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QString PromptView::SelectedText() const {
  return text_.mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

// The anchor stays where the selection began and the cursor is the end that moves, so the cursor
// may be the smaller one; SelectionStart() and SelectionEnd() put them in order. Both are clamped
// to 0..size.
void PromptView::SetSelection(qsizetype anchor, qsizetype cursor) {
  anchor = std::clamp<qsizetype>(anchor, 0, text_.size());
  cursor = std::clamp<qsizetype>(cursor, 0, text_.size());
  // A drag sends many moves within one character; this keeps them from causing repaints and
  // accessibility events.
  if (anchor == anchor_ && cursor == cursor_) {
    return;
  }
  anchor_ = anchor;
  cursor_ = cursor;
  viewport()->update();
  if (QAccessible::isActive()) {
    QAccessibleTextSelectionEvent event(this, static_cast<int>(SelectionStart()),
                                        static_cast<int>(SelectionEnd()));
    event.setCursorPosition(static_cast<int>(cursor_));
    QAccessible::updateAccessibility(&event);
  }
}

// The line must be laid out already. It is shaped alone and without wrapping, since its break is
// decided, so lineAt(0) holds all of it. Painting and hit testing both go through here, which
// keeps the pointer's offsets in step with the drawn text.
void PromptView::ShapeLine(qsizetype line, QTextLayout& layout) {
  const Line& at = lines_.at(static_cast<std::size_t>(line));
  const QString text = text_.mid(at.start, at.length);
  const bool right_to_left = QStringView(text).isRightToLeft();
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
  option.setAlignment(right_to_left ? Qt::AlignRight : Qt::AlignLeft);
  layout.setText(text);
  layout.setFont(font());
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine shaped = layout.createLine();
  if (shaped.isValid()) {
    // Right alignment needs the full width; without it a right-to-left line would not reach the
    // right edge.
    shaped.setLineWidth(laid_out_width_);
    shaped.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
}

QRect PromptView::CharacterRect(qsizetype offset) {
  const qsizetype line = LineAt(offset);
  // A screen reader asks for the rectangles of a line's characters one by
  // one (the accessibility bridge unites them for a range): the line is
  // shaped once for all of them, not once for each.
  if (line != shaped_line_) {
    shaped_line_ = -1;
    ShapeLine(line, shaped_);
    shaped_line_ = line;
  }
  const QTextLine shaped = shaped_.lineAt(0);
  const int in_line = static_cast<int>(offset - lines_[static_cast<std::size_t>(line)].start);
  const qreal x = shaped.cursorToX(in_line);
  const qreal next = shaped.cursorToX(in_line + 1);
  const int y = static_cast<int>((line - FirstLineInView()) * line_height_);
  return {static_cast<int>(std::min(x, next)), y, std::max(1, static_cast<int>(std::abs(next - x))),
          line_height_};
}

qsizetype PromptView::OffsetAt(QPoint point) {
  // Above the viewport counts as the line before the first in view. It is a case of its own
  // because integer division rounds towards zero: -5 / 18 is 0, not -1.
  const qsizetype line =
      std::max<qsizetype>(0, FirstLineInView() + (point.y() < 0 ? -1 : point.y() / line_height_));
  EnsureLines(line + 1);
  if (line >= static_cast<qsizetype>(lines_.size())) {
    return text_.size();
  }
  QTextLayout layout;
  ShapeLine(line, layout);
  return lines_[static_cast<std::size_t>(line)].start + layout.lineAt(0).xToCursor(point.x());
}

void PromptView::paintEvent(QPaintEvent* event) {
  Relayout();
  QPainter painter(viewport());
  // The text in the colour that goes with the background it is drawn on:
  // the viewport's role (Base, or Window where the box gives it its own)
  // decides both, as QWidget::foregroundRole() pairs them.
  const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
  painter.setPen(viewport()->palette().color(group, viewport()->foregroundRole()));
  const QRect exposed = event->rect();
  const qsizetype top = FirstLineInView();
  const qsizetype first = top + std::max(0, exposed.top() / line_height_);
  const qsizetype last = top + exposed.bottom() / line_height_ + 1;
  EnsureLines(last + LinesInView());  // the lines in view and a page past them
  const qsizetype selection_start = SelectionStart();
  const qsizetype selection_end = SelectionEnd();
  QTextLayout layout;
  for (qsizetype i = first; i < std::min<qsizetype>(last, static_cast<qsizetype>(lines_.size()));
       ++i) {
    ShapeLine(i, layout);
    const Line& line = lines_[static_cast<std::size_t>(i)];
    QList<QTextLayout::FormatRange> selections;
    const qsizetype from = std::max(selection_start, line.start);
    const qsizetype to = std::min(selection_end, line.start + line.length);
    if (from < to) {
      QTextLayout::FormatRange range;
      range.start = static_cast<int>(from - line.start);
      range.length = static_cast<int>(to - from);
      range.format.setBackground(palette().brush(group, QPalette::Highlight));
      range.format.setForeground(palette().brush(group, QPalette::HighlightedText));
      selections.append(range);
    }
    layout.draw(&painter, QPointF(0, static_cast<qreal>((i - top) * line_height_)), selections);
  }
  if (!IsLaidOut() && !idle_.isActive()) {
    idle_.start();
  }
  UpdateScrollRange();
}

void PromptView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Before the first layout there are no lines to redo, and the first paint or query will use the
  // width of that moment.
  if (laid_out_width_ >= 0) {
    Relayout();
  }
  UpdateScrollRange();
}

void PromptView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    Relayout();
  }
}

void PromptView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const qsizetype at = OffsetAt(event->position().toPoint());
  // Shift keeps the old anchor and moves only the cursor; a plain click puts both at the same
  // offset, which clears the selection.
  SetSelection((event->modifiers() & Qt::ShiftModifier) != 0 ? anchor_ : at, at);
}

void PromptView::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) == 0) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  // Each move outside the viewport scrolls by one line. The offset is looked up after that,
  // because OffsetAt() counts from the first line in view.
  if (point.y() < 0) {
    ScrollToLine(std::max<qsizetype>(0, FirstLineInView() - 1));
  } else if (point.y() >= viewport()->height()) {
    ScrollToLine(FirstLineInView() + 1);
  }
  SetSelection(anchor_, OffsetAt(point));
}

void PromptView::mouseReleaseEvent(QMouseEvent* event) {
  // A left release has nothing to undo: mouseMoveEvent reads the held button from each event, so
  // there is no drag state to clear.
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
  }
}

void PromptView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    return;
  }
  // The word under the pointer, found in its line.
  const qsizetype at = OffsetAt(event->position().toPoint());
  const qsizetype line = LineAt(at);
  const QString text = LineText(line);
  const qsizetype start = LineStart(line);
  // Only the line's text is searched, so a word broken across lines is selected just as far as it
  // stands on this one. In "one two" starting at offset 10, a double click at 15 is position 5 in
  // the line; the boundaries around it are 4 and 7, and 14 to 17 is selected.
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
  words.setPosition(at - start);
  const qsizetype begin = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
  // The search backwards may have moved the finder, so it is put back before looking forwards.
  words.setPosition(at - start);
  const qsizetype end = words.toNextBoundary();
  SetSelection(start + std::max<qsizetype>(0, begin), start + (end < 0 ? text.size() : end));
}

void PromptView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  viewport()->update();
  // Other lines are shown: a screen reader that reviews the screen reads
  // them anew.
  if (QAccessible::isActive()) {
    QAccessibleEvent shown(this, QAccessible::VisibleDataChanged);
    QAccessible::updateAccessibility(&shown);
  }
}

}  // namespace platform
