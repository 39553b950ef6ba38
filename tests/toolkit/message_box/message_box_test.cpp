// SPDX-License-Identifier: MIT
#include "platform/toolkit/message_box/message_box.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <memory>
#include <string>

#include "platform/toolkit/message_box/message_box_dialog.h"
#include "platform/toolkit/message_box/prompt_view.h"
#include "tests/support/message_box_watcher.h"
#include "tests/support/strict_warnings.h"

Q_DECLARE_METATYPE(std::string)

namespace {

std::string PetMessage(const std::string& name) {
  return "Pet Name: " + name + "\r\n\r\nAnimal Type: Dog\r\nBreed: Beagle\r\nColor: Brown";
}

// "A", `count` line feeds, "Z". Built by appending: for "A" + std::string(...)
// MinGW's GCC 12 warns of an overlapping copy that cannot happen.
std::string LineFeedsBetweenAAndZ(std::size_t count) {
  std::string text = "A";
  text.append(count, '\n');
  text += 'Z';
  return text;
}

using platform::MessageBoxDialog;
using platform::PromptView;

// The widget that shows a box's text, found as a test finds a child.
PromptView* Content(MessageBoxDialog* box) {
  return box->findChild<PromptView*>(QStringLiteral("petshop_prompt"));
}

QRect InBox(MessageBoxDialog* box, QWidget* widget) {
  return {widget->mapTo(box, QPoint(0, 0)), widget->size()};
}

}  // namespace

class MessageBoxTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window_;

  // Shows `prompt` in a box over the window; `hook` acts in it as a user
  // would, then the box is closed by `how`.
  QList<SeenBox> Show(const std::string& prompt, const std::function<void(MessageBoxDialog*)>& hook,
                      MessageBoxWatcher::CloseBy how = MessageBoxWatcher::CloseBy::Enter,
                      const std::string& title = "Pet Information") {
    MessageBoxWatcher boxes(how);
    boxes.OnBox(hook);
    platform::MsgBox(window_.get(), prompt, platform::MsgBoxButtons::OkOnly, title);
    return boxes.Seen();
  }

 private Q_SLOTS:
  void init() {
    petshop_testing::FailOnUnexpectedWarnings();
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("Pet Shop"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanup() {
    window_.reset();
    QApplication::setPalette(QPalette());
    QApplication::setFont(QFont(), MessageBoxDialog::staticMetaObject.className());
  }

  void theTitleShowsWholeAndTheMessageStaysAsItIs() {
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const QList<SeenBox> seen = Show(PetMessage("Rex"), [&](MessageBoxDialog* box) {
      // The title with room for at least three title-bar buttons.
      QVERIFY2(box->width() >= title.horizontalAdvance(box->windowTitle()) + 3 * title.height(),
               qPrintable(QString::number(box->width())));
      PromptView* view = Content(box);
      QVERIFY(view != nullptr);
      const QSize natural =
          view->fontMetrics().boundingRect(QRect(0, 0, 1000, 1000), 0, view->Text()).size();
      QCOMPARE(view->size(), natural);  // not stretched or re-wrapped to the wider box
      QVERIFY(!view->verticalScrollBar()->isVisible());
    });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.front().title, QStringLiteral("Pet Information"));
  }

  // Every box fits on the screen with its OK button in it, and its whole
  // text can be reached: the end of the text is found at the end of the view.
  // The view scrolls exactly when its lines do not all fit in it.
  void everyBoxFitsWithItsWholeTextReachable_data() {
    QTest::addColumn<std::string>("prompt");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("short") << PetMessage("Rex") << false;
    QTest::newRow("a 120-character run, broken") << PetMessage(std::string(120, 'n')) << false;
    QTest::newRow("A, 900 line feeds, Z") << PetMessage(LineFeedsBetweenAAndZ(900)) << true;
    QTest::newRow("a million characters") << PetMessage(std::string(1000000, 'n')) << true;
    QTest::newRow("two million line feeds") << PetMessage(LineFeedsBetweenAAndZ(2000000)) << true;
  }
  void everyBoxFitsWithItsWholeTextReachable() {
    QFETCH(std::string, prompt);
    QFETCH(bool, scrolls);
    const QList<SeenBox> seen = Show(prompt, [&](MessageBoxDialog* box) {
      const QRect inside = box->rect();
      QAbstractButton* ok = box->OkButton();
      QVERIFY(ok->isVisible());
      QVERIFY(inside.contains(InBox(box, ok)));
      PromptView* view = Content(box);
      QVERIFY(view != nullptr);
      QVERIFY(inside.contains(InBox(box, view)));
      const bool scrolled = view->verticalScrollBar()->isVisible();
      QCOMPARE(scrolled, scrolls);
      QCOMPARE(scrolled, view->LineCount() > view->LinesInView());
      QTest::keyClick(box->windowHandle(), Qt::Key_End, Qt::ControlModifier);
      QString bottom;
      for (qsizetype i = 0;
           i < view->LinesInView() && view->FirstLineInView() + i < view->LineCount(); ++i) {
        bottom += view->LineText(view->FirstLineInView() + i) + QLatin1Char('\n');
      }
      QVERIFY2(bottom.endsWith(QStringLiteral("Color: Brown\n")), qPrintable(bottom.right(60)));
      QVERIFY(bottom.contains(QStringLiteral("Breed: Beagle")));
      QTest::keyClick(box->windowHandle(), Qt::Key_Home, Qt::ControlModifier);
      QVERIFY(view->LineText(0).startsWith(QStringLiteral("Pet Name: ")));
      QCOMPARE(view->FirstLineInView(), 0);
      if (view->verticalScrollBar()->maximum() == 0) {
        return;  // all in view
      }
      QTest::keyClick(box->windowHandle(), Qt::Key_PageDown);
      const qsizetype page =
          std::min<qsizetype>(view->LinesInView(), view->verticalScrollBar()->maximum());
      QCOMPARE(view->FirstLineInView(), page);
      QTest::keyClick(box->windowHandle(), Qt::Key_Up);
      QCOMPARE(view->FirstLineInView(), page - 1);
    });
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen.front().fits_on_screen);
    QCOMPARE(seen.front().buttons, 1);
  }

  // A long word or a long text is broken into lines; the view is as tall as
  // its laid-out lines when they fit on the screen (no empty band below
  // them, no scroll bar), and otherwise full of lines with the rest a scroll
  // away. The box itself ends just below its OK button.
  void theBoxIsAsTallAsItsText_data() {
    QTest::addColumn<std::string>("prompt");
    QTest::newRow("a 150-character word") << PetMessage(std::string(150, 'n'));
    QTest::newRow("a 300-character word") << PetMessage(std::string(300, 'n'));
    QTest::newRow("a 600-character word") << PetMessage(std::string(600, 'n'));
    QTest::newRow("2,000 characters of words") << PetMessage([] {
      std::string words;
      while (words.size() < 2000) {
        words += "woof ";
      }
      return words;
    }());
  }
  void theBoxIsAsTallAsItsText() {
    QFETCH(std::string, prompt);
    const QList<SeenBox> seen = Show(prompt, [&](MessageBoxDialog* box) {
      auto* view = Content(box);
      QVERIFY(view != nullptr);
      const qsizetype lines = view->LineCount();
      const int shown = view->viewport()->height();
      const QString sizes = QStringLiteral("view %1x%2 holds %3 lines of %4 px; box %5x%6")
                                .arg(view->width())
                                .arg(view->height())
                                .arg(lines)
                                .arg(view->LineHeight())
                                .arg(box->width())
                                .arg(box->height());
      QScrollBar* bar = view->verticalScrollBar();
      if (bar->maximum() == 0) {
        QVERIFY2(!bar->isVisible(), qPrintable(sizes));
        QVERIFY2(shown == lines * view->LineHeight(), qPrintable(sizes));
      } else {
        QVERIFY2(bar->isVisible(), qPrintable(sizes));
        QVERIFY2(lines * view->LineHeight() > shown, qPrintable(sizes));
        QVERIFY2(shown > box->screen()->availableGeometry().height() / 3, qPrintable(sizes));
        // Whole lines: none cut through by the view's bottom edge.
        QVERIFY2(shown % view->LineHeight() == 0, qPrintable(sizes));
      }
      const QRect ok = InBox(box, box->OkButton());
      const int below = box->height() - ok.bottom();
      QVERIFY2(below < 3 * ok.height(),
               qPrintable(sizes + QStringLiteral(", %1 px below OK").arg(below)));
    });
    QCOMPARE(seen.size(), 1);
  }

  // The keys that scroll the view, the keypad's among them, move it
  // from two pages down; the focus stays on OK (the button would move it on
  // Up and Down).
  void scrollKeysMoveTheViewAndLeaveTheFocusOnOk_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("pages");  // the move: pages and lines
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("toEnd");
    const Qt::KeyboardModifiers none;
    QTest::newRow("Up") << int(Qt::Key_Up) << none << 0 << -1 << false;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << 0 << 1 << false;
    QTest::newRow("keypad Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0
                               << -1 << false;
    QTest::newRow("keypad Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                 << 0 << 1 << false;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << -1 << 0 << false;
    QTest::newRow("keypad Page Down")
        << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1 << 0 << false;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << -2 << 0 << false;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0
                              << 0 << true;
    QTest::newRow("Shift+Down is no scroll key")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << 0 << false;
  }
  void scrollKeysMoveTheViewAndLeaveTheFocusOnOk() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, pages);
    QFETCH(int, lines);
    QFETCH(bool, toEnd);
    const QList<SeenBox> seen =
        Show(PetMessage(LineFeedsBetweenAAndZ(900)), [&](MessageBoxDialog* box) {
          auto* view = Content(box);
          QVERIFY(view != nullptr);
          QWidget* ok = box->OkButton();
          QTest::keyClick(box->windowHandle(), Qt::Key_PageDown);
          QTest::keyClick(box->windowHandle(), Qt::Key_PageDown);
          const qsizetype page = view->LinesInView();
          const qsizetype from = view->FirstLineInView();
          QCOMPARE(from, 2 * page);
          QTest::keyClick(box->windowHandle(), static_cast<Qt::Key>(key), modifiers);
          const qsizetype expected =
              toEnd ? view->verticalScrollBar()->maximum() : from + pages * page + lines;
          QCOMPARE(view->FirstLineInView(), expected);
          QCOMPARE(QApplication::focusWidget(), ok);
        });
    QCOMPARE(seen.size(), 1);
  }

  // Select with the mouse or Ctrl+A, copy with Ctrl+C, in short and long
  // boxes alike; the focus stays on OK, so Space still closes the box.
  void selectsAndCopiesWithTheFocusOnOk_data() {
    QTest::addColumn<std::string>("prompt");
    QTest::newRow("short") << PetMessage("Rex");
    QTest::newRow("long") << PetMessage(std::string(5000, 'n'));
  }
  void selectsAndCopiesWithTheFocusOnOk() {
    QFETCH(std::string, prompt);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QString dragged;
    const QList<SeenBox> seen = Show(
        prompt,
        [&](MessageBoxDialog* box) {
          QWidget* ok = box->OkButton();
          QCOMPARE(QApplication::focusWidget(), ok);
          QTest::keyClick(box->windowHandle(), Qt::Key_A, Qt::ControlModifier);
          QTest::keyClick(box->windowHandle(), Qt::Key_C, Qt::ControlModifier);
          QCOMPARE(clipboard->text(), box->Prompt());
          // A click in the selection ends it; then a drag across the first
          // characters of the first line.
          PromptView* view = Content(box);
          QWidget* surface = view->viewport();
          const int y = view->fontMetrics().height() / 2;
          const int x = view->fontMetrics().horizontalAdvance(QStringLiteral("Pet Name"));
          QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(x, y));
          QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(0, y));
          QTest::mouseMove(surface, QPoint(x, y));
          QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(x, y));
          QTest::keyClick(box->windowHandle(), Qt::Key_C, Qt::ControlModifier);
          dragged = clipboard->text();
          QCOMPARE(QApplication::focusWidget(), ok);
        },
        MessageBoxWatcher::CloseBy::Space);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(dragged, QStringLiteral("Pet Name"));
  }

  // A NUL and other control characters are read, as shown, by their
  // pictures; nothing after them is lost.
  void assistiveTechnologyReadsTheWholeMessageAsShown_data() {
    QTest::addColumn<std::string>("name");
    QTest::addColumn<QString>("shownName");
    QTest::newRow("short") << std::string("ab\0cd", 5) << QString::fromUtf8("ab\u2400cd");
    QTest::newRow("a lone CR, DEL")
        << std::string("ab\rcd\x7f") << QString::fromUtf8("ab\u240dcd\u2421");
    const std::string run(2000, 'x');
    QTest::newRow("long") << std::string("ab\0cd\x1b", 6) + run
                          << QString::fromUtf8("ab\u2400cd\u241b") + QString::fromStdString(run);
  }
  void assistiveTechnologyReadsTheWholeMessageAsShown() {
    QFETCH(std::string, name);
    QFETCH(QString, shownName);
    const QString expected = QStringLiteral("Pet Name: ") + shownName +
                             QStringLiteral("\n\nAnimal Type: Dog\nBreed: Beagle\nColor: Brown");
    const QList<SeenBox> seen = Show(PetMessage(name), [&](MessageBoxDialog* box) {
      // The box as the toolkit's own: an alert named by its title.
      QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
      QCOMPARE(alert->role(), QAccessible::AlertMessage);
      QCOMPARE(alert->text(QAccessible::Name), QStringLiteral("Pet Information"));
      QCOMPARE(alert->text(QAccessible::Value), expected);
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Content(box));
      QVERIFY(accessible != nullptr);
      QCOMPARE(accessible->role(), QAccessible::StaticText);
      QCOMPARE(accessible->text(QAccessible::Name), expected);
      // Short and long alike: the whole text, by word and line.
      QAccessibleTextInterface* text = accessible->textInterface();
      QVERIFY(text != nullptr);
      QCOMPARE(text->characterCount(), expected.size());
      QCOMPARE(text->text(0, text->characterCount()), expected);
      int start = 0;
      int end = 0;
      QCOMPARE(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end), "Pet");
      QCOMPARE(
          text->textAtOffset(text->characterCount() - 2, QAccessible::LineBoundary, &start, &end),
          "Color: Brown");
      QCOMPARE(text->textBeforeOffset(text->characterCount() - 2, QAccessible::LineBoundary, &start,
                                      &end),
               "Breed: Beagle\n");
    });
    QCOMPARE(seen.size(), 1);
  }

  // To a screen reader's review only the lines the view shows are on the
  // screen: a line scrolled out of view, above or below, lies outside the
  // box's window (not over OK below the view), a line's height clear of it
  // (Orca counts a rectangle's edges in), in order; a point outside the
  // view is over no character.
  void onlyTheLinesInViewAreOnTheScreen() {
    const QList<SeenBox> seen =
        Show(PetMessage(LineFeedsBetweenAAndZ(900)), [&](MessageBoxDialog* box) {
          PromptView* view = Content(box);
          QVERIFY(view != nullptr);
          QTest::keyClick(box->windowHandle(), Qt::Key_PageDown);
          QAccessibleTextInterface* text =
              QAccessible::queryAccessibleInterface(view)->textInterface();
          QVERIFY(text != nullptr);
          const QRect window(box->mapToGlobal(QPoint(0, 0)), box->size());
          const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
          const qsizetype first = view->FirstLineInView();
          const qsizetype last = first + view->LinesInView() - 1;
          const auto line_rect = [&](qsizetype line) {
            return text->characterRect(static_cast<int>(view->LineStart(line)));
          };
          const auto where = [](QRect rect) {
            return QStringLiteral("%1,%2 %3x%4")
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height());
          };
          for (const qsizetype line : {first, last}) {
            QVERIFY2(
                shown.contains(line_rect(line)),
                qPrintable(where(line_rect(line)) + QStringLiteral(" not in ") + where(shown)));
          }
          QVERIFY2(
              line_rect(last + 1).top() > window.bottom() + view->LineHeight(),
              qPrintable(where(line_rect(last + 1)) + QStringLiteral(", window ") + where(window)));
          QVERIFY(line_rect(last + 2).top() > line_rect(last + 1).top());
          QVERIFY2(line_rect(first - 1).bottom() < window.top() - view->LineHeight(),
                   qPrintable(where(line_rect(first - 1)) + QStringLiteral(", window ") +
                              where(window)));
          QVERIFY(line_rect(0).top() < line_rect(first - 1).top());
          const QPoint on_ok = box->OkButton()->mapToGlobal(box->OkButton()->rect().center());
          QCOMPARE(text->offsetAtPoint(on_ok), -1);
          QCOMPARE(text->offsetAtPoint(shown.topLeft() + QPoint(1, 1)),
                   static_cast<int>(view->LineStart(first)));
        });
    QCOMPARE(seen.size(), 1);
  }

  // The box keeps the prompt with CR LF as its line breaks (its text()), and
  // shows it with other control characters as their pictures.
  void crLfBecomeLineBreaksAndOtherControlsTheirPictures_data() {
    QTest::addColumn<std::string>("prompt");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << std::string("a\r\nb") << "a\nb"
                           << "a\nb";
    QTest::newRow("CR CR LF") << std::string("a\r\r\nb") << "a\r\nb"
                              << QString::fromUtf8("a\u240d\nb");
    QTest::newRow("CR at the end") << std::string("a\r") << "a\r" << QString::fromUtf8("a\u240d");
    QTest::newRow("only line breaks") << std::string("\r\n\r\n") << "\n\n"
                                      << "\n\n";
    QTest::newRow("LF and tab stay") << std::string("a\n\tb") << "a\n\tb"
                                     << "a\n\tb";
    const std::string run(3000, 'r');
    const QString kept = QStringLiteral("\n") + QString::fromStdString(run) + QStringLiteral("\n");
    QTest::newRow("long, CR LF at both ends") << "\r\n" + run + "\r\n" << kept << kept;
    QTest::newRow("long, NUL at the end")
        << run + std::string(1, '\0') << QString::fromStdString(run) + QChar(u'\0')
        << QString::fromStdString(run) + QChar(u'\u2400');
  }
  void crLfBecomeLineBreaksAndOtherControlsTheirPictures() {
    QFETCH(std::string, prompt);
    QFETCH(QString, kept);
    QFETCH(QString, shown);
    const QList<SeenBox> seen = Show(prompt, [&](MessageBoxDialog* box) {
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Content(box));
      QCOMPARE(accessible->text(QAccessible::Name), shown);
    });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.front().text, kept);
  }

  // A DEL is shown as its picture wherever it stands: the control-character
  // pass looks at the text in blocks of 64 from where it starts (the text's
  // start, or just past a control character), so the cases put it at the
  // edges of those blocks, inside them, and in the tail after the last one.
  void aDeleteAnywhereIsShownAsItsPicture_data() {
    QTest::addColumn<QString>("prefix");  // before the run of letters
    QTest::addColumn<int>("length");      // of the run
    QTest::addColumn<QList<int>>("at");   // DEL at these offsets into the run
    const QString none;
    QTest::newRow("first of the first block") << none << 200 << QList<int>{0};
    QTest::newRow("last of the first block") << none << 200 << QList<int>{63};
    QTest::newRow("first of the second block") << none << 200 << QList<int>{64};
    QTest::newRow("inside the second block") << none << 200 << QList<int>{100};
    QTest::newRow("last of the last whole block") << none << 200 << QList<int>{191};
    QTest::newRow("in the tail") << none << 200 << QList<int>{199};
    QTest::newRow("two in one block, one in the next") << none << 200 << QList<int>{70, 71, 130};
    QTest::newRow("a prompt of one block") << none << 64 << QList<int>{40};
    // Past a line break the blocks start after it, not at multiples of 64.
    QTest::newRow("after a CR LF, across a block edge")
        << QStringLiteral("\r\n") << 200 << QList<int>{63, 64, 65};
    QTest::newRow("after a NUL, inside a block")
        << QString::fromLatin1("a\0b", 3) << 200 << QList<int>{90};
    QTest::newRow("long, inside blocks and in the tail")
        << none << 3000 << QList<int>{1000, 1727, 2999};
    QTest::newRow("long, at block edges") << none << 3000 << QList<int>{1023, 1024, 2943};
  }
  void aDeleteAnywhereIsShownAsItsPicture() {
    QFETCH(QString, prefix);
    QFETCH(int, length);
    QFETCH(QList<int>, at);
    QString run(length, QLatin1Char('x'));
    QString shown_run = run;
    for (const int offset : at) {
      run[offset] = QChar(u'\x7f');
      shown_run[offset] = QChar(u'\u2421');
    }
    QString shown_prefix = prefix;
    shown_prefix.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QChar(u'\0'), QChar(u'\u2400'));
    const QList<SeenBox> seen = Show((prefix + run).toStdString(), [&](MessageBoxDialog* box) {
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Content(box));
      QVERIFY(accessible != nullptr);
      const QString name = accessible->text(QAccessible::Name);
      QVERIFY2(name == shown_prefix + shown_run,
               qPrintable(QStringLiteral("a DEL not shown at %1")
                              .arg(name.indexOf(QChar(u'\x7f')) - shown_prefix.size())));
    });
    QCOMPARE(seen.size(), 1);
  }

  // With a larger font set for message boxes, the view is laid out at
  // that font and the box still fits.
  void theLongViewFollowsTheBoxFont_data() {
    QTest::addColumn<int>("pointSize");
    QTest::newRow("9 pt") << 9;
    QTest::newRow("16 pt") << 16;
    QTest::newRow("20 pt") << 20;
    QTest::newRow("22 pt") << 22;
  }
  void theLongViewFollowsTheBoxFont() {
#if defined(_WIN32)
    QSKIP(
        "Under Wine the box's font is Wine's own substitute, whose widths this table does not "
        "know");
#endif
    QFETCH(int, pointSize);
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    QApplication::setFont(font, MessageBoxDialog::staticMetaObject.className());
    const QList<SeenBox> seen =
        Show(PetMessage(std::string(3000, 'w')), [&](MessageBoxDialog* box) {
          auto* view = Content(box);
          QVERIFY(view != nullptr);
          const QRect screen = box->screen()->availableGeometry();  // the box fits
          QVERIFY2(screen.contains(box->frameGeometry()),
                   qPrintable(QStringLiteral("box %1,%2 %3x%4 on %5x%6")
                                  .arg(box->frameGeometry().x())
                                  .arg(box->frameGeometry().y())
                                  .arg(box->frameGeometry().width())
                                  .arg(box->frameGeometry().height())
                                  .arg(screen.width())
                                  .arg(screen.height())));
          const QFontMetrics metrics(font);
          QCOMPARE(view->LineHeight(), metrics.lineSpacing());
          // Measured as the layout measures, in fractions of a pixel.
          const QFontMetricsF exact(font);
          const qreal line = exact.horizontalAdvance(view->LineText(1));
          const qreal longer = exact.horizontalAdvance(view->LineText(1) + QLatin1Char('w'));
          const QString widths = QStringLiteral("line 1 %1 px, one more w %2 px, viewport %3 px")
                                     .arg(line)
                                     .arg(longer)
                                     .arg(view->viewport()->width());
          QVERIFY2(line <= view->viewport()->width(), qPrintable(widths));
          QVERIFY2(longer > view->viewport()->width(), qPrintable(widths));
          // The view, with its scroll bar, spans the box as the OK row does:
          // no empty band at its right, however wide the title made the box.
          const QRect text = InBox(box, view);
          const QRect ok = InBox(box, box->OkButton());
          QVERIFY2(text.right() >= ok.right() - 1,
                   qPrintable(QStringLiteral("view ends at x=%1, OK at x=%2, box %3 wide")
                                  .arg(text.right())
                                  .arg(ok.right())
                                  .arg(box->width())));
          // A line holds as many characters as at 9 points, within a word,
          // where the screen leaves room for it.
          const int per_line = view->viewport()->width() / metrics.averageCharWidth();
          QVERIFY2(per_line >= 40 || text.width() > box->screen()->availableGeometry().width() / 2,
                   qPrintable(QStringLiteral("%1 characters a line").arg(per_line)));
          QCOMPARE(view->viewport()->height() % view->LineHeight(), 0);  // whole lines
        });
    QCOMPARE(seen.size(), 1);
  }

  // Under a palette whose window and text-box colours differ (dark window,
  // light boxes, and the inverse), the short and the long box alike draw
  // their text in the colour that goes with the background it is drawn on:
  // many of the view's pixels are that colour, none of a text colour that
  // would vanish into it.
  void theTextIsDrawnInTheColoursOfItsBackground_data() {
    QTest::addColumn<std::string>("prompt");
    QTest::addColumn<QPalette>("palette");
    const auto make = [](QColor window, QColor window_text, QColor base, QColor text) {
      QPalette palette = QApplication::palette();
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, window_text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Text, text);
      }
      return palette;
    };
    const QPalette dark_window = make(QColor(0x30, 0x30, 0x30), Qt::white, Qt::white, Qt::black);
    const QPalette light_window = make(Qt::white, Qt::black, QColor(0x30, 0x30, 0x30), Qt::white);
    const std::string long_name(3000, 'w');
    QTest::newRow("short, dark window, light boxes") << PetMessage("Rex") << dark_window;
    QTest::newRow("long, dark window, light boxes") << PetMessage(long_name) << dark_window;
    QTest::newRow("short, light window, dark boxes") << PetMessage("Rex") << light_window;
    QTest::newRow("long, light window, dark boxes") << PetMessage(long_name) << light_window;
  }
  void theTextIsDrawnInTheColoursOfItsBackground() {
#if defined(_WIN32)
    QSKIP(
        "Under Wine a dark window palette makes the toolkit warn that Wine lacks the dark border "
        "query");
#endif
    QFETCH(std::string, prompt);
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    const QList<SeenBox> seen = Show(prompt, [&](MessageBoxDialog* box) {
      PromptView* view = Content(box);
      QVERIFY(view != nullptr);
      QWidget* surface = view->viewport();
      const QColor background = palette.color(QPalette::Active, surface->backgroundRole());
      const QColor text = palette.color(QPalette::Active, surface->foregroundRole());
      const QImage image = surface->grab().toImage();
      const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               60;
      };
      int in_text_colour = 0;
      int on_background = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor pixel = image.pixelColor(x, y);
          in_text_colour += near(pixel, text) ? 1 : 0;
          on_background += near(pixel, background) ? 1 : 0;
        }
      }
      const QString counts =
          QStringLiteral(
              "%1 of %2 pixels in the text colour %3, %4 in the "
              "background %5 (role %6)")
              .arg(in_text_colour)
              .arg(image.width() * image.height())
              .arg(text.name(), QString::number(on_background), background.name(),
                   QString::number(surface->backgroundRole()));
      QVERIFY2(on_background > image.width() * image.height() / 2, qPrintable(counts));
      QVERIFY2(in_text_colour >= 40, qPrintable(counts));
    });
    QCOMPARE(seen.size(), 1);
  }

  // The text at the top left, indented as the toolkit's message box indents
  // it; OK below it, at the end of the row as the style places a dialog's
  // buttons (or in the middle, where the style centres a message box's).
  void okSitsBelowTheTextAtTheEndOfTheRow() {
    const QList<SeenBox> seen = Show(PetMessage("Rex"), [&](MessageBoxDialog* box) {
      const QRect text = InBox(box, Content(box));
      const QRect ok = InBox(box, box->OkButton());
      QVERIFY(ok.top() >= text.bottom());
      QVERIFY(text.left() > 15 && text.left() < 60);
      if (box->style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, box) != 0) {
        QVERIFY(std::abs(ok.center().x() - box->rect().center().x()) <= 1);
      } else {
        QVERIFY2(box->width() - ok.right() < 30, qPrintable(QString::number(ok.right())));
      }
    });
    QCOMPARE(seen.size(), 1);
  }
};

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
