// SPDX-License-Identifier: MIT
// The toolkit's own texts follow the user's locale, the window's do not: run
// with LANG=de_DE.UTF-8, a text box's context menu is in German while every
// caption of the window stays as laid out.

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "platform/toolkit/startup.h"
#include "tests/ui/strict_warnings.h"
#include "ui/control_table.h"
#include "ui/frmmain.h"

class TranslationTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { petshop_testing::FailOnUnexpectedWarnings(); }
  void initTestCase() {
    QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    const platform::ProgramInfo program{"petshop", "1.0.0", "", "org.petshop.PetShop", {}};
    platform::detail::SetUpApplication(program);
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
      if (menu == nullptr) return;
      for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts.append(action->text());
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
    const QStringList german{"&Rückgängig\tStrg+Z",    "Wieder&herstellen\tStrg+Y",
                             "&Ausschneiden\tStrg+X",  "&Kopieren\tStrg+C",
                             "Einf&ügen\tStrg+V",      "Löschen",
                             "Alles auswählen\tStrg+A"};
    QCOMPARE(texts, german);
  }

  void captionsStayAsLaidOut() {
    frmMain window;
    QCOMPARE(window.windowTitle(), QString::fromUtf8(layout::kWindowCaption.data()));
    for (const layout::Control& control : layout::kControls) {
      const auto name =
          QString::fromUtf8(control.name.data(), static_cast<qsizetype>(control.name.size()));
      const auto caption =
          QString::fromUtf8(control.caption.data(), static_cast<qsizetype>(control.caption.size()));
      QWidget* widget = window.findChild<QWidget*>(name);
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
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
