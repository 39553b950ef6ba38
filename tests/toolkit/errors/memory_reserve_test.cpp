// SPDX-License-Identifier: MIT
// Memory running out with the program's reserve in place, as in the program:
// the request that fails gets the reserve and succeeds on retry, wherever it
// was made, inside the toolkit too; nothing is reported, nothing is lost, and
// the reserve is taken back once the event is handled.

#include <QPushButton>
#include <QTest>

#include "platform/toolkit/errors/error_guard.h"
#include "platform/toolkit/message_box/message_box_dialog.h"
#include "platform/toolkit/message_box/prompt_text.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/message_box_watcher.h"
#include "tests/support/window_fixture.h"

class MemoryReserveTest : public WindowFixture {
  Q_OBJECT

 private Q_SLOTS:
#if !defined(_WIN32)  // see frmmain_failure_test: the toolkit's DLLs allocate elsewhere there
  // At each allocation in turn of an add, from the press of the button to
  // the toolkit's work on the key after it: the pet is added and the fields
  // emptied, and no report is shown.
  void anAddGoesThroughWhereverMemoryRunsOut() {
    std::size_t n = 0;
    connect(Control<QPushButton>("cmdAdd"), &QPushButton::pressed, this,
            [&n] { failing_allocator::FailNth(n); });
    int failures = 0;
    for (n = 1;; ++n) {
      const QString at = QStringLiteral("failing allocation %1").arg(n);
      Window()->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(Window()));
      FillFields({"Rex the wonder dog", "Dog of the hills", "Beagle and more", "Brown"});
      const int count = Window()->Pets()->Count();
      const MessageBoxWatcher boxes;
      Key(Qt::Key_Return);
      const bool failed = failing_allocator::Failed();
      failing_allocator::Heal();
      QVERIFY2(boxes.Seen().isEmpty(), qPrintable(at));
      QCOMPARE(Window()->Pets()->Count(), count + 1);
      QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
      QVERIFY2(!platform::memory::Low(), qPrintable(at));
      QVERIFY(platform::memory::ReserveHeld());
      if (!failed) {
        break;
      }
      ++failures;
    }
    qInfo("%d allocations of an add failed in turn", failures);
    QVERIFY(failures > 5);
  }

  // At each allocation in turn of a box's construction, the toolkit's own
  // widgets' among them (which cannot be unwound half-made): the box is made
  // whole.
  void aBoxIsMadeWholeWhereverMemoryRunsOut() {
    const platform::PromptText prompt =
        platform::PreparePrompt("Pet Name: Rex\r\n\r\nBreed: Beagle");
    int failures = 0;
    for (std::size_t n = 1;; ++n) {
      failing_allocator::FailNth(n);
      bool failed = false;
      {
        const platform::MessageBoxDialog box(Window(), QStringLiteral("Pet Information"), prompt);
        failed = failing_allocator::Failed();
        failing_allocator::Heal();
        QCOMPARE(box.Prompt(), QStringLiteral("Pet Name: Rex\n\nBreed: Beagle"));
        QVERIFY(box.OkButton() != nullptr);
      }
      QVERIFY(platform::memory::ReserveHeld());
      if (!failed) {
        break;
      }
      ++failures;
    }
    qInfo("%d allocations of a box failed in turn", failures);
    QVERIFY(failures > 10);
  }
#endif
};

int main(int argc, char** argv) {
  platform::memory::InstallReserve("memory_reserve_test");
  platform::GuardedApplication application(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  MemoryReserveTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "memory_reserve_test.moc"
