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

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string_view>

#include "tests/support/message_box_watcher.h"
#include "tests/support/window_fixture.h"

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

  // One random event: what it was, and what the model says it does.
  struct Step {
    QString event;
    bool exits = false;
    bool displays = false;
  };
  // What the run met, for its closing line.
  struct Tally {
    int windows = 1;
    int boxes_seen = 0;
    int held = 0;
    int bursts = 0;
    int burst_keys = 0;
  };

  // A click on `button` by Space or Enter, in the model.
  void Click(Model& model, const QString& button, Step& step) {
    if (button == "cmdAdd") {
      Add(model);
    }
    if (button == "cmdClear") {
      Clear(model);
    }
    if (button == "cmdExit") {
      step.exits = true;
    }
    if (button == "cmdDisplay") {
      step.displays = true;
    }
  }

  void TypeCharacter(std::mt19937_64& random, Model& model, const QString& focus, qsizetype field,
                     Step& step) {
    const QString& ch = kCharacters[static_cast<qsizetype>(random() % kCharacters.size())];
    step.event = "type " + ch;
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
      Click(model, focus, step);
    }
  }

  void Tab(std::mt19937_64& random, Step& step) const {
    const bool back = random() % 2 == 0;
    step.event = back ? "Shift+Tab" : "Tab";
    Key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
  }

  void Enter(std::mt19937_64& random, Model& model, const QString& focus, qsizetype field,
             Tally& tally, Step& step) {
    // Now and then Enter is held down until it repeats: it still acts once.
    const int repeats = random() % 4 == 0 ? static_cast<int>(random() % 5) + 1 : 0;
    step.event = "Enter on " + focus + (repeats > 0 ? QStringLiteral(", held") : QString());
    Hold(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeats);
    tally.held += repeats > 0 ? 1 : 0;
    if (field >= 0) {  // in a text box, Enter adds the pet
      Add(model);
    } else {
      Click(model, focus, step);
    }
  }

  void LabelKey(std::mt19937_64& random, Step& step) {
    const auto which = static_cast<std::size_t>(random() % 4);
    constexpr std::array kKeys = {Qt::Key_N, Qt::Key_T, Qt::Key_B, Qt::Key_O};
    constexpr std::string_view kLetters = "NTBO";
    step.event = QStringLiteral("Alt+%1").arg(QChar(QLatin1Char(kLetters.at(which))));
    Key(kKeys.at(which), Qt::AltModifier);
    QCOMPARE(Focused(), kFields[static_cast<qsizetype>(which)]);
  }

  void ButtonKey(std::mt19937_64& random, Model& model, Step& step) {
    const auto which = static_cast<std::size_t>(random() % 4);
    constexpr std::array kNames = {"cmdAdd", "cmdDisplay", "cmdClear", "cmdExit"};
    constexpr std::array kKeys = {Qt::Key_A, Qt::Key_D, Qt::Key_C, Qt::Key_X};
    constexpr std::string_view kLetters = "ADCX";
    step.event = QStringLiteral("Alt+%1").arg(QChar(QLatin1Char(kLetters.at(which))));
    QSignalSpy clicked(Control<QPushButton>(kNames.at(which)), &QPushButton::clicked);
    if (which == 3) {
      QVERIFY(EndsProgram([&] { Key(kKeys.at(which), Qt::AltModifier); }));
      step.exits = true;
    } else {
      Key(kKeys.at(which), Qt::AltModifier);
      // At once, before the next key.
      QVERIFY2(clicked.count() == 1,
               qPrintable(QStringLiteral("%1 clicked %2 times, not once, by %3")
                              .arg(QLatin1String(kNames.at(which)))
                              .arg(clicked.count())
                              .arg(step.event)));
      Click(model, QString::fromLatin1(kNames.at(which)), step);
    }
  }

  // Sends one random event to the window and applies it to the model.
  void SendEvent(std::mt19937_64& random, Model& model, const QString& focus, qsizetype field,
                 Tally& tally, Step& step) {
    const auto roll = random() % 100;
    if (roll < 55) {  // a character
      TypeCharacter(random, model, focus, field, step);
    } else if (roll < 70) {
      Tab(random, step);
    } else if (roll < 80) {
      Enter(random, model, focus, field, tally, step);
    } else if (roll < 92) {  // a label's access key
      LabelKey(random, step);
    } else if (roll < 99) {  // a button's access key
      ButtonKey(random, model, step);
    } else {
      step.event = "Esc";
      Key(Qt::Key_Escape);
      step.exits = true;
    }
  }

  // After an exit: the window is unloaded, keys sent in the same burst do
  // nothing, and the next window starts.
  void AfterExit(std::mt19937_64& random, const MessageBoxWatcher& watcher, qsizetype boxes_before,
                 Model& model, const Step& step, Tally& tally) {
    QVERIFY2(Window()->Pets() == nullptr, qPrintable(step.event + ": not unloaded"));
    QVERIFY(!Window()->isVisible());
    // Keys sent in the same burst as the exit reach an unloaded window:
    // they do nothing.
    const auto burst = static_cast<int>(random() % 4);
    for (int i = 0; i < burst; ++i) {
      constexpr std::array kKeys = {Qt::Key_Space, Qt::Key_Return, Qt::Key_A, Qt::Key_D, Qt::Key_C};
      const Qt::Key key = kKeys.at(random() % kKeys.size());
      Key(key, key == Qt::Key_Space || key == Qt::Key_Return ? Qt::NoModifier : Qt::AltModifier);
    }
    tally.bursts += burst > 0 ? 1 : 0;
    tally.burst_keys += burst;
    QVERIFY2(Window()->Pets() == nullptr, qPrintable(step.event + ": keys after the exit"));
    QCOMPARE(watcher.Seen().size(), boxes_before + (step.displays ? model.pets.size() : 0));
    NewWindow();
    model = Model();
    ++tally.windows;
  }

  // After any other event: the window is active again, and a text box that
  // keyboard navigation moved the focus into has its text selected.
  void AfterStay(Model& model, const QString& focus, const Step& step, std::uint64_t n) {
    // After a message box, the window system hands the activation back to
    // the window (the offscreen platform has no window manager to do it).
    if (!Window()->isActiveWindow()) {
      Window()->activateWindow();
      QVERIFY2(QTest::qWaitForWindowActive(Window()),
               qPrintable(QStringLiteral("event %1 (%2): the window is not active again; "
                                         "modal %3, active %4")
                              .arg(n)
                              .arg(step.event)
                              .arg(QApplication::activeModalWidget() != nullptr)
                              .arg(QApplication::activeWindow() != nullptr
                                       ? QApplication::activeWindow()->objectName()
                                       : QStringLiteral("none"))));
    }
    // Focus that moved into a text box by keyboard navigation selects its text.
    const QString now = Focused();
    if (now != focus && kFields.contains(now)) {
      const QString& event = step.event;
      const bool navigated =
          event.startsWith("Tab") || event.startsWith("Shift+Tab") ||
          (event.startsWith("Alt+") && QStringLiteral("NTBO").contains(event.back()));
      model.selected =
          navigated && !model.fields[kFields.indexOf(now)].isEmpty() ? kFields.indexOf(now) : -1;
    } else if (now != focus) {
      model.selected = -1;
    }
  }

  // Whether the test has failed; if so, says which events led there.
  static bool Stopped(const QStringList& recent) {
    if (!QTest::currentTestFailed()) {
      return false;
    }
    qInfo("the last events:\n%s", qPrintable(recent.join(QLatin1Char('\n'))));
    return true;
  }

 private Q_SLOTS:
  void invariantsHoldAfterEveryKey() {
    const std::uint64_t seed = EnvNumber("PETSHOP_SEED", 20261218);
    const std::uint64_t events = EnvNumber("PETSHOP_MONKEY_EVENTS", 6000);
    qInfo("PETSHOP_SEED=%llu, %llu events", static_cast<unsigned long long>(seed),
          static_cast<unsigned long long>(events));
    std::mt19937_64 random(seed);
    Model model;
    Tally tally;
    QStringList recent;
    MessageBoxWatcher watcher;  // closes every box as it opens
    for (std::uint64_t n = 0; n < events; ++n) {
      const QString focus = Focused();
      const qsizetype field = kFields.indexOf(focus);
      const qsizetype boxes_before = watcher.Seen().size();
      Step step;
      SendEvent(random, model, focus, field, tally, step);
      if (QTest::currentTestFailed()) {
        return;
      }
      // Display showed each pet once, in order; nothing else opened a box.
      QCOMPARE(watcher.Texts().mid(boxes_before), step.displays ? Messages(model) : QStringList());
      tally.boxes_seen += static_cast<int>(watcher.Seen().size() - boxes_before);
      if (step.exits) {
        AfterExit(random, watcher, boxes_before, model, step, tally);
      } else {
        AfterStay(model, focus, step, n);
      }
      recent.append(QStringLiteral("%1: %2 -> focus %3").arg(n).arg(step.event, Focused()));
      if (recent.size() > 12) {
        recent.removeFirst();
      }
      if (Stopped(recent)) {
        return;
      }
      Check(model, QStringLiteral("event %1 (%2)").arg(n).arg(step.event));
      if (Stopped(recent)) {
        return;
      }
    }
    qInfo(
        "%llu key events over %d windows, %d message boxes closed, Enter held %d times, "
        "%d bursts of %d keys after an exit",
        static_cast<unsigned long long>(events), tally.windows, tally.boxes_seen, tally.held,
        tally.bursts, tally.burst_keys);
  }
};

QTEST_MAIN(KeyboardMonkeyTest)
#include "keyboard_monkey_test.moc"
