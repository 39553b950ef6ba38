// SPDX-License-Identifier: MIT
// The pet message box at four name lengths (10^3, 10^5, 10^6, 10^7
// characters): time from a click on "Display Pets" to the box being shown,
// and to its first frame being drawn; the CPU time the window takes over two
// seconds of idle with that name typed in the focused txtPetName (whose
// caret blinks at 1,000 characters and stays still past 10,000);
// and the peak resident memory. Then a thousand pets shown one after another,
// each box closed as it opens. Each length runs in a process of its own, so
// that its peak memory is its own. Runs the real window
// (QT_QPA_PLATFORM=offscreen is fine).
//   display_bench [--small] [--length N]   (--length: that name length only)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "bench/counting_allocator.h"
#include "platform/toolkit/message_box/message_box_dialog.h"
#include "tests/support/strict_warnings.h"
#include "ui/frmmain.h"

namespace {

// Watches every message box: notes when it is shown and when its first frame
// has been drawn (the first pass of the event loop after its first paint),
// then closes it, as a user pressing Enter would.
class BoxCloser : public QObject {
 public:
  // Starts the clock the times are taken on.
  void Start() { clock_.start(); }
  // Forgets the times taken so far.
  void Clear() {
    shown_ms_.clear();
    drawn_ms_.clear();
  }
  // Milliseconds since Start.
  [[nodiscard]] double Now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }
  // When each box was shown, and when its first frame was drawn (ms).
  [[nodiscard]] const std::vector<double>& ShownMs() const { return shown_ms_; }
  [[nodiscard]] const std::vector<double>& DrawnMs() const { return drawn_ms_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<platform::MessageBoxDialog*>(watched);
    if (box == nullptr) {
      return false;
    }
    if (event->type() == QEvent::Show) {
      shown_ms_.push_back(Now());
    } else if (event->type() == QEvent::Paint && !closing_) {
      closing_ = true;
      QMetaObject::invokeMethod(
          box,
          [this, box] {
            drawn_ms_.push_back(Now());
            closing_ = false;
            box->accept();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QElapsedTimer clock_;
  std::vector<double> shown_ms_;
  std::vector<double> drawn_ms_;
  bool closing_ = false;
};

struct Spread {
  double median, low, high;
};

Spread Summary(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) {
    return {0, 0, 0};
  }
  return {values[values.size() / 2], values.front(), values.back()};
}

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
         (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // NOLINT(cppcoreguidelines-pro-type-union-access): a union in glibc
}

// The window shown, its boxes watched, and the two controls the runs use.
struct ShownWindow {
  BoxCloser closer;
  frmMain window;
  QLineEdit* name = window.findChild<QLineEdit*>(QStringLiteral("txtPetName"));
  QPushButton* display = window.findChild<QPushButton*>(QStringLiteral("cmdDisplay"));

  ShownWindow() {
    qApp->installEventFilter(&closer);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
  }
};

// One name length, in this process: prints one row of the table.
void OneLength(int argc, char** argv, qsizetype length, int runs, int idle_ms) {
  QApplication application(argc, argv);
  petshop_testing::SilenceKnownToolkitNoise();
  ShownWindow shown_window;
  BoxCloser& closer = shown_window.closer;
  QLineEdit* name = shown_window.name;
  QPushButton* display = shown_window.display;
  name->setFocus();
  // Pasted and added as a user does; the heap that stays after the add is
  // what the window keeps of it (the pet's name is `length` bytes).
  QGuiApplication::clipboard()->setText(QString(length, QLatin1Char('n')));
  long long kept_bytes = 0;
  {
    const counting_allocator::Counting counting;
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Return);
    kept_bytes = counting.LiveBytes();
  }
  QGuiApplication::clipboard()->clear();

  std::vector<double> shown;
  std::vector<double> drawn;
  for (int run = 0; run < runs; ++run) {
    closer.Clear();
    closer.Start();
    QTest::mouseClick(display, Qt::LeftButton);
    shown.push_back(closer.ShownMs().at(0));
    drawn.push_back(closer.DrawnMs().at(0));
  }

  // After the boxes the window must be active again for txtPetName to have
  // the focus, as a user's would (the offscreen platform has no window
  // manager to hand it back).
  shown_window.window.activateWindow();
  (void)QTest::qWaitForWindowActive(&shown_window.window);
  name->setFocus();
  name->insert(QString(length, QLatin1Char('n')));
  QTest::qWait(100);
  const double cpu_before = CpuMs();
  QTest::qWait(idle_ms);
  const double idle_cpu = CpuMs() - cpu_before;

  const Spread box = Summary(shown);
  const Spread frame = Summary(drawn);
  std::printf("%10lld %9.1f %7.1f-%-7.1f %9.1f %7.1f-%-7.1f %12.1f %10ld %10lld\n",
              static_cast<long long>(length), box.median, box.low, box.high, frame.median,
              frame.low, frame.high, idle_cpu * 1000.0 / idle_ms, PeakKilobytes(),
              kept_bytes / 1024);
  std::fflush(stdout);
}

void ManyPets(int argc, char** argv, int pets) {
  QApplication application(argc, argv);
  petshop_testing::SilenceKnownToolkitNoise();
  ShownWindow shown_window;
  BoxCloser& closer = shown_window.closer;
  QLineEdit* name = shown_window.name;
  QPushButton* display = shown_window.display;
  for (int i = 0; i < pets; ++i) {
    name->setText(QStringLiteral("Pet %1").arg(i));
    QTest::keyClick(name, Qt::Key_Return);
  }
  closer.Start();
  QTest::mouseClick(display, Qt::LeftButton);
  const double total = closer.Now();
  const std::vector<double>& shown = closer.ShownMs();
  std::vector<double> gaps;
  for (std::size_t i = 1; i < shown.size(); ++i) {
    gaps.push_back(shown[i] - shown[i - 1]);
  }
  std::printf(
      "%d pets: %zu boxes in %.0f ms; first box shown %.1f ms after the click, "
      "then one every %.2f ms (median)\n",
      pets, shown.size(), total, shown.empty() ? 0 : shown[0], Summary(gaps).median);
}

// Runs `body` in a child process and waits for it.
template <class Body>
int InChild(Body body) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    body();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool small = false;
  qsizetype only = 0;
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (std::strcmp(arguments[i], "--small") == 0) {
      small = true;
    }
    if (std::strcmp(arguments[i], "--length") == 0 && i + 1 < arguments.size()) {
      only = std::atoll(arguments[++i]);
    }
  }
  std::vector<qsizetype> lengths = small ? std::vector<qsizetype>{1000, 100000}
                                         : std::vector<qsizetype>{1000, 100000, 1000000, 10000000};
  if (only > 0) {
    lengths = {only};
  }
  const int idle_ms = small ? 200 : 2000;
  std::printf(
      "name length: click to box shown and to first frame drawn (ms, median and range of the "
      "runs),\nCPU of 1 s idle with the name in txtPetName (ms), peak resident memory (kB),\n"
      "heap kept after the name was pasted and added (kB; the pet's name holds chars bytes)\n");
  std::printf("%10s %9s %15s %9s %15s %12s %10s %10s\n", "chars", "box", "range", "frame", "range",
              "idle cpu/s", "peak kB", "kept kB");
  int failed = 0;
  for (const qsizetype length : lengths) {
    const int runs = small ? 1 : (length >= 10000000 ? 3 : 7);
    failed |= InChild([&] { OneLength(argc, argv, length, runs, idle_ms); });
  }
  if (only == 0) {
    failed |= InChild([&] { ManyPets(argc, argv, small ? 50 : 1000); });
  }
  return failed;
}
