// SPDX-License-Identifier: MIT
// The window's text boxes: pastes, their undo, and the memory they keep.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdint>

#include "pets/cpets.h"
#include "platform/toolkit/text_box/text_box.h"
#include "tests/support/text_arrival.h"
#include "tests/support/window_fixture.h"

#if !defined(_WIN32)
#include "bench/counting_allocator.h"
#endif

class TextBoxTest : public WindowFixture {
  Q_OBJECT

 private Q_SLOTS:
  // Ctrl+Z takes a paste back, short or long; the typing before it stays.
  void undoTakesBackAPaste_data() {
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("short") << qsizetype{12};
    QTest::newRow("at the toolkit's undo limit") << platform::TextBox::kUndoableLength;
    QTest::newRow("long") << platform::TextBox::kUndoableLength + 1;
  }
  void undoTakesBackAPaste() {
    QFETCH(qsizetype, length);
    auto* field = Control<QLineEdit>("txtPetName");
    field->setFocus();
    Type(QStringLiteral("Rexy"));
    Key(Qt::Key_Left);
    const QString pasted(length, QLatin1Char('p'));
    QGuiApplication::clipboard()->setText(pasted);
    Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("Rex") + pasted + QStringLiteral("y"));
    QCOMPARE(field->cursorPosition(), 3 + length);
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("Rexy"));
    // A paste over a selection puts the selection back.
    field->selectAll();
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(field->text(), pasted);
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("Rexy"));
  }

  // A text dropped or committed by an input method goes in at its place,
  // long or short, and Ctrl+Z takes it back.
  void aDropOrACommitGoesInAndIsUndone_data() {
    QTest::addColumn<bool>("drop");
    QTest::addColumn<qsizetype>("length");
    for (const bool drop : {true, false}) {
      const char* way = drop ? "drop" : "commit";
      QTest::addRow("%s, short", way) << drop << qsizetype{12};
      QTest::addRow("%s, long", way) << drop << platform::TextBox::kUndoableLength + 1;
    }
  }
  void aDropOrACommitGoesInAndIsUndone() {
    QFETCH(bool, drop);
    QFETCH(qsizetype, length);
    auto* field = Control<QLineEdit>("txtPetName");
    field->setFocus();
    const QString given(length, QLatin1Char('d'));
    if (drop) {
      field->setText(QStringLiteral("Rexy"));  // dropped on its middle, past the text's end
      QVERIFY(Drop(field, given));
      QCOMPARE(field->text(), QStringLiteral("Rexy") + given);
    } else {
      Type(QStringLiteral("Rexy"));
      Key(Qt::Key_Left);
      Commit(field, given);
      QCOMPARE(field->text(), QStringLiteral("Rex") + given + QStringLiteral("y"));
      QCOMPARE(field->cursorPosition(), 3 + length);
    }
    QVERIFY(!field->grab().isNull());
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("Rexy"));
  }

  // What Add empties is never brought back by undo, a long paste included.
  void undoAfterAddBringsNothingBack() {
    auto* field = Control<QLineEdit>("txtPetName");
    field->setFocus();
    QGuiApplication::clipboard()->setText(
        QString(platform::TextBox::kUndoableLength * 2, QLatin1Char('p')));
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Return);
    QCOMPARE(Window()->Pets()->Count(), 1);
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), QString());
  }

