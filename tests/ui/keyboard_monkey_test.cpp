// SPDX-License-Identifier: MIT
// Many thousands of seeded random key events on the real window, with the
// message boxes closed as they appear. After every event: the focus is on one
// of the eight controls that take it, the pets are exactly those the adds so
// far read from the fields, in order, and each field holds what was typed
// into it since the last clear. An exit ends one window, and keys sent in the
// same burst do nothing; the next window starts. Enter is sometimes held down
// until it repeats, and acts once.
// PETSHOP_SEED=<n> replays one seed; PETSHOP_MONKEY_EVENTS=<n> sets the count.

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <random>

#include "tests/ui/message_box_watcher.h"
#include "tests/ui/window_fixture.h"

namespace {

const QStringList kFocusable = {"txtPetName", "txtAnimalType", "txtBreed", "txtColor",
                                "cmdAdd",     "cmdDisplay",    "cmdClear", "cmdExit"};
const QStringList kFields = {"txtPetName", "txtAnimalType", "txtBreed", "txtColor"};
// Characters to type: letters, blanks, markup and access-key characters, and
// text beyond ASCII and beyond the basic plane.
const QStringList kCharacters = {"a", "Z",      "7",      " ",          "&", "<",
                                 ">", "\u00e9", "\u732b", "\U0001F408", "x", "_"};

std::uint64_t EnvNumber(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::strtoull(text, nullptr, 10) : otherwise;
}

}  // namespace

class KeyboardMonkeyTest : public WindowFixture {
  Q_OBJECT

  struct Model {
    QStringList fields{QString(), QString(), QString(), QString()};
    QList<QStringList> pets;
    // A text box entered by Tab, Shift+Tab or its label's key has its text
    // selected, as is usual on the desktop, so typing replaces it.
    qsizetype selected = -1;
  };

  void Add(Model& model) {
    model.pets.append(model.fields);
    Clear(model);
  }
  static void Clear(Model& model) { model.fields = {QString(), QString(), QString(), QString()}; }

  void Check(const Model& model, const QString& event) {
    const QString focus = Focused();
    QVERIFY2(kFocusable.contains(focus), qPrintable(event + ": focus on " + focus));
    QCOMPARE(FieldTexts(), model.fields);
    QList<QStringList> stored;
    for (const auto& pet : StoredPets()) {
      stored.append({pet.name, pet.type, pet.breed, pet.color});
    }
    QCOMPARE(stored, model.pets);
  }

  // The messages Display must show for the pets of the model, as the user
  // reads them.
  static QStringList Messages(const Model& model) {
    QStringList messages;
    for (const auto& pet : model.pets) {
      messages << "Pet Name: " + pet[0] + "\n\nAnimal Type: " + pet[1] + "\nBreed: " + pet[2] +
                      "\nColor: " + pet[3];
    }
    return messages;
  }

