// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

#include "platform/toolkit/message_box/message_box_dialog.h"

// What a user saw of one message box.
struct SeenBox {
  QString title;
  QString text;
  bool icon = false;  // a picture in the box
  qsizetype buttons = 0;
  bool fits_on_screen = false;
};

// Watches for modal message boxes while the code under test waits in one,
// records each and closes it as a user would: a key, a click on OK, or the
// window's close. A box is taken once it is the active window and a widget
// in it has the focus, as a user's keys find it; until then (the window
// system activates a shown window later) it is looked at again on the next
// tick.
class MessageBoxWatcher {
 public:
  enum class CloseBy { Enter, Escape, Space, ClickOk, TitleBar };

  explicit MessageBoxWatcher(CloseBy how = CloseBy::Enter) : how_(how) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  // Called with each box before it is closed; may do anything a user could.
  void OnBox(std::function<void(platform::MessageBoxDialog*)> hook) { hook_ = std::move(hook); }

  [[nodiscard]] const QList<SeenBox>& Seen() const { return seen_; }
  [[nodiscard]] QStringList Texts() const {
    QStringList texts;
    for (const auto& box : seen_) {
      texts << box.text;
    }
    return texts;
  }

 private:
  void Poll() {
    auto* box = qobject_cast<platform::MessageBoxDialog*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || box == last_ || !box->isActiveWindow()) {
      return;
    }
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != box) {
      return;
    }
    last_ = box;
    // A real platform activates the box after showing it, if at all: under
    // Wine, Windows' platform leaves the focus on the window when the
    // program has had no input from the user, as here. A user clicks the
    // box first; act once it has the focus.
    if (QApplication::activeWindow() != box) {
      box->activateWindow();
      (void)QTest::qWaitFor([box] { return QApplication::activeWindow() == box; });
    }
    const QRect screen = box->screen()->availableGeometry();
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    const bool icon = std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
      return label->isVisible() && !label->pixmap().isNull();
    });
    seen_.append({box->windowTitle(), box->Prompt(), icon,
                  box->findChildren<QAbstractButton*>().size(),
                  screen.contains(box->frameGeometry())});
    if (hook_) {
      hook_(box);
    }
    QWindow* window = box->windowHandle();
    switch (how_) {
      case CloseBy::Enter:
        QTest::keyClick(window, Qt::Key_Return);
        break;
      case CloseBy::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
      case CloseBy::Space:
        QTest::keyClick(window, Qt::Key_Space);
        break;
      case CloseBy::ClickOk:
        QTest::mouseClick(box->OkButton(), Qt::LeftButton);
        break;
      case CloseBy::TitleBar: {
        QCloseEvent close;
        QApplication::sendEvent(window, &close);
        break;
      }
    }
  }

  CloseBy how_;
  std::function<void(platform::MessageBoxDialog*)> hook_;
  QTimer timer_;
  QList<SeenBox> seen_;
  QPointer<platform::MessageBoxDialog> last_;  // empty once that box is gone
};
