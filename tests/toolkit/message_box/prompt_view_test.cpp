// SPDX-License-Identifier: MIT
#include "platform/toolkit/message_box/prompt_view.h"

#include "tests/support/failing_allocator.h"
#include "tests/support/strict_warnings.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "platform/toolkit/message_box/prompt_view_accessible.h"

using platform::PromptView;

namespace {

constexpr int kWidth = 300;

// A view of `text`, `kWidth` wide and `lines` lines tall, shown.
std::unique_ptr<PromptView> Shown(const QString& text, int lines = 10) {
  auto view = std::make_unique<PromptView>(text);
  view->setFixedWidth(kWidth);
  view->setFixedHeight(lines * view->LineHeight());
  view->show();
  return view;
}

// Joins the view's lines back into a text, with the line breaks the text had.
QString Joined(PromptView& view) {
  QString joined;
  const QString& text = view.Text();
  for (qsizetype i = 0; i < view.LineCount(); ++i) {
    joined += view.LineText(i);
    if (joined.size() < text.size() && text.at(joined.size()) == QLatin1Char('\n')) {
      joined += QLatin1Char('\n');
    }
  }
  return joined;
}

// The columns that hold any dark pixel in the rows of one line.
std::pair<int, int> Ink(const QImage& image, int top, int height) {
  int left = image.width();
  int right = -1;
  for (int y = top; y < std::min(image.height(), top + height); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return {left, right};
}

}  // namespace

class PromptViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { platform::InstallPromptViewAccessible(); }  // as the box does
  void init() { petshop_testing::FailOnUnexpectedWarnings(); }

  void breaksIntoLinesThatFitAndLoseNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize");
    const QList<std::pair<const char*, QString>> texts = {
        {"empty", QString()},
        {"own line breaks", QStringLiteral("a\n\nb\n")},
        {"one long run", QString(20000, QLatin1Char('x'))},
        {"words", QStringLiteral("lorem ipsum dolor sit amet ").repeated(300)},
        {"runs and words", QStringLiteral("Pet Name: ") + QString(5000, QLatin1Char('n')) +
                               QStringLiteral("\n\nAnimal Type: a cat of some kind ").repeated(20)},
        {"beyond the basic plane", QString::fromUtf8("\U0001F408\u00e9").repeated(3000)},
    };
    for (const int size : {9, 20}) {
      for (const auto& [name, text] : texts) {
        QTest::addRow("%s, %d pt", name, size) << text << size;
      }
    }
  }
  void breaksIntoLinesThatFitAndLoseNothing() {
    QFETCH(QString, text);
    QFETCH(int, pointSize);
    auto view = Shown(text);
    QFont font = view->font();
    font.setPointSize(pointSize);
    view->setFont(font);
    const QFontMetrics metrics(font);
    QCOMPARE(view->LineHeight(), metrics.lineSpacing());
    for (qsizetype i = 0; i < view->LineCount(); ++i) {
      const QString line = view->LineText(i);
      // Blanks at the end of a wrapped line may hang past the edge.
      QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= kWidth, qPrintable(line.left(40)));
    }
    QCOMPARE(Joined(*view), text);
  }

  // Laid out at one font and then shown at another, as when the font of
  // message boxes is set: the lines follow the font the view has now.
  void laysOutAgainWhenTheFontOrWidthChanges() {
    const QString text = QStringLiteral("alpha beta gamma delta ").repeated(200);
    auto view = Shown(text);
    const qsizetype at_small = view->LineCount();
    QFont large = view->font();
    large.setPointSize(large.pointSize() * 2);
    view->setFont(large);
    QCOMPARE(view->LineHeight(), QFontMetrics(large).lineSpacing());
    QVERIFY2(view->LineCount() > at_small * 3 / 2, qPrintable(QString::number(view->LineCount())));
    const qsizetype at_large = view->LineCount();
    QFont spaced = large;  // wider, as tall
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    view->setFont(spaced);
    QCOMPARE(view->LineHeight(), QFontMetrics(large).lineSpacing());
    QVERIFY(view->LineCount() > at_large);
    for (qsizetype i = 0; i < view->LineCount(); ++i) {
      QVERIFY(QFontMetrics(spaced).horizontalAdvance(view->LineText(i).trimmed()) <= kWidth);
    }
    view->setFont(large);
    view->setFixedWidth(2 * kWidth);
    QVERIFY(view->LineCount() < at_large * 2 / 3);
    QCOMPARE(Joined(*view), text);
  }

  void wrapsAtWordsWhereTheyFit() {
    auto view = Shown(QStringLiteral("alpha beta gamma delta ").repeated(40));
    QVERIFY(view->LineCount() > 1);
    for (qsizetype i = 0; i + 1 < view->LineCount(); ++i) {
      QVERIFY2(view->LineText(i).endsWith(QLatin1Char(' ')), qPrintable(view->LineText(i)));
    }
  }

  // At the width of its widest line a text breaks into the same lines (the
  // message box shows a short prompt so), none of them wider than that.
  void theWidestLineGivesTheSameLines_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("words") << QStringLiteral("alpha beta gamma delta ").repeated(12);
    QTest::newRow("a run") << QString(90, QLatin1Char('n'));
    QTest::newRow("short lines") << QStringLiteral("Pet Name: Rex\n\nColor: Brown");
    QTest::newRow("right to left")
        << QString::fromUtf8("\u05d0\u05d1\u05d2 \u05d3\u05d4 ").repeated(20);
  }
  void theWidestLineGivesTheSameLines() {
    QFETCH(QString, text);
    auto view = Shown(text);
    QStringList lines;
    for (qsizetype i = 0; i < view->LineCount(); ++i) {
      lines << view->LineText(i);
    }
    const int widest = view->WidestLine();
    QVERIFY(widest > 0 && widest <= kWidth);
    view->setFixedWidth(widest);
    QStringList narrow;
    for (qsizetype i = 0; i < view->LineCount(); ++i) {
      narrow << view->LineText(i);
    }
    QCOMPARE(narrow, lines);
    QCOMPARE(view->WidestLine(), widest);
  }

  // Showing a long text lays out the lines in view and a little past them.
  void showsAMillionCharactersWithoutLayingThemAllOut() {
    auto view = Shown(QString(1000000, QLatin1Char('m')));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->repaint();
    QVERIFY(!view->IsLaidOut());
    QVERIFY(view->verticalScrollBar()->maximum() > 1000);  // estimated from the lines so far
    view->ScrollToEnd();
    QVERIFY(view->IsLaidOut());
    QCOMPARE(view->verticalScrollBar()->maximum(), view->LineCount() - view->LinesInView());
    QCOMPARE(Joined(*view), view->Text());
  }

  // Out of memory, the layout stops where it is, the lines so far stay
  // readable, and a later request goes on from there.
  void runningOutOfMemoryStopsTheLayoutAndLosesNothing() {
    auto view =
        Shown(QStringLiteral("A") + QString(2000000, QLatin1Char('\n')) + QStringLiteral("Z"));
    {
      const failing_allocator::Scope out_of_memory(1 << 20);
      view->ScrollToEnd();
      QVERIFY(!view->IsLaidOut());
    }
    QVERIFY(view->FirstLineInView() > 1000);  // as far as the lines laid out and the estimate
    QCOMPARE(view->LineText(0), QStringLiteral("A"));
    view->ScrollToEnd();
    QVERIFY(view->IsLaidOut());
    QCOMPARE(view->LineCount(), 2000001);
    QCOMPARE(view->LineText(2000000), QStringLiteral("Z"));
  }

  // Each line is laid out and aligned by its own direction: a wrapped
  // Hebrew name goes on at the right, its first line (which starts with
  // Latin text) at the left.
  void rightToLeftLinesAlignRight() {
    const QString name = QString::fromUtf8("שלום עולם ").repeated(30);
    auto view = Shown(QStringLiteral("Pet Name: ") + name + QStringLiteral("\n\nColor: red"));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QImage image = view->viewport()->grab().toImage();
    const int height = view->LineHeight();
    QVERIFY(view->LineCount() > 4);
    const auto first = Ink(image, 0, height);
    QVERIFY2(first.first < 5, qPrintable(QString::number(first.first)));
    for (qsizetype line = 1; line + 3 < view->LineCount(); ++line) {
      QVERIFY(view->LineText(line).isRightToLeft());
      const auto ink = Ink(image, static_cast<int>(line) * height, height);
      QVERIFY2(ink.second > kWidth - 6,
               qPrintable(QStringLiteral("line %1 ends at %2").arg(line).arg(ink.second)));
    }
    const auto last = Ink(image, static_cast<int>(view->LineCount() - 1) * height, height);
    QVERIFY2(last.first < 5 && last.second < kWidth / 2, qPrintable(QString::number(last.second)));
  }

  void selectsWithTheMouse() {
    auto view = Shown(QStringLiteral("first line\nsecond line"));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QWidget* port = view->viewport();
    const int y = view->LineHeight() / 2;
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(1, y));
    QTest::mouseMove(port, QPoint(kWidth - 1, view->LineHeight() + y));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(kWidth - 1, view->LineHeight() + y));
    QCOMPARE(view->SelectedText(), QStringLiteral("first line\nsecond line"));
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(1, view->LineHeight() + y));
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, QPoint(1, y));
    QCOMPARE(view->SelectedText(), QStringLiteral("first line\n"));
    QTest::mouseDClick(port, Qt::LeftButton, {}, view->CharacterRect(14).center());
    QCOMPARE(view->SelectedText(), QStringLiteral("second"));
    QCOMPARE(QApplication::focusWidget(), nullptr);  // the view takes no focus
  }

  // What assistive technology reads: the whole text, by character, word and
  // line as laid out, and the selection.
  void readsToAssistiveTechnology_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Lines of the text below: "alpha beta gamma " x n wrapped at 300 px,
    // then "last words".
    QTest::newRow("character") << 1 << int(QAccessible::CharBoundary) << "l"
                               << "a"
                               << "p";
    QTest::newRow("word") << 7 << int(QAccessible::WordBoundary) << "beta"
                          << " "
                          << " ";
    QTest::newRow("sentence") << 3 << int(QAccessible::SentenceBoundary) << "SENTENCE"
                              << ""
                              << "last words";
    QTest::newRow("paragraph") << 3 << int(QAccessible::ParagraphBoundary) << "SENTENCE"
                               << ""
                               << "last words";
  }
  void readsToAssistiveTechnology() {
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, at);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QString first = QStringLiteral("alpha beta gamma ").repeated(50) + QLatin1Char('\n');
    const QString text = first + QStringLiteral("last words");
    if (at == QLatin1String("SENTENCE")) {
      at = first;
    }
    auto view = Shown(text);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.get());
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), text);
    QAccessibleTextInterface* reading = accessible->textInterface();
    QVERIFY(reading != nullptr);
    QCOMPARE(reading->characterCount(), text.size());
    QCOMPARE(reading->text(0, reading->characterCount()), text);
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
    int start = -1;
    int end = -1;
    QCOMPARE(reading->textAtOffset(offset, type, &start, &end), at);
    QCOMPARE(text.mid(start, end - start), at);
    QCOMPARE(reading->textBeforeOffset(offset, type, &start, &end), before);
    QCOMPARE(reading->textAfterOffset(offset, type, &start, &end), after);
  }

  void readsLinesAsLaidOutAndTheSelection() {
    const QString text = QStringLiteral("alpha beta gamma ").repeated(50) + QStringLiteral("\nend");
    auto view = Shown(text);
    QAccessibleTextInterface* reading =
        QAccessible::queryAccessibleInterface(view.get())->textInterface();
    int start = -1;
    int end = -1;
    for (qsizetype line = 0; line < view->LineCount(); ++line) {
      const int offset = static_cast<int>(view->LineStart(line) + view->LineLength(line) / 2);
      const QString expected =
          view->LineText(line) + (line + 2 == view->LineCount() ? QStringLiteral("\n") : QString());
      QCOMPARE(reading->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), expected);
    }
    QCOMPARE(reading->textAfterOffset(0, QAccessible::LineBoundary, &start, &end),
             view->LineText(1));
    QCOMPARE(reading->selectionCount(), 0);
    view->SetSelection(6, 10);
    QCOMPARE(reading->selectionCount(), 1);
    reading->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(6, 10));
    reading->setSelection(0, 0, 5);
    QCOMPARE(view->SelectedText(), QStringLiteral("alpha"));
  }
};

QTEST_MAIN(PromptViewTest)
#include "prompt_view_test.moc"
