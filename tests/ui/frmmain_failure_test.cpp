// SPDX-License-Identifier: MIT
// Failures inside the window's handlers, met through a real fault: memory
// running out while a large text is copied. Each is reported by the default
// error handling, and what the user recorded survives it.

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "pets/cpets.h"
#include "platform/toolkit/errors/error_guard.h"
#include "platform/toolkit/startup/startup.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/message_box_watcher.h"
#include "tests/support/text_arrival.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr qsizetype kLargeText = 1 << 20;  // a million characters

constexpr std::size_t kFailFrom = 1 << 19;  // bytes; far above any other request
const QString kOutOfMemory = QStringLiteral("Run-time error:\n\nOut of memory.");
const QString kReportStart = QStringLiteral("Run-time error:\n\n");
// Used by the cases that Windows does not build (see below).
[[maybe_unused]] constexpr std::array kFields = {"txtPetName", "txtAnimalType", "txtBreed",
                                                 "txtColor"};

// Takes what is written to stderr while it lives: the lines of the error
// report where no box can be shown, each as a box would show it.
class CapturedStderr {
 public:
  CapturedStderr() : saved_(dup(STDERR_FILENO)), file_(std::tmpfile()) {
    std::fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;
  CapturedStderr(CapturedStderr&&) = delete;
  CapturedStderr& operator=(CapturedStderr&&) = delete;
  ~CapturedStderr() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  [[nodiscard]] QStringList Lines() const {
    std::fflush(stderr);
    std::rewind(file_);
    QStringList lines;
    std::array<char, 4096> line{};
    const QString prefix = QStringLiteral("Run-time error: ");
    while (std::fgets(line.data(), static_cast<int>(line.size()), file_) != nullptr) {
      const QString text = QString::fromUtf8(line.data()).trimmed();
      if (text.startsWith(prefix)) {
        lines << kReportStart + text.mid(prefix.size());
      }
    }
    return lines;
  }

 private:
  int saved_;
  std::FILE* file_;
};

// Fails the toolkit's handling of a focus change, as memory running out
// inside it would: the first focus-in event that the watched object gets.
struct FailingFocus : QObject {
  bool failed = false;
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && !failed) {
      failed = true;
      throw std::bad_alloc();
    }
    return false;
  }
};

// Makes the n-th allocation fail, counted from the dispatch of the next
// press of `key` (after the toolkit's look for a shortcut, whose failures it cannot
// report: they come before any event).
class FailOnKey : public QObject {
 public:
  FailOnKey(Qt::Key key, std::size_t n) : key_(key), n_(n) { qApp->installEventFilter(this); }
  FailOnKey(const FailOnKey&) = delete;
  FailOnKey& operator=(const FailOnKey&) = delete;
  FailOnKey(FailOnKey&&) = delete;
  FailOnKey& operator=(FailOnKey&&) = delete;
  ~FailOnKey() override { failing_allocator::Heal(); }
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && dynamic_cast<QKeyEvent&>(*event).key() == key_) {
      qApp->removeEventFilter(this);
      failing_allocator::FailNth(n_);
    }
    return false;
  }

 private:
  Qt::Key key_;
  std::size_t n_;
};

// Makes the n-th allocation of the toolkit's look for a shortcut fail (the
// ShortcutOverride event it sends before a press of `key`), and no later one.
class FailOnShortcutLookUp : public QObject {
 public:
  FailOnShortcutLookUp(Qt::Key key, std::size_t n) : key_(key), n_(n) {
    qApp->installEventFilter(this);
  }
  FailOnShortcutLookUp(const FailOnShortcutLookUp&) = delete;
  FailOnShortcutLookUp& operator=(const FailOnShortcutLookUp&) = delete;
  FailOnShortcutLookUp(FailOnShortcutLookUp&&) = delete;
  FailOnShortcutLookUp& operator=(FailOnShortcutLookUp&&) = delete;
  ~FailOnShortcutLookUp() override {
    qApp->removeEventFilter(this);
    failing_allocator::Heal();
  }
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride &&
        dynamic_cast<QKeyEvent&>(*event).key() == key_ && !armed_) {
      armed_ = true;
      failing_allocator::FailNth(n_);
    } else if (event->type() == QEvent::KeyPress) {
      failing_allocator::Heal();
    }
    return false;
  }

 private:
  Qt::Key key_;
  std::size_t n_;
  bool armed_ = false;
};

