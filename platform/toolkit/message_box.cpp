#include "message_box.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QString>

namespace platform {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// QMessageBox sizes itself to its whole text and can grow far past the
// screen; it has no scrolling of its own. This one, once it has sized itself,
// moves its text into a scroll area if it would not fit on the screen.
class FittingMessageBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QScreen* shown_on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shown_on == nullptr) {
      return;
    }
    const QRect available = shown_on->availableGeometry();
    // Leave room for the window frame the window manager adds.
    const QSize limit = available.size() * 9 / 10;
    if (width() <= limit.width() && height() <= limit.height()) {
      return;
    }
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (label == nullptr || grid == nullptr || label->parentWidget() != this) {
      return;
    }
    const int at = grid->indexOf(label);
    int row = 0;
    int column = 0;
    int row_span = 1;
    int column_span = 1;
    grid->getItemPosition(at, &row, &column, &row_span, &column_span);
    grid->removeWidget(label);
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidget(label);
    grid->addWidget(scroller, row, column, row_span, column_span);
    setFixedSize(std::min(width(), limit.width()), std::min(height(), limit.height()));
    // Centre the box again, now that it is smaller.
    QRect frame = frameGeometry();
    frame.moveCenter(parentWidget() != nullptr && parentWidget()->isVisible()
                         ? parentWidget()->window()->frameGeometry().center()
                         : available.center());
    move(frame.topLeft());
  }
};

}  // namespace

void MsgBox(QWidget* parent, std::string_view prompt, MsgBoxButtons buttons,
            std::string_view title) {
  FittingMessageBox box(parent);
  box.setTextFormat(Qt::PlainText);
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(FromUtf8(title));
  QString text = FromUtf8(prompt);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box.setText(text);
  switch (buttons) {
    case MsgBoxButtons::OkOnly:
      box.setStandardButtons(QMessageBox::Ok);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
      break;
  }
  box.exec();
}

}  // namespace platform
