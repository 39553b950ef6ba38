// SPDX-License-Identifier: MIT
// The toolkit's own texts follow the user's locale, the window's do not: run
// with LANG=de_DE.UTF-8, a text box's context menu is in German while every
// caption of the window stays as laid out. Run with a right-to-left locale
// (he_IL, ar_EG), the toolkit turns right-to-left while the window looks
// exactly as it does under C. PETSHOP_TEST_LOCALE names the locale the run
// is meant to have.

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

#include "platform/toolkit/startup/startup.h"
#include "tests/support/strict_warnings.h"
#include "ui/control_table.h"
#include "ui/frmmain.h"

class TranslationTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { petshop_testing::FailOnUnexpectedWarnings(); }
  void initTestCase() {
    QCOMPARE(QLocale().name(), qEnvironmentVariable("PETSHOP_TEST_LOCALE"));
    const platform::ProgramInfo program{"petshop", "1.0.0", "", "org.petshop.PetShop", {}};
    platform::detail::SetUpApplication(program);
    // The toolkit's translation sets its direction: right-to-left where the
    // language is written so.
    QCOMPARE(QGuiApplication::layoutDirection(), QLocale().textDirection());
    // A still caret, so that two grabs of a window are alike.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
  }

  void contextMenuIsInTheUsersLanguage() {
    frmMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("txtPetName"));
    QVERIFY(field != nullptr);
    QTest::keyClicks(field, QStringLiteral("Rex"));
    QStringList texts;
    // The menu runs its own event loop: read and close it from inside.
    QTimer::singleShot(0, [&texts] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) {
        return;
      }
      for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
          texts.append(action->text());
        }
      }
      menu->close();
    });
    // The offscreen platform can neither raise the popup nor grab the keyboard.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
    // Through the window, as the window system delivers a click: the toolkit
    // turns the right button into a context-menu request.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                      field->mapTo(&window, field->rect().center()));
    const QHash<QString, QStringList> expected{
        {"de_DE",
         {"&Rückgängig\tStrg+Z", "Wieder&herstellen\tStrg+Y", "&Ausschneiden\tStrg+X",
          "&Kopieren\tStrg+C", "Einf&ügen\tStrg+V", "Löschen", "Alles auswählen\tStrg+A"}},
        // Hebrew keeps the key's letter left to right with an embedding mark.
        {"he_IL",
         {"&בטל\tCtrl+\u202AZ", "בצע &שוב\tCtrl+\u202AY", "&גזור\tCtrl+\u202AX",
          "הע&תק\tCtrl+\u202AC", "ה&דבק\tCtrl+\u202AV", "מחק", "בחר הכל\tCtrl+\u202AA"}},
        {"ar_EG",
         {"&تراجع\tCtrl+Z", "أ&عد\tCtrl+Y", "&قصّ\tCtrl+X", "ا&نسخ\tCtrl+C", "أل&صق\tCtrl+V", "احذف",
          "حدّد الكلّ\tCtrl+A"}}};
    QVERIFY2(expected.contains(QLocale().name()), qPrintable(QLocale().name()));
    QCOMPARE(texts, expected.value(QLocale().name()));
  }

  void captionsStayAsLaidOut() {
    frmMain window;
    QCOMPARE(window.windowTitle(), QString::fromUtf8(layout::kWindowCaption.data()));
    for (const layout::Control& control : layout::kControls) {
      const auto name =
          QString::fromUtf8(control.name.data(), static_cast<qsizetype>(control.name.size()));
      const auto caption =
          QString::fromUtf8(control.caption.data(), static_cast<qsizetype>(control.caption.size()));
      auto* widget = window.findChild<QWidget*>(name);
      QVERIFY2(widget != nullptr, qPrintable(name));
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), caption);
      } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), caption);
      } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
        QCOMPARE(frame->title(), caption);
      }
    }
  }

  // Under any locale the window is drawn pixel for pixel as under C, where
  // the toolkit runs left to right: the same window, grabbed once in the
  // locale's direction and once with the toolkit turned left to right.
  void windowLooksAsUnderC() {
    const auto grab = [](std::vector<std::pair<QString, QRect>>& places) {
      frmMain window;
      window.show();
      window.activateWindow();
      if (!QTest::qWaitForWindowActive(&window)) {
        return QImage();
      }
      QTest::keyClicks(window.focusWidget(), QStringLiteral("Rex"));
      for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->objectName().isEmpty()) {
          places.emplace_back(widget->objectName(), widget->geometry());
        }
      }
      return window.grab().toImage();
    };
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    std::vector<std::pair<QString, QRect>> here;
    std::vector<std::pair<QString, QRect>> under_c;
    const QImage in_locale = grab(here);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    const QImage left_to_right = grab(under_c);
    QGuiApplication::setLayoutDirection(direction);
    QVERIFY(!in_locale.isNull() && !left_to_right.isNull());
    QCOMPARE(here, under_c);
    QCOMPARE(in_locale.size(), left_to_right.size());
    QRect differs;
    for (int y = 0; y < in_locale.height(); ++y) {
      for (int x = 0; x < in_locale.width(); ++x) {
        if (in_locale.pixel(x, y) != left_to_right.pixel(x, y)) {
          differs |= QRect(x, y, 1, 1);
        }
      }
    }
    if (!differs.isNull()) {
      QTemporaryDir dir;
      dir.setAutoRemove(false);
      in_locale.save(dir.filePath(QStringLiteral("in-locale.png")));
      left_to_right.save(dir.filePath(QStringLiteral("left-to-right.png")));
      QFAIL(qPrintable(QStringLiteral("the window differs from its left-to-right drawing in "
                                      "(%1,%2) %3x%4; both drawings are in %5")
                           .arg(differs.x())
                           .arg(differs.y())
                           .arg(differs.width())
                           .arg(differs.height())
                           .arg(dir.path())));
    }
  }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
