// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

#include "platform/toolkit/message_box/prompt_text.h"

class QDialogButtonBox;
class QKeyEvent;
class QPushButton;

namespace platform {

class PromptView;

// The message box: the prompt in a PromptView, an OK button below it at the
// end of the row, as the style places a dialog's buttons, no icon. The box
// takes its size from the prompt's laid-out lines: a prompt whose lines fit
// in half the screen's height, at most as wide as the formula in the .cpp,
// is shown at its natural size; a longer one at the widest width, in a
// view that scrolls by lines. Wide enough for its title, and kept on the
// screen.
//
// The focus stays on OK; Ctrl+A and Ctrl+C select and copy, and the keys
// that scroll (Up, Down, Page Up, Page Down, Ctrl+Home, Ctrl+End) move the
// view. These keys are handled as key presses, not as shortcuts: the
// toolkit's shortcut map would take them before the application's event
// filters, among them the accessibility bridge, which passes every key to a
// screen reader's listeners first (the keypad's arrows are a screen
// reader's review keys).
class MessageBoxDialog final : public QDialog {
  Q_OBJECT

 public:
  MessageBoxDialog(QWidget* parent, const QString& title, PromptText prompt);

  // The prompt as given, its CR LF joined (PromptText::kept).
  [[nodiscard]] const QString& Prompt() const noexcept { return kept_; }
  [[nodiscard]] PromptView* View() const noexcept { return view_; }
  [[nodiscard]] QPushButton* OkButton() const noexcept { return ok_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  [[nodiscard]] QRect Available() const;
  void Place();
  [[nodiscard]] int TitleWidth() const;
  void FitSize();
  void KeepOnScreen();
  void Copy();
  bool Scroll(const QKeyEvent& event);

  QString kept_;
  PromptView* view_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  QPushButton* ok_ = nullptr;
  int max_height_ = 0;  // of the view, from the screen
};

}  // namespace platform
