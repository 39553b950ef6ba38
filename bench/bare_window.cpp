// SPDX-License-Identifier: MIT
// The yardstick for start-up: a bare Qt window with the same thirteen
// controls, captions and geometry, and no behaviour behind them.

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

// Builds a fixed-geometry dialog, shows it and runs the event loop until it is closed. Each
// control is made with new under a parent, so the window deletes them all; the application is
// declared first because it must outlive the widgets.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog window(nullptr, Qt::Window);
  window.setWindowTitle(QStringLiteral("Pet Shop"));
  window.resize(419, 224);
  auto* frame = new QGroupBox(QStringLiteral("Pet Information"), &window);
  frame->setGeometry(16, 16, 265, 177);
  const std::array labels = {"Pet &Name", "Animal &Type", "&Breed", "C&olor"};
  for (int row = 0; row < 4; ++row) {
    auto* label = new QLabel(QString::fromLatin1(labels.at(row)), frame);
    // Row 2 starts 8 pixels further right but is 8 narrower, so every label ends at x = 99 (40 +
    // 59 = 32 + 67).
    label->setGeometry(row == 2 ? 40 : 32, 32 + row * 32, row == 2 ? 59 : 67, 17);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* field = new QLineEdit(frame);
    field->setGeometry(112, 32 + row * 32, 81, 19);
    // The ampersand shortcut in a label's text moves focus to its buddy, so the field must exist
    // first.
    label->setBuddy(field);
  }
  const std::array buttons = {"&Add Pet", "&Display Pets", "&Clear", "E&xit"};
  for (int row = 0; row < 4; ++row) {
    auto* button = new QPushButton(QString::fromLatin1(buttons.at(row)), &window);
    button->setGeometry(312, 24 + row * 48, 81, 33);
    if (row == 0) {
      // Enter in a text field presses this button.
      button->setDefault(true);
    }
  }
  window.show();
  return QApplication::exec();
}
