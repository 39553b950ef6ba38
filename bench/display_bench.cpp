// Time from a click on "Display Pets" to the message box being shown and
// first painted, for a pet whose name is 100,000 characters; and for a
// thousand pets shown one after another, each box closed as it opens.
// Runs the real window (QT_QPA_PLATFORM=offscreen is fine).
//   display_bench [--small]

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frmmain.h"

namespace {

// Watches every message box: when it is first painted, notes the time and
// closes it, as a user pressing Enter would.
class BoxCloser : public QObject {
 public:
  QElapsedTimer clock;
  std::vector<double> shown_ms;
  std::vector<double> painted_ms;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box == nullptr) return false;
    if (event->type() == QEvent::Show) {
      shown_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    } else if (event->type() == QEvent::Paint && painted_ms.size() < shown_ms.size()) {
      painted_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
      QMetaObject::invokeMethod(box, &QMessageBox::accept, Qt::QueuedConnection);
    }
    return false;
  }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  QApplication application(argc, argv);
  BoxCloser closer;
  application.installEventFilter(&closer);

  {  // one pet with a long name
    frmMain window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("txtPetName"));
    auto* display = window.findChild<QPushButton*>(QStringLiteral("cmdDisplay"));
    name->insert(QString(100000, QLatin1Char('n')));
    QTest::keyClick(name, Qt::Key_Return);
    std::vector<double> shown;
    std::vector<double> painted;
    for (int run = 0; run < (small ? 1 : 7); ++run) {
      closer.shown_ms.clear();
      closer.painted_ms.clear();
      closer.clock.start();
      QTest::mouseClick(display, Qt::LeftButton);
      shown.push_back(closer.shown_ms.at(0));
      painted.push_back(closer.painted_ms.at(0));
    }
    std::printf(
        "100,000-character name: click to box shown %.1f ms, to first paint %.1f ms "
        "(median of %zu)\n",
        Median(shown), Median(painted), shown.size());
  }
  {  // many pets, one box after another
    const int pets = small ? 50 : 1000;
    frmMain window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("txtPetName"));
    auto* display = window.findChild<QPushButton*>(QStringLiteral("cmdDisplay"));
    for (int i = 0; i < pets; ++i) {
      name->setText(QStringLiteral("Pet %1").arg(i));
      QTest::keyClick(name, Qt::Key_Return);
    }
    closer.shown_ms.clear();
    closer.painted_ms.clear();
    closer.clock.start();
    QTest::mouseClick(display, Qt::LeftButton);
    const double total = static_cast<double>(closer.clock.nsecsElapsed()) / 1e6;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < closer.shown_ms.size(); ++i) {
      gaps.push_back(closer.shown_ms[i] - closer.shown_ms[i - 1]);
    }
    std::printf(
        "%d pets: %zu boxes in %.0f ms; first box shown %.1f ms after the click, "
        "then one every %.2f ms (median)\n",
        pets, closer.shown_ms.size(), total, closer.shown_ms.empty() ? 0 : closer.shown_ms[0],
        Median(gaps));
  }
  return 0;
}