// The text of a key whose shortcut look-up fails: the toolkit's frames that
// the failure passes over hold a reference to it (see lsan_unwound.supp,
// which names this function).
[[gnu::noinline, maybe_unused]] QString KeyTextForTheFailingLookUp(const char* text) {
  return QString::fromLatin1(text);
}

// The failed paste leaves a reference to this text in the toolkit's frames
// (see lsan_unwound.supp, which names this function).
[[gnu::noinline, maybe_unused]] QString ClipboardTextForTheFailingPaste() {
  return {kLargeText, QLatin1Char('p')};
}

}  // namespace

class FrmMainFailureTest : public WindowFixture {
  Q_OBJECT

  void AddPasted(const QString& name) {
    auto* field = Control<QLineEdit>("txtPetName");
    field->setFocus();
    field->insert(name);  // as a paste would
    Key(Qt::Key_Return);
  }

 private Q_SLOTS:
#if !defined(_WIN32)
  // Not on Windows: there each DLL takes memory from the C++ runtime it links
  // to, so the allocations made inside the toolkit's DLLs never reach this
  // program's replacement operator new, and the failures these cases need
  // cannot be met there.
  void aFailedAddKeepsTheFieldsAndUsesUpItsCode() {
    AddPasted(QStringLiteral("first"));
    FillFields(
        {QString(), QStringLiteral("Dog"), QStringLiteral("Beagle"), QStringLiteral("Brown")});
    Control<QLineEdit>("txtPetName")->insert(QString(kLargeText, QLatin1Char('n')));
    const QStringList typed = FieldTexts();
    MessageBoxWatcher boxes;
    {
      failing_allocator::Scope out_of_memory(kFailFrom);
      Key(Qt::Key_Return);
    }
    QCOMPARE(boxes.Seen().size(), 1);
    QCOMPARE(boxes.Seen().front().title, QStringLiteral("Pet Shop"));
    QCOMPARE(boxes.Seen().front().text, kOutOfMemory);
    QCOMPARE(FieldTexts(), typed);  // nothing the user typed is lost
    QCOMPARE(Window()->Pets()->Count(), 1);
    // The code drawn by the failed add is not given back.
    Key(Qt::Key_Return);
    QCOMPARE(Window()->Pets()->Count(), 2);
    QCOMPARE(Window()->Pets()->Item(" 3")->Breed(), std::string("Beagle"));
    QCOMPARE(Window()->Pets()->Item(" 3")->PetName().size(), std::size_t(kLargeText));
    QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
  }
#endif

  void aFailedDisplayStopsThereAndKeepsEveryPet() {
    AddPasted(QStringLiteral("one"));
    AddPasted(QString(kLargeText, QLatin1Char('t')));
    AddPasted(QStringLiteral("three"));
    {
      MessageBoxWatcher boxes;
      failing_allocator::Scope out_of_memory(kFailFrom);
      QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
      QCOMPARE(boxes.Texts(),
               QStringList({QStringLiteral("Pet Name: one\n\nAnimal Type: \nBreed: \nColor: "),
                            kOutOfMemory}));
    }
    QCOMPARE(Window()->Pets()->Count(), 3);
    QCOMPARE(Window()->Pets()->Item(" 2")->PetName().size(), std::size_t(kLargeText));
    // With memory back, the same display shows all three.
    MessageBoxWatcher again;
    QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
    QCOMPARE(again.Seen().size(), 3);
  }