  void NewWindow() {
    ResetWindow();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);  // consume the end request
    QCoreApplication::exec();
    ResetWindow(std::make_unique<frmMain>());
    Window()->show();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
  }

 private Q_SLOTS:
  void invariantsHoldAfterEveryKey() {
    const std::uint64_t seed = EnvNumber("PETSHOP_SEED", 20261218);
    const std::uint64_t events = EnvNumber("PETSHOP_MONKEY_EVENTS", 6000);
    qInfo("PETSHOP_SEED=%llu, %llu events", static_cast<unsigned long long>(seed),
          static_cast<unsigned long long>(events));
    std::mt19937_64 random(seed);
    Model model;
    int windows = 1;
    int boxes_seen = 0;
    int held = 0;
    int bursts = 0;
    int burst_keys = 0;
    QStringList recent;
    MessageBoxWatcher watcher;  // closes every box as it opens
    for (std::uint64_t n = 0; n < events; ++n) {
      const QString focus = Focused();
      const qsizetype field = kFields.indexOf(focus);
      const auto roll = random() % 100;
      QString event;
      bool exits = false;
      bool displays = false;
      const qsizetype boxes_before = watcher.Seen().size();
      if (roll < 55) {  // a character
        const QString& ch = kCharacters[static_cast<qsizetype>(random() % kCharacters.size())];
        event = "type " + ch;
        // The space bar is a key of its own; the rest come as an input method
        // sends text that has no key.
        QTest::sendKeyEvent(QTest::Click, Handle(), ch == " " ? Qt::Key_Space : Qt::Key_unknown, ch,
                            Qt::NoModifier);
        if (field >= 0) {
          if (model.selected == field) {
            model.fields[field] = ch;
            model.selected = -1;
          } else {
            model.fields[field] += ch;
          }
        } else if (ch == " ") {  // Space clicks the focused button
          if (focus == "cmdAdd") {
            Add(model);
          }
          if (focus == "cmdClear") {
            Clear(model);
          }
          if (focus == "cmdExit") {
            exits = true;
          }
          if (focus == "cmdDisplay") {
            displays = true;
          }
        }
      } else if (roll < 70) {
        const bool back = random() % 2 == 0;
        event = back ? "Shift+Tab" : "Tab";
        Key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
      } else if (roll < 80) {
        // Now and then Enter is held down until it repeats: it still acts once.
        const int repeats = random() % 4 == 0 ? static_cast<int>(random() % 5) + 1 : 0;
        event = "Enter on " + focus + (repeats > 0 ? QStringLiteral(", held") : QString());
        Hold(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeats);
        held += repeats > 0 ? 1 : 0;
        if (field >= 0 || focus == "cmdAdd") {
          Add(model);
        }
        if (focus == "cmdClear") {
          Clear(model);
        }
        if (focus == "cmdExit") {
          exits = true;
        }
        if (focus == "cmdDisplay") {
          displays = true;
        }
      } else if (roll < 92) {  // a label's access key
        const int which = static_cast<int>(random() % 4);
        const Qt::Key keys[] = {Qt::Key_N, Qt::Key_T, Qt::Key_B, Qt::Key_O};
        event = QStringLiteral("Alt+%1").arg(QChar(QLatin1Char("NTBO"[which])));
        Key(keys[which], Qt::AltModifier);
        QCOMPARE(Focused(), kFields[which]);
      } else if (roll < 99) {  // a button's access key
        const int which = static_cast<int>(random() % 4);
        const char* names[] = {"cmdAdd", "cmdDisplay", "cmdClear", "cmdExit"};
        const Qt::Key keys[] = {Qt::Key_A, Qt::Key_D, Qt::Key_C, Qt::Key_X};
        event = QStringLiteral("Alt+%1").arg(QChar(QLatin1Char("ADCX"[which])));
        QSignalSpy clicked(Control<QPushButton>(names[which]), &QPushButton::clicked);
        if (which == 3) {
          QVERIFY(EndsProgram([&] { Key(keys[which], Qt::AltModifier); }));
          exits = true;
        } else {
          Key(keys[which], Qt::AltModifier);
          QCOMPARE(clicked.count(), 1);  // at once, before the next key
          if (which == 0) {
            Add(model);
          }
          if (which == 1) {
            displays = true;
          }
          if (which == 2) {
            Clear(model);
          }
        }
      } else {
        event = "Esc";
        Key(Qt::Key_Escape);
        exits = true;
      }
      // Display showed each pet once, in order; nothing else opened a box.
      QCOMPARE(watcher.Texts().mid(boxes_before), displays ? Messages(model) : QStringList());
      boxes_seen += static_cast<int>(watcher.Seen().size() - boxes_before);
      if (exits) {
        QVERIFY2(Window()->Pets() == nullptr, qPrintable(event + ": not unloaded"));
        QVERIFY(!Window()->isVisible());
        // Keys sent in the same burst as the exit reach an unloaded window:
        // they do nothing.
        const auto burst = static_cast<int>(random() % 4);
        for (int i = 0; i < burst; ++i) {
          const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_A, Qt::Key_D, Qt::Key_C};
          const Qt::Key key = keys[random() % 5];
          Key(key,
              key == Qt::Key_Space || key == Qt::Key_Return ? Qt::NoModifier : Qt::AltModifier);
        }
        bursts += burst > 0 ? 1 : 0;
        burst_keys += burst;
        QVERIFY2(Window()->Pets() == nullptr, qPrintable(event + ": keys after the exit"));
        QCOMPARE(watcher.Seen().size(), boxes_before + (displays ? model.pets.size() : 0));
        NewWindow();
        model = Model();
        ++windows;
      } else {
        // After a message box, the window system hands the activation back to
        // the window (the offscreen platform has no window manager to do it).
        if (!Window()->isActiveWindow()) {
          Window()->activateWindow();
          QVERIFY2(QTest::qWaitForWindowActive(Window()),
                   qPrintable(QStringLiteral("event %1 (%2): the window is not active again; "
                                             "modal %3, active %4")
                                  .arg(n)
                                  .arg(event)
                                  .arg(QApplication::activeModalWidget() != nullptr)
                                  .arg(QApplication::activeWindow() != nullptr
                                           ? QApplication::activeWindow()->objectName()
                                           : QStringLiteral("none"))));
        }
        // Focus that moved into a text box by keyboard navigation selects its text.
        const QString now = Focused();
        if (now != focus && kFields.contains(now)) {
          const bool navigated =
              event.startsWith("Tab") || event.startsWith("Shift+Tab") ||
              (event.startsWith("Alt+") && QStringLiteral("NTBO").contains(event.back()));
          model.selected = navigated && !model.fields[kFields.indexOf(now)].isEmpty()
                               ? kFields.indexOf(now)
                               : -1;
        } else if (now != focus) {
          model.selected = -1;
        }
      }
      recent.append(QStringLiteral("%1: %2 -> focus %3").arg(n).arg(event, Focused()));
      if (recent.size() > 12) {
        recent.removeFirst();
      }
      Check(model, QStringLiteral("event %1 (%2)").arg(n).arg(event));
      if (QTest::currentTestFailed()) {
        qInfo("the last events:\n%s", qPrintable(recent.join(QLatin1Char('\n'))));
        return;
      }
    }
    qInfo(
        "%llu key events over %d windows, %d message boxes closed, Enter held %d times, "
        "%d bursts of %d keys after an exit",
        static_cast<unsigned long long>(events), windows, boxes_seen, held, bursts, burst_keys);
  }
};

QTEST_MAIN(KeyboardMonkeyTest)
#include "keyboard_monkey_test.moc"