#if !defined(_WIN32)
  // Not on Windows: the allocation counter replaces operator new in the test
  // program only, and each DLL there allocates from its own C++ runtime, so
  // the text box's own memory (inside the toolkit's DLL) is never counted.

  // A long text taken away or typed over as a user does it: done in one
  // step that Ctrl+Z takes back, and without an undo history of it that
  // stays after the add (the toolkit's own box keeps 16 bytes a character).
  void aLongRemovalKeepsNoHistory_data() {
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QString>("left");
    const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
    const auto plain = [](Qt::Key key) { return QKeyCombination(key); };
    QTest::newRow("Ctrl+A, Delete") << QList{ctrl(Qt::Key_A), plain(Qt::Key_Delete)} << "";
    QTest::newRow("Ctrl+A, Backspace") << QList{ctrl(Qt::Key_A), plain(Qt::Key_Backspace)} << "";
    QTest::newRow("Ctrl+A, Ctrl+X") << QList{ctrl(Qt::Key_A), ctrl(Qt::Key_X)} << "";
    QTest::newRow("Ctrl+A, x") << QList{ctrl(Qt::Key_A), plain(Qt::Key_X)} << "x";
    QTest::newRow("Shift+Home, Delete")
        << QList{QKeyCombination(Qt::ShiftModifier, Qt::Key_Home), plain(Qt::Key_Delete)} << "";
    QTest::newRow("Ctrl+Backspace") << QList{ctrl(Qt::Key_Backspace)} << "";
    QTest::newRow("Home, Ctrl+Delete") << QList{plain(Qt::Key_Home), ctrl(Qt::Key_Delete)} << "";
  }
  void aLongRemovalKeepsNoHistory() {
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, left);
    constexpr qsizetype kLength = 4 * platform::TextBox::kUndoableLength;
    const QString name(kLength, QLatin1Char('n'));
    auto* field = Control<QLineEdit>("txtPetName");
    field->setFocus();
    QGuiApplication::clipboard()->setText(name);
    Key(Qt::Key_V, Qt::ControlModifier);
    std::int64_t held = 0;
    {
      const counting_allocator::Counting counting;
      for (const QKeyCombination key : keys) {
        if (key.key() == Qt::Key_X && key.keyboardModifiers() == Qt::NoModifier) {
          Type(QStringLiteral("x"));
        } else {
          Key(key.key(), key.keyboardModifiers());
        }
      }
      QCOMPARE(field->text(), left);
      Key(Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(field->text(), name);
      Key(Qt::Key_Return);
      held = counting.LiveBytes();
    }
    QCOMPARE(Window()->Pets()->Item(" 1")->PetName().size(), std::size_t(kLength));
    QVERIFY2(held < 2 * kLength, qPrintable(QString::number(held)));
  }

  // After a long name is pasted and added, the program holds about what the
  // pet holds: the text box keeps no history of the paste, whichever way it
  // came (a drop and an input method's commit among them).
  void aPastedAndAddedNameLeavesOnlyThePet_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Ctrl+V") << 0;
    QTest::newRow("Shift+Insert") << 1;
    QTest::newRow("the context menu's Paste") << 2;
    QTest::newRow("a drop from another program") << 3;
    QTest::newRow("an input method's commit") << 4;
  }
  void aPastedAndAddedNameLeavesOnlyThePet() {
    QFETCH(int, way);
    constexpr qsizetype kLength = 10'000'000;
    QGuiApplication::clipboard()->setText(QString(kLength, QLatin1Char('n')));
    Control<QLineEdit>("txtPetName")->setFocus();
    std::int64_t held = 0;
    {
      const counting_allocator::Counting counting;
      switch (way) {
        case 0:
          Key(Qt::Key_V, Qt::ControlModifier);
          break;
        case 1:
          Key(Qt::Key_Insert, Qt::ShiftModifier);
          break;
        default: {
          auto* field = Control<QLineEdit>("txtPetName");
          // The offscreen platform says so when the menu pops up.
          QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
          QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
          QTest::mouseClick(Handle(), Qt::RightButton, {},
                            field->mapTo(Window(), field->rect().center()));
          QWidget* menu = QApplication::activePopupWidget();
          QVERIFY(menu != nullptr);
          QVERIFY(QTest::qWaitForWindowExposed(menu));
          QTest::keyClick(menu->windowHandle(), Qt::Key_P);  // &Paste
          QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
          break;
        }
        case 3:
          QVERIFY(Drop(Control<QLineEdit>("txtPetName"), QString(kLength, QLatin1Char('n'))));
          break;
        case 4:
          Commit(Control<QLineEdit>("txtPetName"), QString(kLength, QLatin1Char('n')));
          break;
      }
      QCOMPARE(Control<QLineEdit>("txtPetName")->text().size(), kLength);
      Key(Qt::Key_Return);
      held = counting.LiveBytes();
    }
    QCOMPARE(Window()->Pets()->Item(" 1")->PetName().size(), std::size_t(kLength));
    qInfo("bytes held after the paste and the add: %lld, the name %lld",
          static_cast<long long>(held), static_cast<long long>(kLength));
    QVERIFY2(held < 2 * kLength, qPrintable(QString::number(held)));
  }
#endif

  // --- A long text, then a short edit in it ---------------------------------
  // The box's own handling of long edits hands the short ones after it back
  // to the toolkit: its undo step of a long paste ends at the next edit, and a
  // short stretch that a key selects inside a long text is removed as the
  // toolkit's own box removes it.

  // A long paste and then one typed character: Ctrl+Z takes back the
  // character, not the paste, and a second Ctrl+Z has nothing more to take.
  void undoAfterALongPasteTakesBackTheTyping() {
    const QString pasted(70'000, QLatin1Char('p'));
    static_assert(70'000 > platform::TextBox::kUndoableLength);
    auto* field = Control<QLineEdit>("txtPetName");
    field->setFocus();
    QGuiApplication::clipboard()->setText(pasted);
    Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text().size(), pasted.size());
    Type(QStringLiteral("x"));
    QCOMPARE(field->text().size(), pasted.size() + 1);
    QVERIFY(field->text().endsWith(QStringLiteral("px")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text().size(), pasted.size());
    QVERIFY(field->text() == pasted);
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text().size(), pasted.size());
  }

  // The word deletions in a long text where the word is short: the word
  // goes, the long rest stays, and the cursor stands where the word was.
  void aShortWordGoesFromALongText_data() {
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<bool>("at_start");
    QTest::newRow("Ctrl+Backspace at the end")
        << QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace) << false;
    QTest::newRow("Ctrl+Delete at the start")
        << QKeyCombination(Qt::ControlModifier, Qt::Key_Delete) << true;
  }
  void aShortWordGoesFromALongText() {
    QFETCH(QKeyCombination, key);
    QFETCH(bool, at_start);
    const QString word = QStringLiteral("Rex");
    const QString rest(2 * platform::TextBox::kUndoableLength, QLatin1Char('n'));
    const QString text = at_start ? word + QLatin1Char(' ') + rest : rest + QLatin1Char(' ') + word;
    const QString left = at_start ? rest : rest + QLatin1Char(' ');
    auto* field = Control<QLineEdit>("txtPetName");
    field->setFocus();
    QGuiApplication::clipboard()->setText(text);
    Key(Qt::Key_V, Qt::ControlModifier);
    if (at_start) {
      Key(Qt::Key_Home);
    }
    Key(key.key(), key.keyboardModifiers());
    QVERIFY2(field->text().size() == left.size(),
             qPrintable(QStringLiteral("%1 characters left of %2, %3 expected")
                            .arg(field->text().size())
                            .arg(text.size())
                            .arg(left.size())));
    QVERIFY(field->text() == left);
    QVERIFY(!field->hasSelectedText());
    QCOMPARE(field->cursorPosition(), at_start ? 0 : left.size());
    // The next character typed goes where the word was.
    Type(QStringLiteral("T"));
    QVERIFY(field->text() == (at_start ? QStringLiteral("T") + rest : left + QStringLiteral("T")));
  }
};

QTEST_MAIN(TextBoxTest)
#include "text_box_test.moc"
