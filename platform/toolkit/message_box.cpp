#include "message_box.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QString>
#include <QStyle>

#include <algorithm>

#include "long_text_view.h"

namespace platform {
namespace {

// Prompts up to this many characters go in the box's own label: they fit on
// any screen, and the label lays them out quickly.
constexpr qsizetype kLongPrompt = 1000;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Puts a long prompt in a scrolling view in place of the box's own label,
// which would size the box to the whole text, past the screen, and whose
// layout is quadratic in the length of a long unbroken run. The label keeps
// the text (QMessageBox::text()) but is taken out of the layout.
void ScrollLongPrompt(QMessageBox& box, QWidget* parent, const QString& text) {
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  const int at = grid != nullptr && label != nullptr ? grid->indexOf(label) : -1;
  if (at < 0) {
    return;  // not the layout this is written for: keep the box as it is
  }
  const QScreen* screen = parent != nullptr && parent->screen() != nullptr
                              ? parent->screen()
                              : QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  // Narrower than the width from which QMessageBox starts to re-wrap its
  // label (half the screen, at most 500).
  const int width = std::min(available.width() / 2, 500) - 80;
  auto* area = new QScrollArea(&box);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
  auto* view = new LongTextView(text, width - bar);
  view->setFont(label->font());
  view->setObjectName(QStringLiteral("petshop_long_prompt"));
  area->setWidget(view);
  area->setFixedSize(width, std::min(view->height(), available.height() / 2));
  int row = 0;
  int column = 0;
  int row_span = 1;
  int column_span = 1;
  grid->getItemPosition(at, &row, &column, &row_span, &column_span);
  grid->removeWidget(label);
  label->hide();
  grid->addWidget(area, row, column, row_span, column_span);
}

}  // namespace

void MsgBox(QWidget* parent, std::string_view prompt, MsgBoxButtons buttons,
            std::string_view title) {
  QMessageBox box(parent);
  box.setTextFormat(Qt::PlainText);
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(FromUtf8(title));
  QString text = FromUtf8(prompt);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box.setText(text);
  if (text.size() > kLongPrompt) {
    ScrollLongPrompt(box, parent, text);
  }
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
