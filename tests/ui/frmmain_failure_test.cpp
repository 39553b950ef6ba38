// Failures inside the window's handlers, met through a real fault: memory
// running out while a large text is copied. Each is reported by the default
// error handling, and what the user recorded survives it.

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <stdexcept>

#include "error_guard.h"
#include "failing_allocator.h"
#include "message_box_watcher.h"
#include "window_fixture.h"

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

QTEST_MAIN(FrmMainFailureTest)
#include "frmmain_failure_test.moc"
