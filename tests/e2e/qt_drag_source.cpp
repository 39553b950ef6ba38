// SPDX-License-Identifier: MIT
// A Qt window whose whole area is the source of a text drag, driven through
// its standard streams, for the drop tests, as gtk_drag_source.py is:
//   qt_drag_source X Y
// Its window (200x100) is placed at X,Y on the screen. It reads commands on
// stdin, one a line:
//   text STRING        the next drag carries STRING
//   repeat COUNT CHAR  the next drag carries CHAR COUNT times
// and says on stdout, one line each:
//   ready              the window is drawn
//   text LENGTH        the text of the next drag is set
//   begin              a drag has begun
//   accepted           a window under the pointer takes the drop (as the
//                      pointer's shape shows a person)
//   end dropped|refused   the button went up over a window that took the
//                      drop, or elsewhere; a window that took it reads the
//                      text after this.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void Say(const std::string& line) {
  std::cout << line << std::endl;  // flushed: the test waits for each line
}

class Source final : public QWidget {
 public:
  Source() {
    setWindowTitle(QStringLiteral("Drag Source"));
    setFixedSize(200, 100);
  }

  void Command(const std::string& line) {
    const std::string::size_type space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (word == "text") {
      text_ = QString::fromStdString(rest);
    } else if (const std::string::size_type gap = rest.find(' ');
               word == "repeat" && gap != std::string::npos) {
      text_ = QString(std::stoll(rest.substr(0, gap)), QChar::fromLatin1(rest.at(gap + 1)));
    } else {
      Say("unknown command " + word);
      return;
    }
    Say("text " + std::to_string(text_.size()));
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter(this).drawText(rect(), Qt::AlignCenter, QStringLiteral("drag me"));
    if (!drawn_) {
      drawn_ = true;
      Say("ready");
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      pressed_at_ = event->position().toPoint();
      pressed_ = true;
    }
  }

  void mouseReleaseEvent(QMouseEvent* /*event*/) override { pressed_ = false; }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressed_ || (event->position().toPoint() - pressed_at_).manhattanLength() <
                         QApplication::startDragDistance()) {
      return;
    }
    pressed_ = false;
    auto* data = new QMimeData;
    data->setText(text_);
    auto* drag = new QDrag(this);  // the toolkit ends it once the target is done
    drag->setMimeData(data);
    connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
      if (action != Qt::IgnoreAction) {
        Say("accepted");
      }
    });
    Say("begin");
    const Qt::DropAction done = drag->exec(Qt::CopyAction);
    Say(done == Qt::IgnoreAction ? "end refused" : "end dropped");
  }

 private:
  QString text_;
  QPoint pressed_at_;
  bool pressed_ = false;
  bool drawn_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 3) {
    std::fprintf(stderr, "usage: qt_drag_source X Y\n");
    return 2;
  }
  Source source;
  source.move(arguments[1].toInt(), arguments[2].toInt());
  // Read as it comes, unbuffered: a line left in a stream's buffer would wake
  // no notifier.
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, &source, [&] {
    std::array<char, 4096> chunk{};
    const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (got <= 0) {
      input.setEnabled(false);
      QApplication::quit();
      return;
    }
    pending.append(chunk.data(), static_cast<std::size_t>(got));
    std::string::size_type end = pending.find('\n');
    while (end != std::string::npos) {
      source.Command(pending.substr(0, end));
      pending.erase(0, end + 1);
      end = pending.find('\n');
    }
  });
  source.show();
  return QApplication::exec();
}
