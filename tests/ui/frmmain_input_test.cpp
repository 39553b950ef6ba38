// SPDX-License-Identifier: MIT
// The window under input as a person at speed gives it: each key sent
// straight after the one before, with no wait for an animation or a timer;
// keys held down until they repeat; keys and clicks still queued behind the
// one that closes the window.

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "tests/support/message_box_watcher.h"
#include "tests/support/window_fixture.h"
#include "ui/frmmain.h"

namespace {

const QStringList kButtons = {"cmdAdd", "cmdDisplay", "cmdClear", "cmdExit"};
const QStringList kFields = {"txtPetName", "txtAnimalType", "txtBreed", "txtColor"};

}  // namespace

Q_DECLARE_METATYPE(Qt::Key)

class FrmMainInputTest : public WindowFixture {
  Q_OBJECT

  struct Clicks {
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    explicit Clicks(const FrmMainInputTest& test) {
      for (const QString& name : kButtons) {
        spies.push_back(std::make_unique<QSignalSpy>(
            test.Control<QPushButton>(name.toLatin1().constData()), &QPushButton::clicked));
      }
    }
    [[nodiscard]] QList<int> Counts() const {
      QList<int> counts;
      for (const auto& spy : spies) {
        counts << static_cast<int>(spy->count());
      }
      return counts;
    }
  };

 private Q_SLOTS:
  // Typing Rex, Tab, Dog, Alt+A and at once Tom: the pet is Rex / Dog, and
  // Tom is the start of the next one.
  void anAccessKeyClicksBeforeTheNextKeyIsRead() {
    Type(QStringLiteral("Rex"));
    Key(Qt::Key_Tab);
    Type(QStringLiteral("Dog"));
    Key(Qt::Key_A, Qt::AltModifier);
    Type(QStringLiteral("Tom"));
    QCOMPARE(StoredPets().size(), 1);
    QCOMPARE(StoredPets().front().name, QStringLiteral("Rex"));
    QCOMPARE(StoredPets().front().type, QStringLiteral("Dog"));
    QCOMPARE(FieldTexts(), QStringList({"Tom", "", "", ""}));

    Key(Qt::Key_C, Qt::AltModifier);
    Type(QStringLiteral("Max"));
    QCOMPARE(FieldTexts(), QStringList({"Max", "", "", ""}));
    QCOMPARE(StoredPets().size(), 1);
  }