  // A window whose pets could not be created must never take input: the
  // failure is reported, the window is not shown, and the program ends with
  // status 1.
  void aFailedLoadIsReportedAndShowsNoWindow() {
    ResetWindow();
    // The pets are the last object of their size that the window creates:
    // count those of a window that loads, then fail that one.
    std::size_t of_size = 0;
    for (int i = 0; i < 2; ++i) {
      failing_allocator::CountSize(sizeof(CPets));
      const frmMain loaded;
      QVERIFY(loaded.Pets() != nullptr);
      QVERIFY(i == 0 || failing_allocator::Counted() == of_size);
      of_size = failing_allocator::Counted();
    }
    MessageBoxWatcher boxes;
    QTimer shown;  // ends the program, had the window been shown and run
    shown.setSingleShot(true);
    QObject::connect(&shown, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    shown.start(2000);
    failing_allocator::FailNextOfSize(sizeof(CPets), of_size);
    const int status = platform::RunStartupWindow<frmMain>();
    failing_allocator::Heal();
    QVERIFY(failing_allocator::Failed());
    QCOMPARE(status, 1);
    QCOMPARE(boxes.Texts(), QStringList({kOutOfMemory}));
    QCOMPARE(boxes.Seen().front().title, QStringLiteral("Pet Shop"));
    for (QWidget* window : QApplication::topLevelWidgets()) {
      QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }
  }

#if !defined(_WIN32)  // not on Windows: see above
  // Memory running out inside the toolkit's own handling of a key (a paste
  // that the text box keeps in its undo history) is reported as a handler's
  // failure would be, and the program goes on with its pets.
  void aPasteBeyondMemoryIsReportedAndLosesNoPet() {
    AddPasted(QStringLiteral("Rex"));
    QGuiApplication::clipboard()->setText(ClipboardTextForTheFailingPaste());
    auto* field = Control<QLineEdit>("txtAnimalType");
    field->setFocus();
    Type(QStringLiteral("Do"));
    Key(Qt::Key_Left);
    MessageBoxWatcher boxes;
    {
      failing_allocator::Scope out_of_memory(kFailFrom);
      Key(Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(boxes.Texts(), QStringList({kOutOfMemory}));
    // Refused whole: the field as it was before the paste.
    QCOMPARE(FieldTexts(), QStringList({{}, QStringLiteral("Do"), {}, {}}));
    QCOMPARE(field->cursorPosition(), 1);
    QVERIFY(field->grab().size().isValid());  // and it can still be drawn
    QCOMPARE(boxes.Seen().front().title, QStringLiteral("Pet Shop"));
    QCOMPARE(Window()->Pets()->Count(), 1);
    QCOMPARE(Window()->Pets()->Item(" 1")->PetName(), std::string("Rex"));
    // The window goes on working.
    Key(Qt::Key_C, Qt::AltModifier);
    FillFields({"Tom", "Cat", "Tabby", "Grey"});
    Key(Qt::Key_Return);
    QCOMPARE(Window()->Pets()->Count(), 2);
    QCOMPARE(Window()->Pets()->Item(" 2")->PetName(), std::string("Tom"));
    QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
  }

  // A text dropped or committed by an input method that memory cannot hold
  // is refused whole, as a paste is: reported, the field as it was and still
  // drawn, the drag's source keeping its text (the drop not taken).
  void aDropOrACommitBeyondMemoryIsRefusedWhole_data() {
    QTest::addColumn<bool>("drop");
    QTest::newRow("a drop") << true;
    QTest::newRow("an input method's commit") << false;
  }
  void aDropOrACommitBeyondMemoryIsRefusedWhole() {
    QFETCH(bool, drop);
    auto* field = Control<QLineEdit>("txtPetName");
    field->setFocus();
    Type(QStringLiteral("Do"));
    Key(Qt::Key_Left);
    const QString given(kLargeText, QLatin1Char('d'));
    MessageBoxWatcher boxes;
    {
      const failing_allocator::Scope out_of_memory(kFailFrom);
      if (drop) {
        QVERIFY(!Drop(field, given));
      } else {
        Commit(field, given);
      }
    }
    QCOMPARE(boxes.Texts(), QStringList({kOutOfMemory}));
    QCOMPARE(field->text(), QStringLiteral("Do"));
    // (A drag over the field shows where it would drop with the cursor.)
    QCOMPARE(field->cursorPosition(), drop ? 2 : 1);
    QVERIFY(!field->grab().isNull());
    Type(QStringLiteral("g"));
    QCOMPARE(field->text(), drop ? QStringLiteral("Dog") : QStringLiteral("Dgo"));
  }

  // Memory runs out at each allocation in turn of a short paste with Ctrl+V:
  // either the paste failed and the field is as it was, or the paste is in
  // and the report says that it was done.
  void aFailureAtAnyStepOfAShortPasteSaysWhatHappened() {
    const QString pasted = QStringLiteral("a paste of some forty characters, or so");
    QGuiApplication::clipboard()->setText(pasted);
    auto* field = Control<QLineEdit>("txtBreed");
    int refused = 0;
    int done = 0;
    for (std::size_t n = 1;; ++n) {
      const QString at = QStringLiteral("failing allocation %1").arg(n);
      Window()->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(Window()));
      Key(Qt::Key_C, Qt::AltModifier);
      field->setFocus();
      Type(QStringLiteral("Bg"));
      Key(Qt::Key_Left);
      MessageBoxWatcher boxes;
      {
        FailOnKey arm(Qt::Key_V, n);
        Key(Qt::Key_V, Qt::ControlModifier);
      }
      QVERIFY(field->grab().size().isValid());  // the field can be drawn
      if (!failing_allocator::Failed()) {
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(at));
        QCOMPARE(field->text(), QStringLiteral("B") + pasted + QStringLiteral("g"));
        break;
      }
      QVERIFY2(boxes.Texts().size() == 1, qPrintable(at));
      if (field->text() == QStringLiteral("Bg")) {
        ++refused;
        QCOMPARE(boxes.Texts().front(), kOutOfMemory);
        QCOMPARE(field->cursorPosition(), 1);
      } else {
        ++done;
        QCOMPARE(field->text(), QStringLiteral("B") + pasted + QStringLiteral("g"));
        QVERIFY2(
            boxes.Texts().front().startsWith(kReportStart + QStringLiteral("The action was done")),
            qPrintable(at + QStringLiteral(": ") + boxes.Texts().front()));
      }
    }
    qInfo("%d failures refused the paste, %d came after it", refused, done);
    QVERIFY(refused > 0);
  }

  // Memory runs out at each allocation of an add in turn, from the press of
  // the button to the emptying of the fields and the toolkit's work on the
  // key after it. Before the pet is stored, the fields keep what was typed
  // and nothing is stored; after it, the report says that the pet was added.
  // Either way the window goes on.
  void aFailureAtAnyStepOfAnAddLosesNothingAndSaysWhatWasDone_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("for_good");
    for (const bool for_good : {false, true}) {
      const char* memory = for_good ? ", memory gone from then on" : ", one allocation";
      QTest::addRow("Enter%s", memory)
          << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::NoModifier) << for_good;
      QTest::addRow("Alt+A%s", memory)
          << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::AltModifier) << for_good;
    }
  }
  void aFailureAtAnyStepOfAnAddLosesNothingAndSaysWhatWasDone() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, for_good);
    // Texts too long for a string's own small buffer, so that each copy of
    // them allocates.
    const PetTexts pet{"Rex the wonder dog", "Dog of the hills", "Beagle and more",
                       "Brown and white"};
    const QStringList typed = {pet.name, pet.type, pet.breed, pet.color};
    int before_stored = 0;
    int after_stored = 0;
    int after_handler = 0;
    std::size_t n = 0;
    connect(Control<QPushButton>("cmdAdd"), &QPushButton::pressed, this,
            [&n, for_good] { failing_allocator::FailNth(n, for_good); });
    for (n = 1;; ++n) {
      // After a box the window system hands the activation back (the
      // offscreen platform has no window manager to do it).
      Window()->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(Window()));
      Key(Qt::Key_C, Qt::AltModifier);
      FillFields(pet);
      const int count = Window()->Pets()->Count();
      MessageBoxWatcher boxes;
      QStringList reports;
      {
        // With memory gone no box can be shown: the report goes to stderr.
        const CapturedStderr stderr_reports;
        Key(Qt::Key(key), modifiers);
        failing_allocator::Heal();
        reports = stderr_reports.Lines();
      }
      for (const QString& box : boxes.Texts()) {
        reports << box;
      }
      const QString at = QStringLiteral("failing allocation %1").arg(n);
      if (!failing_allocator::Failed()) {  // past the last allocation: the add went through
        QVERIFY2(reports.isEmpty(), qPrintable(at));
        QCOMPARE(Window()->Pets()->Count(), count + 1);
        QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
        break;
      }
      // With memory gone, the toolkit's work on the events after the add
      // fails again and again; the first report is the add's.
      QVERIFY2(for_good ? !reports.isEmpty() : reports.size() == 1,
               qPrintable(at + QStringLiteral(": ") + reports.join(u'|')));
      const QString report = reports.front().mid(kReportStart.size());
      if (Window()->Pets()->Count() == count) {
        ++before_stored;
        QCOMPARE(report, QStringLiteral("Out of memory."));
        QVERIFY2(FieldTexts() == typed, qPrintable(at));
      } else if (report.startsWith(QStringLiteral("The pet was added, but "))) {
        ++after_stored;
        QCOMPARE(Window()->Pets()->Count(), count + 1);
      } else {
        // The add and the emptying were done; the toolkit's own work on the
        // key after them failed, and the report says so.
        ++after_handler;
        QVERIFY2(report.startsWith(QStringLiteral("The action was done, but ")),
                 qPrintable(at + QStringLiteral(": ") + report));
        QCOMPARE(Window()->Pets()->Count(), count + 1);
        QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
      }
    }
    qInfo("%zu allocations: %d failures before the pet was stored, %d in the emptying, %d after",
          n - 1, before_stored, after_stored, after_handler);
    QVERIFY(before_stored > 0);
    QVERIFY(after_stored > 0);
  }
