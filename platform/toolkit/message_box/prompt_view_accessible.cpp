// SPDX-License-Identifier: MIT
#include "platform/toolkit/message_box/prompt_view_accessible.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

#include "platform/toolkit/message_box/prompt_view.h"

namespace platform {
namespace {

using Span = std::pair<qsizetype, qsizetype>;

// Static text with a text interface, over a PromptView. Written against the
// view rather than left to the toolkit's default text boundaries, which run
// a boundary finder over the whole text at each call: walking a text word by
// word through them took 87 ms for 1,000 words, 1.4 s for 4,000 and 21 s for
// 16,000, quadratic in its length.
class TextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TextAccessible(PromptView* widget)
      : QAccessibleWidget(widget, QAccessible::StaticText) {}

  // The cast matters: the text interface is a second base with its own address inside the object,
  // and the caller turns the void* straight back into that type. Returning plain `this` would give
  // the wrong address.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) {
      return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  [[nodiscard]] QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Name) {
      return View()->Text();  // as a label's name is its text; shared, not copied
    }
    return QAccessibleWidget::text(type);
  }

  // Adds to the widget's own state that the text can be selected but not edited.
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.selectableText = true;
    state.multiLine = true;
    return state;
  }

  // Selection and caret.
  void selection(int index, int* start, int* end) const override {
    // The view has one selection, so only index 0 can name it. Any other index, or a selection
    // without length, reports 0 to 0.
    const bool any = index == 0 && View()->SelectionStart() < View()->SelectionEnd();
    *start = any ? static_cast<int>(View()->SelectionStart()) : 0;
    *end = any ? static_cast<int>(View()->SelectionEnd()) : 0;
  }
  [[nodiscard]] int selectionCount() const override {
    return View()->SelectionStart() < View()->SelectionEnd() ? 1 : 0;
  }
  // Replaces the present selection, as the view holds only one.
  void addSelection(int start, int end) override { View()->SetSelection(start, end); }
  void removeSelection(int index) override {
    if (index == 0) {
      // Collapses the selection onto the cursor, so the caret stays where it was.
      View()->SetSelection(View()->CursorPosition(), View()->CursorPosition());
    }
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) {
      View()->SetSelection(start, end);
    }
  }
  [[nodiscard]] int cursorPosition() const override {
    return static_cast<int>(View()->CursorPosition());
  }
  // Moving the caret also clears the selection, since both ends take the same offset.
  void setCursorPosition(int position) override { View()->SetSelection(position, position); }

  // Text.
  [[nodiscard]] QString text(int start, int end) const override {
    const QString& all = View()->Text();
    // A negative `end` means the end of the text, and `end` is never less than `start`. With 10
    // characters, (7, -1) gives 7 to 10, and (7, 3) gives an empty string at 7.
    start = std::clamp(start, 0, static_cast<int>(all.size()));
    end = std::clamp(end < 0 ? static_cast<int>(all.size()) : end, start,
                     static_cast<int>(all.size()));
    return all.mid(start, end - start);
  }
  [[nodiscard]] int characterCount() const override {
    return static_cast<int>(View()->Text().size());
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    return Give(SpanAt(Clamp(offset), type), start, end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    const Span at = SpanAt(Clamp(offset), type);
    // The segment before is the one holding the character just ahead of the current segment. For
    // words in "ab cd", offset 3 lies in 3 to 5, so the result is 2 to 3, the space, which is a
    // segment of its own. At the first segment the result is empty, at 0.
    return Give(at.first > 0 ? SpanAt(at.first - 1, type) : Span{0, 0}, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    const Span at = SpanAt(Clamp(offset), type);
    const qsizetype size = View()->Text().size();
    // Spans exclude their end, so the end of one is the start of the next. After the last one the
    // result is empty, at the text's size.
    return Give(at.second < size ? SpanAt(at.second, type) : Span{size, size}, start, end);
  }

  // Geometry, on the screen.
  // Only what the view shows is on the screen. A screen reader's review
  // (Orca's flat review) takes a line for shown when its rectangle meets the
  // window, not the view, and finds the first and last shown line by its
  // rectangle's height: a line scrolled out of view is reported past the
  // window's edge on its side, in order, so that it meets nothing in the
  // window (the OK button below the view among it), with a line's height
  // between, as Orca counts a rectangle's edges in.
  [[nodiscard]] QRect characterRect(int offset) const override {
    PromptView* view = View();
    QWidget* surface = view->Surface();
    QRect rect = view->CharacterRect(Clamp(offset));
    const QRect window = surface->window()->rect();
    const QPoint at = surface->mapTo(surface->window(), QPoint(0, 0));
    const int gap = view->LineHeight() + 1;
    if (rect.top() < 0) {
      rect.translate(0, -(at.y() - window.top()) - gap);
    } else if (rect.bottom() >= surface->height()) {
      rect.translate(0, window.bottom() + 1 - (at.y() + surface->height()) + gap);
    }
    return {surface->mapToGlobal(rect.topLeft()), rect.size()};
  }
  [[nodiscard]] int offsetAtPoint(const QPoint& point) const override {
    const QPoint in_view = View()->Surface()->mapFromGlobal(point);
    if (!View()->Surface()->rect().contains(in_view)) {
      return -1;  // not over the text shown
    }
    return static_cast<int>(View()->OffsetAt(in_view));
  }
  void scrollToSubstring(int start, int /*end*/) override {
    // Only the start is brought into view, so a long substring may run past the bottom.
    View()->ScrollToLine(View()->LineAt(Clamp(start)));
  }
  [[nodiscard]] QString attributes(int offset, int* start, int* end) const override {
    *start = 0;  // one run of default attributes
    *end = characterCount();
    (void)offset;
    return {};
  }

 private:
  // The factory makes this interface for a PromptView only.
  [[nodiscard]] PromptView* View() const {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast)
    return static_cast<PromptView*>(widget());
  }
  [[nodiscard]] qsizetype Clamp(int offset) const {
    // The size itself is allowed, as the caret can stand after the last character.
    return std::clamp<qsizetype>(offset, 0, View()->Text().size());
  }
  QString Give(Span span, int* start, int* end) const {
    *start = static_cast<int>(span.first);
    *end = static_cast<int>(span.second);
    return View()->Text().mid(span.first, span.second - span.first);
  }

  // The segment of the given kind that holds the character at `offset`.
  [[nodiscard]] Span SpanAt(qsizetype offset, QAccessible::TextBoundaryType type) const {
    const QString& all = View()->Text();
    const qsizetype size = all.size();
    switch (type) {
      case QAccessible::CharBoundary:
        // Graphemes rather than single code units, so a surrogate pair or a letter with combining
        // marks is one character to the reader.
        return Found(QTextBoundaryFinder::Grapheme, offset);
      case QAccessible::WordBoundary:
        return Found(QTextBoundaryFinder::Word, offset);
      case QAccessible::SentenceBoundary:
        return Found(QTextBoundaryFinder::Sentence, offset);
      case QAccessible::LineBoundary: {
        PromptView* view = View();
        // These are the lines as wrapped on screen, so the answer changes with the view's width,
        // and the view lays out its text as far as `offset` needs.
        const qsizetype line = view->LineAt(offset);
        const qsizetype start = view->LineStart(line);
        qsizetype end = start + view->LineLength(line);
        if (end < size && all.at(end) == QLatin1Char('\n')) {
          ++end;  // the line break is its line's
        }
        return {start, end};
      }
      case QAccessible::ParagraphBoundary: {
        const qsizetype start =
            offset == 0 ? 0 : all.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1;
        const qsizetype newline = all.indexOf(QLatin1Char('\n'), offset);
        return {start, newline < 0 ? size : newline + 1};
      }
      case QAccessible::NoBoundary:
        break;
    }
    return {0, size};
  }

  // Boundaries found in a window of the text around `offset`, widened until
  // the segment lies inside it, so that each look-up costs the length of the
  // segment, not of the text.
  [[nodiscard]] Span Found(QTextBoundaryFinder::BoundaryType kind, qsizetype offset) const {
    const QString& all = View()->Text();
    const qsizetype size = all.size();
    if (size == 0) {
      return {0, 0};
    }
    // At the text's end there is no character to hold, so the last one's segment is given.
    offset = std::min(offset, size - 1);
    // The reach grows from 256 to 1024, 4096 and so on. The loop ends at the latest when the
    // window spans the whole text, since both conditions below then hold.
    for (qsizetype reach = 256;; reach *= 4) {
      const qsizetype from = std::max<qsizetype>(0, offset - reach);
      const qsizetype to = std::min(size, offset + reach);
      const QStringView window = QStringView(all).mid(from, to - from);
      QTextBoundaryFinder finder(kind, window.data(), window.size());
      finder.setPosition(offset - from);
      const qsizetype start =
          finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
      // Back to the offset, because the search for the start may have moved the finder.
      finder.setPosition(offset - from);
      qsizetype end = finder.toNextBoundary();
      if (end < 0) {
        end = to - from;
      }
      // The finder reports a window's edges as boundaries even where a word runs on beyond them,
      // so an edge counts only if it is also the text's own. At offset 5000 of 10,000 the window
      // is 4744 to 5256; boundaries at 250 and 260 inside it give 4994 to 5004.
      if ((start > 0 || from == 0) && (end < to - from || to == size)) {
        return {from + start, from + end};
      }
    }
  }
};

// Returns null for other classes, which leaves them to the other factories. The new interface
// passes to QAccessible, which keeps and deletes it.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
  if (key == QLatin1String(PromptView::staticMetaObject.className())) {
    if (auto* view = qobject_cast<PromptView*>(object)) {
      return new TextAccessible(view);
    }
  }
  return nullptr;
}

}  // namespace

void InstallPromptViewAccessible() {
  // A static local's initializer runs once, so calling this function repeatedly installs the
  // factory a single time.
  static const bool kInstalled = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)kInstalled;
}

}  // namespace platform