  void everyAccessKeyClicksAtOnce_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QList<int>>("clicks");
    QTest::newRow("Alt+A") << Qt::Key_A << QList<int>{1, 0, 0, 0};
    QTest::newRow("Alt+D") << Qt::Key_D << QList<int>{0, 1, 0, 0};
    QTest::newRow("Alt+C") << Qt::Key_C << QList<int>{0, 0, 1, 0};
    QTest::newRow("Alt+X") << Qt::Key_X << QList<int>{0, 0, 0, 1};
  }
  void everyAccessKeyClicksAtOnce() {
    QFETCH(Qt::Key, key);
    QFETCH(QList<int>, clicks);
    const Clicks spies(*this);
    Key(key, Qt::AltModifier);
    QCOMPARE(spies.Counts(), clicks);  // no waiting: the click has happened
  }

  // The program empties the fields; that is no edit of the user's to undo.
  void nothingIsLeftToUndoAfterAnAddOrAClear_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("pets");
    QTest::newRow("Enter adds") << Qt::Key_Return << 1;
    QTest::newRow("Alt+A adds") << Qt::Key_A << 1;
    QTest::newRow("Alt+C clears") << Qt::Key_C << 0;
  }
  void nothingIsLeftToUndoAfterAnAddOrAClear() {
    QFETCH(Qt::Key, key);
    QFETCH(int, pets);
    FillFields({"Rex", "Dog", "Beagle", "Brown"});
    Key(key, key == Qt::Key_Return ? Qt::NoModifier : Qt::AltModifier);
    QCOMPARE(StoredPets().size(), pets);
    for (const QString& field : kFields) {
      auto* box = Control<QLineEdit>(field.toLatin1().constData());
      QVERIFY2(!box->isUndoAvailable(), qPrintable(field));
      box->setFocus();
      Key(Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(box->text(), QString());
    }
    // A second Enter records an empty pet, not the previous one again.
    Key(Qt::Key_Return);
    QCOMPARE(StoredPets().size(), pets + 1);
    QCOMPARE(StoredPets().back().name, QString());
  }

  void aHeldKeyClicksOnce_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("clicks");
    const auto none = Qt::KeyboardModifiers(Qt::NoModifier);
    const auto alt = Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("Enter in a text box")
        << "txtBreed" << Qt::Key_Return << none << "\r" << QList<int>{1, 0, 0, 0};
    QTest::newRow("Enter on Clear")
        << "cmdClear" << Qt::Key_Return << none << "\r" << QList<int>{0, 0, 1, 0};
    QTest::newRow("Space on Add") << "cmdAdd" << Qt::Key_Space << none << " "
                                  << QList<int>{1, 0, 0, 0};
    QTest::newRow("Alt+A") << "txtPetName" << Qt::Key_A << alt << "a" << QList<int>{1, 0, 0, 0};
    QTest::newRow("Alt+C") << "txtColor" << Qt::Key_C << alt << "c" << QList<int>{0, 0, 1, 0};
  }
  void aHeldKeyClicksOnce() {
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(QList<int>, clicks);
    Control(focus.toLatin1().constData())->setFocus();
    const Clicks spies(*this);
    Hold(key, modifiers, text, 20);
    QCOMPARE(spies.Counts(), clicks);
    QCOMPARE(StoredPets().size(), clicks.front());
  }

  // After Display was clicked with the mouse the focus is on Display; Enter
  // held down closes the boxes and must not start the display over.
  void aHeldEnterClosesTheBoxesAndDoesNotDisplayAgain() {
    for (const char* name : {"a", "b"}) {
      FillFields({name, "", "", ""});
      Key(Qt::Key_Return);
    }
    const Clicks spies(*this);
    int boxes = 0;
    // Enter is pressed in the first box and held: its repeats close the
    // second, then reach the window, whose focus is on Display.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* box = QApplication::activeModalWidget(); box != nullptr && box->isVisible()) {
        ++boxes;
        qt_handleKeyEvent(box->windowHandle(), QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                          QStringLiteral("\r"), boxes > 1);
        qt_handleKeyEvent(box->windowHandle(), QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                          QStringLiteral("\r"), true);
      }
    });
    poll.start();
    QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
    QCOMPARE(Window()->focusWidget()->objectName(), QStringLiteral("cmdDisplay"));
    // The key is still held: its repeats reach the window after the boxes.
    for (int i = 0; i < 10; ++i) {
      qt_handleKeyEvent(Handle(), QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                        QStringLiteral("\r"), true);
      qt_handleKeyEvent(Handle(), QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                        QStringLiteral("\r"), true);
    }
    poll.stop();
    QCOMPARE(spies.Counts(), QList<int>({0, 1, 0, 0}));
    QCOMPARE(boxes, 2);
    QCOMPARE(StoredPets().size(), 2);
  }

  // The caret of a box holding a very long text does not blink: each blink
  // would lay the whole text out again. Other boxes blink as the desktop says.
  void theCaretStaysStillInALongText() {
    auto* hints = QGuiApplication::styleHints();
    const int desktop = hints->cursorFlashTime();
    QVERIFY(desktop > 0);
    Control<QLineEdit>("txtPetName")->insert(QString(1000000, QLatin1Char('n')));  // a paste
    QCOMPARE(hints->cursorFlashTime(), 0);
    Key(Qt::Key_Tab);
    QCOMPARE(Focused(), QStringLiteral("txtAnimalType"));
    QCOMPARE(hints->cursorFlashTime(), desktop);
    Key(Qt::Key_N, Qt::AltModifier);
    QCOMPARE(hints->cursorFlashTime(), 0);
    Key(Qt::Key_Return);  // added: the box is empty again
    QCOMPARE(hints->cursorFlashTime(), desktop);
    ResetWindow();
    QCOMPARE(hints->cursorFlashTime(), desktop);
  }

  // Keys and clicks that were already on their way when the window closed
  // reach a window that is unloaded: none of them runs a handler.
  void inputQueuedBehindACloseRunsNoHandler_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("close");  // 0 Esc, 1 Alt+X, 2 title bar
    QTest::addColumn<int>("then");   // 0 Space, 1 Enter, 2 Alt+A, 3 Alt+D, 4 click Add, 5 posted
    const std::array closes = {"Esc", "Alt+X", "title bar"};
    const std::array thens = {"Space", "Enter",          "Alt+A",
                              "Alt+D", "a click on Add", "posted Space and click"};
    for (std::size_t close = 0; close < closes.size(); ++close) {
      for (std::size_t then = 0; then < thens.size(); ++then) {
        QTest::addRow("%s then %s", closes.at(close), thens.at(then))
            << (then == 0 ? QStringLiteral("cmdAdd") : QStringLiteral("cmdDisplay"))
            << static_cast<int>(close) << static_cast<int>(then);
      }
    }
  }
  void inputQueuedBehindACloseRunsNoHandler() {
    QFETCH(QString, focus);
    QFETCH(int, close);
    QFETCH(int, then);
    FillFields({"Rex", "", "", ""});
    Key(Qt::Key_Return);
    Control(focus.toLatin1().constData())->setFocus();
    MessageBoxWatcher boxes;
    auto* add = Control<QPushButton>("cmdAdd");
    const QPoint middle = add->rect().center();
    const bool ended = EndsProgram([&] {
      switch (close) {
        case 0:
          Key(Qt::Key_Escape);
          break;
        case 1:
          Key(Qt::Key_X, Qt::AltModifier);
          break;
        default: {
          QCloseEvent request;
          QApplication::sendEvent(Handle(), &request);
          break;
        }
      }
      switch (then) {
        case 0:
          Key(Qt::Key_Space);
          break;
        case 1:
          Key(Qt::Key_Return);
          break;
        case 2:
          Key(Qt::Key_A, Qt::AltModifier);
          break;
        case 3:
          Key(Qt::Key_D, Qt::AltModifier);
          break;
        case 4:
          QTest::mouseClick(add, Qt::LeftButton, {}, middle);
          break;
        default:
          QCoreApplication::postEvent(
              Handle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
          QCoreApplication::postEvent(
              Handle(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
          QCoreApplication::postEvent(
              add, new QMouseEvent(QEvent::MouseButtonPress, middle, add->mapToGlobal(middle),
                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
          QCoreApplication::postEvent(
              add, new QMouseEvent(QEvent::MouseButtonRelease, middle, add->mapToGlobal(middle),
                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
          break;
      }
      QCoreApplication::processEvents();
    });
    QCOMPARE(ended, close != 2);  // the title bar's close ends it once the loop is idle
    QVERIFY(Window()->Pets() == nullptr);
    QVERIFY(!Window()->isVisible());
    QVERIFY(boxes.Seen().isEmpty());
  }
};

QTEST_MAIN(FrmMainInputTest)
#include "frmmain_input_test.moc"