#endif

#if !defined(_WIN32)  // not on Windows: see above
  // Memory runs out at each allocation in turn of the toolkit's look for a
  // shortcut of an action's key, just after another action was done: the
  // failure is reported as the key's own, and the key then does nothing; or
  // nothing failed, and the key does its action. (In the program the reserve
  // lets such a failure succeed on retry; here the allocator fails as if
  // there were none.)
  void aFailedShortcutLookUpIsTheKeysFailure_data() {
    QTest::addColumn<bool>("access_keys");
    QTest::newRow("Enter straight after an Enter that added") << false;
    QTest::newRow("Alt+C straight after Alt+A, Alt held") << true;
  }
  void aFailedShortcutLookUpIsTheKeysFailure() {
    QFETCH(bool, access_keys);
    const auto press = [this](QEvent::Type type, Qt::Key key, const char* text,
                              Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
      qt_handleKeyEvent(Handle(), type, key, modifiers, KeyTextForTheFailingLookUp(text));
    };
    const QStringList kept = {"Tom", "Cat", "Tabby", "Grey"};
    int failures = 0;
    for (std::size_t n = 1;; ++n) {
      const QString at = QStringLiteral("failing allocation %1").arg(n);
      Window()->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(Window()));
      FillFields({"Rex", "Dog", "Beagle", "Brown"});
      // The action done just before, then the fields filled by the program
      // (no key in between, so that nothing else marks the start of input).
      if (access_keys) {
        press(QEvent::KeyPress, Qt::Key_Alt, "");
        press(QEvent::KeyPress, Qt::Key_A, "a");
        press(QEvent::KeyRelease, Qt::Key_A, "a");
      } else {
        Key(Qt::Key_Return);
      }
      const int count = Window()->Pets()->Count();
      for (int i = 0; i < kept.size(); ++i) {
        Control<QLineEdit>(kFields.at(i))->setText(kept.at(i));
      }
      MessageBoxWatcher boxes;
      bool past_the_look_up = false;
      {
        const FailOnShortcutLookUp arm(access_keys ? Qt::Key_C : Qt::Key_Return, n);
        try {
          if (access_keys) {
            press(QEvent::KeyPress, Qt::Key_C, "c");
            press(QEvent::KeyRelease, Qt::Key_C, "c");
          } else {
            press(QEvent::KeyPress, Qt::Key_Return, "\r", Qt::NoModifier);
            press(QEvent::KeyRelease, Qt::Key_Return, "\r", Qt::NoModifier);
          }
        } catch (const std::bad_alloc&) {
          // Beyond the look-up, in the toolkit's own delivery of the key,
          // where no event has been sent yet: nothing of the program ran.
          past_the_look_up = true;
        }
      }
      if (access_keys) {
        qt_handleKeyEvent(Handle(), QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
      }
      if (past_the_look_up) {
        QCOMPARE(Window()->Pets()->Count(), count);
        break;
      }
      if (!failing_allocator::Failed()) {
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(at));
        QCOMPARE(Window()->Pets()->Count(), access_keys ? count : count + 1);
        QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
        break;
      }
      ++failures;
      QVERIFY2(boxes.Texts() == QStringList({kOutOfMemory}),
               qPrintable(at + QStringLiteral(": ") + boxes.Texts().join(u'|')));
      QCOMPARE(Window()->Pets()->Count(), count);
      QVERIFY2(FieldTexts() == kept, qPrintable(at));
    }
    qInfo("%d allocations of the look-up failed in turn", failures);
    QVERIFY(failures > 0);
  }
