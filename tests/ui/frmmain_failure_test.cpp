// SPDX-License-Identifier: MIT
// Failures inside the window's handlers, met through a real fault: memory
// running out while a large text is copied. Each is reported by the default
// error handling, and what the user recorded survives it.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <stdexcept>

#include "pets/cpets.h"
#include "platform/toolkit/error_guard.h"
#include "platform/toolkit/startup.h"
#include "tests/ui/failing_allocator.h"
#include "tests/ui/message_box_watcher.h"
#include "tests/ui/window_fixture.h"

namespace {

constexpr qsizetype kLargeText = 1 << 20;   // a million characters
constexpr std::size_t kFailFrom = 1 << 19;  // bytes; far above any other request
const QString kOutOfMemory = QStringLiteral("Run-time error:\n\nOut of memory.");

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
    QCOMPARE(window_->Pets()->Count(), 1);
    // The code drawn by the failed add is not given back.
    Key(Qt::Key_Return);
    QCOMPARE(window_->Pets()->Count(), 2);
    QCOMPARE(window_->Pets()->Item(" 3")->Breed(), std::string("Beagle"));
    QCOMPARE(window_->Pets()->Item(" 3")->PetName().size(), std::size_t(kLargeText));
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
    QCOMPARE(window_->Pets()->Count(), 3);
    QCOMPARE(window_->Pets()->Item(" 2")->PetName().size(), std::size_t(kLargeText));
    // With memory back, the same display shows all three.
    MessageBoxWatcher again;
    QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
    QCOMPARE(again.Seen().size(), 3);
  }

  // A window whose pets could not be created must never take input: the
  // failure is reported, the window is not shown, and the program ends with
  // status 1.
  void aFailedLoadIsReportedAndShowsNoWindow() {
    window_.reset();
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
    QGuiApplication::clipboard()->setText(QString(kLargeText, QLatin1Char('p')));
    Control<QLineEdit>("txtAnimalType")->setFocus();
    MessageBoxWatcher boxes;
    {
      failing_allocator::Scope out_of_memory(kFailFrom);
      Key(Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(boxes.Texts(), QStringList({kOutOfMemory}));
    QCOMPARE(boxes.Seen().front().title, QStringLiteral("Pet Shop"));
    QCOMPARE(window_->Pets()->Count(), 1);
    QCOMPARE(window_->Pets()->Item(" 1")->PetName(), std::string("Rex"));
    // The window goes on working.
    Key(Qt::Key_C, Qt::AltModifier);
    FillFields({"Tom", "Cat", "Tabby", "Grey"});
    Key(Qt::Key_Return);
    QCOMPARE(window_->Pets()->Count(), 2);
    QCOMPARE(window_->Pets()->Item(" 2")->PetName(), std::string("Tom"));
    QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
  }

  // Memory runs out at each allocation of an add in turn, from the press of
  // the button to the emptying of the fields. Before the pet is stored, the
  // fields keep what was typed and nothing is stored; after it, the report
  // says that the pet was added. Either way the window goes on.
  void aFailureAtAnyStepOfAnAddLosesNothingAndSaysWhatWasDone() {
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
            [&n] { failing_allocator::FailNth(n); });
    for (n = 1;; ++n) {
      // After a box the window system hands the activation back (the
      // offscreen platform has no window manager to do it).
      window_->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(window_.get()));
      Key(Qt::Key_C, Qt::AltModifier);
      FillFields(pet);
      const int count = window_->Pets()->Count();
      MessageBoxWatcher boxes;
      Key(Qt::Key_Return);
      failing_allocator::Heal();
      const QString at = QStringLiteral("failing allocation %1").arg(n);
      if (!failing_allocator::Failed()) {  // past the last allocation: the add went through
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(at));
        QCOMPARE(window_->Pets()->Count(), count + 1);
        QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
        break;
      }
      QCOMPARE(boxes.Seen().size(), 1);
      const QString report = boxes.Texts().front();
      if (window_->Pets()->Count() == count) {
        ++before_stored;
        QCOMPARE(report, kOutOfMemory);
        QVERIFY2(FieldTexts() == typed, qPrintable(at));
      } else if (report.startsWith(QStringLiteral("Run-time error:\n\nThe pet was added, but the "
                                                  "fields could not be emptied"))) {
        ++after_stored;
        QCOMPARE(window_->Pets()->Count(), count + 1);
      } else {
        // The add and the emptying were done; the toolkit's own work on the
        // key after them failed.
        ++after_handler;
        QCOMPARE(report, kOutOfMemory);
        QCOMPARE(window_->Pets()->Count(), count + 1);
        QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
      }
    }
    qInfo("%zu allocations: %d failures before the pet was stored, %d in the emptying, %d after",
          n - 1, before_stored, after_stored, after_handler);
    QVERIFY(before_stored > 0);
    QVERIFY(after_stored > 0);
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
    platform::Guarded(window_.get(), [&] {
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