#endif

  // The focus change at the end of an add fails inside the toolkit's own
  // handling of it: the failure goes back to the add, which stops there and
  // says that the pet was added. (Reported where the toolkit met it, the add
  // would go on and the report would not say so.)
  void aFailedFocusChangeStopsTheAddThatMadeIt() {
    FillFields({"Rex", "Dog", "Beagle", "Brown"});
    QCOMPARE(Focused(), QStringLiteral("txtColor"));
    FailingFocus failing;
    Control("txtPetName")->installEventFilter(&failing);
    MessageBoxWatcher boxes;
    Key(Qt::Key_Return);
    QVERIFY(failing.failed);
    QCOMPARE(boxes.Texts(),
             QStringList({QStringLiteral("Run-time error:\n\nThe pet was added, but the fields "
                                         "could not be emptied: out of memory.")}));
    QCOMPARE(Window()->Pets()->Count(), 1);
    QCOMPARE(Window()->Pets()->Item(" 1")->PetName(), std::string("Rex"));
  }

#if !defined(_WIN32)  // not on Windows: see above
  // Memory runs out at each allocation in turn of a Ctrl+C in a pet's box,
  // while the display waits in the box: the failure is reported over the
  // box, which goes on, and so do the display and the window.
  void aFailureInABoxIsReportedThereAndTheDisplayGoesOn() {
    AddPasted(QStringLiteral("one"));
    AddPasted(QStringLiteral("two"));
    const QStringList pets = {QStringLiteral("Pet Name: one\n\nAnimal Type: \nBreed: \nColor: "),
                              QStringLiteral("Pet Name: two\n\nAnimal Type: \nBreed: \nColor: ")};
    int failures = 0;
    for (std::size_t n = 1;; ++n) {
      const QString at = QStringLiteral("failing allocation %1").arg(n);
      Window()->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(Window()));
      MessageBoxWatcher boxes;
      QStringList reports;
      bool escaped = false;
      boxes.OnBox([&](platform::MessageBoxDialog* box) {
        if (box->Prompt() != pets.front()) {
          return;
        }
        // Closes the report, shown over the pet's box while the key is
        // handled (and leaves the pet's box alone once it is back on top).
        QPointer<platform::MessageBoxDialog> last_report;
        QTimer over_the_box;
        over_the_box.setInterval(5);
        QObject::connect(&over_the_box, &QTimer::timeout, [&] {
          auto* shown =
              qobject_cast<platform::MessageBoxDialog*>(QApplication::activeModalWidget());
          if (shown == nullptr || shown == box || shown == last_report || !shown->isVisible()) {
            return;
          }
          last_report = shown;
          reports << shown->Prompt();
          QTest::keyClick(shown->windowHandle(), Qt::Key_Return);
        });
        over_the_box.start();
        FailOnKey arm(Qt::Key_C, n);
        try {
          QTest::keyClick(box->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        } catch (...) {
          escaped = true;  // through the box's event loop, in the program
        }
        failing_allocator::Heal();
      });
      QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
      QVERIFY2(!escaped, qPrintable(at));
      QVERIFY2(boxes.Texts() == pets, qPrintable(at));
      QCOMPARE(Window()->Pets()->Count(), 2);
      if (!failing_allocator::Failed()) {
        break;
      }
      ++failures;
      QVERIFY2(reports == QStringList({kOutOfMemory}),
               qPrintable(at + QStringLiteral(": ") + reports.join(u'|')));
    }
    qInfo("%d allocations of a copy in a box failed in turn", failures);
    QVERIFY(failures > 0);
  }
#endif

  void theGuardReportsWhatEscapesAndNeverThrows_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("report");
    QTest::newRow("runtime error")
        << 0 << QStringLiteral("Run-time error:\n\nThe key \" 1\" is in use.");
    QTest::newRow("out of memory") << 1 << kOutOfMemory;
    QTest::newRow("anything else")
        << 2 << QStringLiteral("Run-time error:\n\nAn unknown error occurred.");
  }
  void theGuardReportsWhatEscapesAndNeverThrows() {
    QFETCH(int, kind);
    QFETCH(QString, report);
    MessageBoxWatcher boxes;
    platform::Guarded(Window(), [&] {
      switch (kind) {
        case 0:
          throw platform::RuntimeError("The key \" 1\" is in use.");
        case 1:
          throw std::bad_alloc();
        default:
          throw 42;
      }
    });
    QCOMPARE(boxes.Texts(), QStringList({report}));
    QCOMPARE(boxes.Seen().front().title, QStringLiteral("Pet Shop"));
  }
};

// The program's own application object, which reports what the toolkit's
// event handling throws.
int main(int argc, char** argv) {
  platform::GuardedApplication application(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  FrmMainFailureTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "frmmain_failure_test.moc"
