// SPDX-License-Identifier: MIT
#include "ui/frmmain.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pets/cpets.h"
#include "platform/toolkit/message_box/prompt_view.h"
#include "tests/support/message_box_watcher.h"
#include "tests/support/window_fixture.h"
#include "ui/control_table.h"
#include "ui/pet_message.h"

using CloseBy = MessageBoxWatcher::CloseBy;

class FrmMainTest : public WindowFixture {
  Q_OBJECT

 private Q_SLOTS:
  void loadCreatesThePetsAndFocusStartsInPetName() {
    QVERIFY(Window()->Pets() != nullptr);
    QCOMPARE(Window()->Pets()->Count(), 0);
    QCOMPARE(Focused(), QStringLiteral("txtPetName"));
    QCOMPARE(Window()->windowTitle(), QStringLiteral("Pet Shop"));
    QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
  }

  void tabCycle_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("to");
    const QStringList order = {"txtPetName", "txtAnimalType", "txtBreed", "txtColor",
                               "cmdAdd",     "cmdDisplay",    "cmdClear", "cmdExit"};
    for (qsizetype i = 0; i < order.size(); ++i) {
      const QString& next = order[(i + 1) % order.size()];
      QTest::addRow("Tab from %s", qPrintable(order[i])) << order[i] << false << next;
      QTest::addRow("Shift+Tab from %s", qPrintable(next)) << next << true << order[i];
    }
  }
  void tabCycle() {
    QFETCH(QString, from);
    QFETCH(bool, backwards);
    QFETCH(QString, to);
    Control(from.toLatin1().constData())->setFocus();
    QCOMPARE(Focused(), from);
    Key(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(Focused(), to);
  }

  // The tab order as the window has it, walked from the window itself as the
  // toolkit walks it (its first control is the one focused on showing), and
  // the labels' buddies; and the same from the table's tab indexes, from
  // which the window sets both.
  void tabOrderAndBuddiesFollowTheTable() {
    const QStringList tab_order = {"txtPetName", "txtAnimalType", "txtBreed", "txtColor",
                                   "cmdAdd",     "cmdDisplay",    "cmdClear", "cmdExit"};
    const QList<std::pair<QString, QString>> buddies = {{"Label1", "txtPetName"},
                                                        {"Label2", "txtAnimalType"},
                                                        {"Label3", "txtBreed"},
                                                        {"Label4", "txtColor"}};
    QStringList chain;
    for (QWidget* at = Window()->nextInFocusChain(); at != Window(); at = at->nextInFocusChain()) {
      if ((at->focusPolicy() & Qt::TabFocus) != 0) {
        chain << at->objectName();
      }
    }
    QCOMPARE(chain, tab_order);
    for (const auto& [label, text_box] : buddies) {
      QCOMPARE(Control<QLabel>(qPrintable(label))->buddy()->objectName(), text_box);
    }

    // The table: those that take the focus, by tab index, and after each
    // label the first of them, its buddy.
    for (const auto& control : layout::kControls) {
      QCOMPARE(Control(control.name.data())->focusPolicy() != Qt::NoFocus,
               layout::TakesFocus(control.kind));
    }
    auto by_tab_index = layout::kControls;
    std::ranges::sort(by_tab_index, {}, &layout::Control::tab_index);
    QStringList focusable;
    QList<std::pair<QString, QString>> next_after_label;
    for (std::size_t at = 0; at < by_tab_index.size(); ++at) {
      const layout::Control& control = by_tab_index.at(at);
      if (layout::TakesFocus(control.kind)) {
        focusable << QString::fromUtf8(control.name);
      }
      if (control.kind != layout::Kind::Label) {
        continue;
      }
      const auto after = std::span(by_tab_index).subspan(at + 1);
      const auto buddy =
          std::ranges::find_if(after, [](const auto& c) { return layout::TakesFocus(c.kind); });
      QVERIFY(buddy != after.end());
      next_after_label.append({QString::fromUtf8(control.name), QString::fromUtf8(buddy->name)});
    }
    QCOMPARE(focusable, tab_order);
    QCOMPARE(next_after_label, buddies);
  }

  void labelAccessKeysMoveTheFocus_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("Alt+N from a button") << "cmdDisplay" << int(Qt::Key_N) << "txtPetName";
    QTest::newRow("Alt+N from a text box") << "txtColor" << int(Qt::Key_N) << "txtPetName";
    QTest::newRow("Alt+T") << "txtPetName" << int(Qt::Key_T) << "txtAnimalType";
    QTest::newRow("Alt+B") << "cmdExit" << int(Qt::Key_B) << "txtBreed";
    QTest::newRow("Alt+O") << "txtPetName" << int(Qt::Key_O) << "txtColor";
  }
  void labelAccessKeysMoveTheFocus() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    Control(from.toLatin1().constData())->setFocus();
    Key(Qt::Key(key), Qt::AltModifier);
    QCOMPARE(Focused(), to);
  }

  void buttonKeysClickTheirButton_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("clicked");
    const auto alt = Qt::KeyboardModifiers(Qt::AltModifier);
    const auto none = Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("Alt+A") << "txtBreed" << int(Qt::Key_A) << alt << "cmdAdd";
    QTest::newRow("Alt+D") << "txtPetName" << int(Qt::Key_D) << alt << "cmdDisplay";
    QTest::newRow("Alt+C, not the colour label")
        << "txtPetName" << int(Qt::Key_C) << alt << "cmdClear";
    QTest::newRow("Alt+X") << "cmdAdd" << int(Qt::Key_X) << alt << "cmdExit";
    for (const char* box : {"txtPetName", "txtAnimalType", "txtBreed", "txtColor"}) {
      QTest::addRow("Enter in %s", box) << box << int(Qt::Key_Return) << none << "cmdAdd";
    }
    QTest::newRow("keypad Enter") << "txtBreed" << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier) << "cmdAdd";
    QTest::newRow("Enter on Display")
        << "cmdDisplay" << int(Qt::Key_Return) << none << "cmdDisplay";
    QTest::newRow("Enter on Clear") << "cmdClear" << int(Qt::Key_Return) << none << "cmdClear";
    QTest::newRow("Enter on Add") << "cmdAdd" << int(Qt::Key_Return) << none << "cmdAdd";
    QTest::newRow("Space on Display") << "cmdDisplay" << int(Qt::Key_Space) << none << "cmdDisplay";
    QTest::newRow("Space on Clear") << "cmdClear" << int(Qt::Key_Space) << none << "cmdClear";
    QTest::newRow("Space on Exit") << "cmdExit" << int(Qt::Key_Space) << none << "cmdExit";
    for (const char* from : {"txtPetName", "txtColor", "cmdAdd", "cmdDisplay", "cmdClear"}) {
      QTest::addRow("Esc from %s", from) << from << int(Qt::Key_Escape) << none << "cmdExit";
    }
  }
  void buttonKeysClickTheirButton() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, clicked);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QStringList buttons = {"cmdAdd", "cmdDisplay", "cmdClear", "cmdExit"};
    for (const QString& name : buttons) {
      spies.push_back(std::make_unique<QSignalSpy>(
          Control<QPushButton>(name.toLatin1().constData()), &QPushButton::clicked));
    }
    Control(from.toLatin1().constData())->setFocus();
    const QStringList before = FieldTexts();
    QTest::keyClick(Handle(), Qt::Key(key), modifiers);
    const auto target = buttons.indexOf(clicked);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
      QCOMPARE(spies[static_cast<std::size_t>(i)]->count(), i == target ? 1 : 0);
    }
    QCOMPARE(FieldTexts(), before);  // Enter and Esc are never characters
  }

  void spaceInATextBoxIsACharacter() {
    Type(QStringLiteral("a b"));
    QCOMPARE(Control<QLineEdit>("txtPetName")->text(), QStringLiteral("a b"));
    QCOMPARE(Window()->Pets()->Count(), 0);
  }

  void clickingALabelOrTheFrameKeepsTheFocus() {
    Control("txtBreed")->setFocus();
    QTest::mouseClick(Control("Label1"), Qt::LeftButton);
    QCOMPARE(Focused(), QStringLiteral("txtBreed"));
    QTest::mouseClick(Control("fraAddPet"), Qt::LeftButton, {}, QPoint(5, 100));
    QCOMPARE(Focused(), QStringLiteral("txtBreed"));
  }

  void addStoresTheFieldsAsTypedThenClears_data() {
    QTest::addColumn<PetTexts>("pet");
    QTest::newRow("plain") << PetTexts{"Rex", "Dog", "Beagle", "Brown"};
    QTest::newRow("empty") << PetTexts{};
    QTest::newRow("spaces kept") << PetTexts{"  Rex ", " Dog", "Beagle  ", " "};
    QTest::newRow("markup and Unicode")
        << PetTexts{"<b>x</b>", "<img src=x>", QString::fromUtf8("Chat \u00e9\U0001F408"), "&amp;"};
  }
  void addStoresTheFieldsAsTypedThenClears() {
    QFETCH(PetTexts, pet);
    FillFields(pet);
    Key(Qt::Key_Return);
    QCOMPARE(Window()->Pets()->Count(), 1);
    const auto stored = StoredPets().front();
    QCOMPARE(stored.name, pet.name);
    QCOMPARE(stored.type, pet.type);
    QCOMPARE(stored.breed, pet.breed);
    QCOMPARE(stored.color, pet.color);
    QCOMPARE(Window()->Pets()->Item(" 1")->PetName(), pet.name.toStdString());
    QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
    QCOMPARE(Focused(), QStringLiteral("txtPetName"));
  }

  void clearEmptiesTheFieldsAndKeepsThePets() {
    FillFields({"Rex", "Dog", "Beagle", "Brown"});
    QTest::mouseClick(Control("cmdAdd"), Qt::LeftButton);
    FillFields({"Tom", "Cat", "Tabby", "Grey"});
    QTest::mouseClick(Control("cmdClear"), Qt::LeftButton);
    QCOMPARE(FieldTexts(), QStringList({{}, {}, {}, {}}));
    QCOMPARE(Focused(), QStringLiteral("txtPetName"));
    QCOMPARE(Window()->Pets()->Count(), 1);
    MessageBoxWatcher boxes;
    QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
    QCOMPARE(boxes.Texts(),
             QStringList({"Pet Name: Rex\n\nAnimal Type: Dog\nBreed: Beagle\nColor: Brown"}));
  }

  void displayShowsEachPetInOrderHoweverTheBoxIsClosed_data() {
    QTest::addColumn<CloseBy>("closeBy");
    QTest::newRow("Enter") << CloseBy::Enter;
    QTest::newRow("Esc") << CloseBy::Escape;
    QTest::newRow("Space") << CloseBy::Space;
    QTest::newRow("click OK") << CloseBy::ClickOk;
    QTest::newRow("title bar") << CloseBy::TitleBar;
  }
  void displayShowsEachPetInOrderHoweverTheBoxIsClosed() {
    QFETCH(CloseBy, closeBy);
    const QList<PetTexts> pets = {{"Rex", "Dog", "Beagle", "Brown"},
                                  {},
                                  {" Tom ", "Cat", "", "  "},
                                  {"Rex", "Dog", "Beagle", "Brown"},
                                  {"<b>x</b>", "<img src=x>", "a&b", "C&olor"}};
    for (const auto& pet : pets) {
      FillFields(pet);
      Key(Qt::Key_Return);
    }
    MessageBoxWatcher boxes(closeBy);
    QSignalSpy exits(Control<QPushButton>("cmdExit"), &QPushButton::clicked);
    QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
    QCOMPARE(boxes.Texts(),
             QStringList({
                 "Pet Name: Rex\n\nAnimal Type: Dog\nBreed: Beagle\nColor: Brown",
                 "Pet Name: \n\nAnimal Type: \nBreed: \nColor: ",
                 "Pet Name:  Tom \n\nAnimal Type: Cat\nBreed: \nColor:   ",
                 "Pet Name: Rex\n\nAnimal Type: Dog\nBreed: Beagle\nColor: Brown",
                 "Pet Name: <b>x</b>\n\nAnimal Type: <img src=x>\nBreed: a&b\nColor: C&olor",
             }));
    for (const auto& box : boxes.Seen()) {
      QCOMPARE(box.title, QStringLiteral("Pet Information"));
      QVERIFY(!box.icon);
      QCOMPARE(box.buttons, 1);
    }
    QCOMPARE(exits.count(), 0);  // Esc in a box is the box's own
    QCOMPARE(Window()->Pets()->Count(), 5);
    QVERIFY(Window()->isVisible());
  }

  void messagesShowMarkupAsPlainText() {
    FillFields({"<b>x</b>", "", "", ""});
    Key(Qt::Key_Return);
    MessageBoxWatcher boxes;
    boxes.OnBox([](platform::MessageBoxDialog* box) {
      QVERIFY(box->findChildren<QLabel*>().isEmpty());  // nothing that could read markup
      auto* prompt = box->findChild<platform::PromptView*>(QStringLiteral("petshop_prompt"));
      QVERIFY(prompt != nullptr);
      QVERIFY(prompt->isVisible());
      QVERIFY(prompt->Text().startsWith(QStringLiteral("Pet Name: <b>x</b>")));
    });
    QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
    QCOMPARE(boxes.Seen().size(), 1);
  }

  void petMessageJoinsItsFiveLinesWithCrLf() {
    CPet pet;
    pet.PetCode(" 9");
    pet.PetName(" Rex ");
    pet.AnimalType("Dog");
    pet.Breed("");
    pet.Color("<b>Brown</b>");
    QCOMPARE(
        PetInformationMessage(pet),
        std::string("Pet Name:  Rex \r\n\r\nAnimal Type: Dog\r\nBreed: \r\nColor: <b>Brown</b>"));
  }

  void displayWithNoPetsShowsNothing() {
    MessageBoxWatcher boxes;
    QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
    QVERIFY(boxes.Seen().isEmpty());
    QCOMPARE(Window()->Pets()->Count(), 0);
  }

  void aLongNameIsStoredAndShownWholeInABoxThatFits() {
    const QString name(100000, QLatin1Char('n'));
    Control<QLineEdit>("txtPetName")->setFocus();
    Control<QLineEdit>("txtPetName")->insert(name);  // as a paste would
    Key(Qt::Key_Return);
    QCOMPARE(Window()->Pets()->Item(" 1")->PetName().size(), std::size_t{100000});
    MessageBoxWatcher boxes(CloseBy::ClickOk);
    QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
    QCOMPARE(boxes.Seen().size(), 1);
    QCOMPARE(boxes.Seen().front().text,
             "Pet Name: " + name + "\n\nAnimal Type: \nBreed: \nColor: ");
    QVERIFY(boxes.Seen().front().fits_on_screen);
  }

  void aMegabyteInEachFieldIsAddedAndShownWhole() {
    const QString megabyte(1 << 20, QLatin1Char('m'));
    for (const char* field : {"txtPetName", "txtAnimalType", "txtBreed", "txtColor"}) {
      Control<QLineEdit>(field)->setFocus();
      Control<QLineEdit>(field)->insert(megabyte);  // as a paste would
    }
    Key(Qt::Key_Return);
    const auto pet = Window()->Pets()->Item(" 1");
    QCOMPARE(pet->PetName().size(), std::size_t{1} << 20);
    QCOMPARE(pet->Color().size(), std::size_t{1} << 20);
    MessageBoxWatcher boxes(CloseBy::ClickOk);
    QTest::mouseClick(Control("cmdDisplay"), Qt::LeftButton);
    QCOMPARE(boxes.Seen().size(), 1);
    QCOMPARE(boxes.Seen().front().text, "Pet Name: " + megabyte + "\n\nAnimal Type: " + megabyte +
                                            "\nBreed: " + megabyte + "\nColor: " + megabyte);
    QVERIFY(boxes.Seen().front().fits_on_screen);
  }

  void exitUnloadsReleasesEveryPetAndEndsTheProgram() {
    for (const char* name : {"a", "b", "c"}) {
      FillFields({name, "", "", ""});
      Key(Qt::Key_Return);
    }
    const auto watched = WatchPets();
    QCOMPARE(watched.size(), std::size_t{3});
    QVERIFY(EndsProgram([this] { Key(Qt::Key_Escape); }));
    QVERIFY(Window()->Pets() == nullptr);
    for (const auto& pet : watched) {
      QCOMPARE(pet.UseCount(), std::size_t{1});
    }
    QVERIFY(!Window()->isVisible());
  }

  void titleBarCloseUnloadsWithoutExitClick() {
    FillFields({"a", "", "", ""});
    Key(Qt::Key_Return);
    const auto watched = WatchPets();
    QSignalSpy exits(Control<QPushButton>("cmdExit"), &QPushButton::clicked);
    QVERIFY(!EndsProgram([this] {
      QCloseEvent close;  // what the window system sends for the title bar's close
      QApplication::sendEvent(Handle(), &close);
    }));
    QCOMPARE(exits.count(), 0);
    QVERIFY(Window()->Pets() == nullptr);
    QCOMPARE(watched.front().UseCount(), std::size_t{1});
    QVERIFY(!Window()->isVisible());
  }

  // A screen reader's press on a button clicks it a tenth of a second
  // later, with the toolkit's animation. The window closed in between is
  // unloaded when the click lands: no handler runs (Add and Display would
  // use the released pets, Clear would empty the fields, Exit would unload
  // and end the program again).
  void aPressLandingAfterTheCloseRunsNoHandler_data() {
    QTest::addColumn<QString>("button");
    for (const char* button : {"cmdAdd", "cmdDisplay", "cmdClear", "cmdExit"}) {
      QTest::newRow(button) << button;
    }
  }
  void aPressLandingAfterTheCloseRunsNoHandler() {
    QFETCH(QString, button);
    FillFields({"Rex", "", "", ""});
    Key(Qt::Key_Return);
    FillFields({"Tom", "Cat", "", ""});
    auto* pressed = Control<QPushButton>(button.toLatin1().constData());
    QSignalSpy clicks(pressed, &QPushButton::clicked);
    MessageBoxWatcher boxes;
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(pressed)->actionInterface();
    QVERIFY(actions != nullptr);
    const bool ended = EndsProgram([&] {
      actions->doAction(QAccessibleActionInterface::pressAction());
      QCloseEvent close;  // the title bar's close, which does not end the program itself
      QApplication::sendEvent(Handle(), &close);
      QVERIFY(clicks.wait(5000));  // the click has landed on the unloaded window
    });
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!ended);
    QVERIFY(Window()->Pets() == nullptr);
    QVERIFY(boxes.Seen().isEmpty());
    QCOMPARE(FieldTexts(), QStringList({"Tom", "Cat", "", ""}));
  }

  // An unloaded window takes no input: what is typed in the same burst as
  // the close changes no field.
  void keysTypedAfterTheCloseChangeNothing() {
    FillFields({"Rex", "Dog", "", ""});
    Control("txtPetName")->setFocus();
    QCloseEvent close;
    QApplication::sendEvent(Handle(), &close);
    Type(QStringLiteral("Tom"));
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Tab);
    Key(Qt::Key_O, Qt::AltModifier);
    Type(QStringLiteral("Grey"));
    QCOMPARE(FieldTexts(), QStringList({"Rex", "Dog", "", ""}));
  }

  void layoutMatchesTheTableInDeviceIndependentPixels() {
    const auto check = [this] {
      QCOMPARE(Window()->size(), QSize(419, 224));
      for (const auto& control : layout::kControls) {
        QWidget* widget = Control(control.name.data());
        const QRect want(control.left / 15, control.top / 15, control.width / 15,
                         control.height / 15);
        if (control.kind == layout::Kind::Label) {
          // A label keeps its right edge, top and height; it may grow leftwards.
          QCOMPARE(widget->geometry().right(), want.right());
          QCOMPARE(widget->geometry().top(), want.top());
          QCOMPARE(widget->height(), want.height());
          QVERIFY(widget->geometry().left() <= want.left());
          QVERIFY(widget->width() >= widget->sizeHint().width());
        } else {
          QCOMPARE(widget->geometry(), want);
        }
        QCOMPARE(widget->parentWidget()->objectName(), QString::fromUtf8(control.container));
      }
    };
    check();
    QCOMPARE(Control("txtPetName")->mapTo(Window(), QPoint(0, 0)), QPoint(128, 48));
    QCOMPARE(Control("txtPetName")->size(), QSize(81, 19));
    QCOMPARE(Control("cmdAdd")->pos(), QPoint(312, 24));
    QCOMPARE(Control("cmdAdd")->size(), QSize(81, 33));
    // In the screen's own pixels the window scales with it.
    const qreal ratio = Window()->devicePixelRatioF();
    QCOMPARE(qreal(Window()->grab().size().width()), qRound(419 * ratio) * 1.0);
    QCOMPARE(qreal(Window()->grab().size().height()), qRound(224 * ratio) * 1.0);
  }

  // A larger default font scales the whole layout, so that no caption or
  // text is cut and the proportions stay; a smaller one changes nothing.
  void aLargerDefaultFontScalesTheWholeLayout_data() {
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("newWindow");
    QTest::newRow("7 pt: as drawn") << qreal(7) << true;
    QTest::newRow("9 pt: as drawn") << qreal(9) << true;
    QTest::newRow("11 pt") << qreal(11) << true;
    QTest::newRow("14 pt") << qreal(14) << true;
    QTest::newRow("12 pt, set while the window is open") << qreal(12) << false;
  }
  void aLargerDefaultFontScalesTheWholeLayout() {
    QFETCH(qreal, points);
    QFETCH(bool, newWindow);
    const QFont original = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(original); });
    QFont font = original;
    font.setPointSizeF(points);
    QApplication::setFont(font);
    if (newWindow) {
      ResetWindow(std::make_unique<frmMain>());
      Window()->show();
      QVERIFY(QTest::qWaitForWindowExposed(Window()));
    } else {
      QCoreApplication::processEvents();  // the toolkit posts the font's change to open windows
    }
    // (The window system applies a new size to a shown window later; the
    // size asked for is known at once.)
    const QSize client = Window()->minimumSize();
    const qreal scale = client.width() / 419.0;
    if (points <= 9) {
      QCOMPARE(client, QSize(419, 224));
    } else {
      QVERIFY2(scale > 1, qPrintable(QString::number(scale)));
    }
    QCOMPARE(Window()->maximumSize(), client);
    QVERIFY(qAbs(client.height() - 224 * scale) <= 1);
    for (const auto& control : layout::kControls) {
      QWidget* widget = Control(control.name.data());
      // 15 twips to the pixel (every entry is a whole number of pixels), then scaled.
      const auto scaled = [scale](int twips) { return qRound(twips / 15.0 * scale); };
      const QRect want(scaled(control.left), scaled(control.top), scaled(control.width),
                       scaled(control.height));
      const QRect got = widget->geometry();
      const auto near = [](int a, int b) { return qAbs(a - b) <= 1; };
      const QString where = QString::fromLatin1(control.name.data());
      QVERIFY2(near(got.right(), want.right()) && near(got.top(), want.top()) &&
                   near(got.height(), want.height()),
               qPrintable(where));
      if (control.kind != layout::Kind::Label) {
        QVERIFY2(near(got.left(), want.left()) && near(got.width(), want.width()),
                 qPrintable(where));
      }
      // Every caption and every line of text fits its control.
      const QFontMetrics metrics(widget->font());
      const QString caption = QString::fromUtf8(control.caption).remove(QLatin1Char('&'));
      const QStyle* style = widget->style();
      switch (control.kind) {
        case layout::Kind::CommandButton:
          QVERIFY2(metrics.horizontalAdvance(caption) +
                           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) <=
                       got.width(),
                   qPrintable(where));
          QVERIFY2(metrics.height() <= got.height(), qPrintable(where));
          break;
        case layout::Kind::TextBox:
          QVERIFY2(metrics.height() + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) <=
                       got.height(),
                   qPrintable(where));
          break;
        case layout::Kind::Label: {
          QVERIFY2(metrics.horizontalAdvance(caption) <= got.width(), qPrintable(where));
          QVERIFY2(metrics.height() <= got.height(), qPrintable(where));
          // Drawn, no stroke of the caption touches the label's left edge
          // (where it would be cut off).
          const QImage drawn = widget->grab().toImage();
          const QRgb background = drawn.pixel(0, 0);
          for (int y = 0; y < drawn.height(); ++y) {
            QVERIFY2(drawn.pixel(0, y) == background, qPrintable(where + " is cut on the left"));
          }
          break;
        }
        case layout::Kind::Frame:
          QVERIFY2(metrics.horizontalAdvance(caption) <= got.width(), qPrintable(where));
          break;
      }
    }
  }

  // The layout is fixed, and so is the window's size: it cannot be enlarged
  // or maximised into empty space.
  void theWindowHasAFixedSize() {
    QCOMPARE(Window()->minimumSize(), QSize(419, 224));
    QCOMPARE(Window()->maximumSize(), QSize(419, 224));
    Window()->resize(800, 600);
    QCOMPARE(Window()->size(), QSize(419, 224));
    QCOMPARE(Control("cmdExit")->geometry(), QRect(312, 168, 81, 33));
  }

  // It is the program's main window, a dialog only in how it is built.
  void screenReadersSeeAWindowNotADialog() {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Window());
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Pet Shop"));
    QCOMPARE(accessible->childCount(), 5);  // the frame and the four buttons
  }

  // Every control's caption as the window shows it, with its access key:
  // a failure names the control and both captions.
  void captionsShowTheirAccessKeys_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    const std::array<std::pair<const char*, const char*>, 13> rows{{
        {"fraAddPet", "Pet Information"},
        {"Label1", "Pet &Name"},
        {"txtPetName", ""},
        {"Label2", "Animal &Type"},
        {"txtAnimalType", ""},
        {"Label3", "&Breed"},
        {"txtBreed", ""},
        {"Label4", "C&olor"},
        {"txtColor", ""},
        {"cmdAdd", "&Add Pet"},
        {"cmdDisplay", "&Display Pets"},
        {"cmdClear", "&Clear"},
        {"cmdExit", "E&xit"},
    }};
    for (const auto& [control, caption] : rows) {
      QTest::addRow("%s \"%s\"", control, caption) << control << caption;
    }
  }

  void captionsShowTheirAccessKeys() {
    QFETCH(QString, control);
    QFETCH(QString, caption);
    const QWidget* widget = Control<QWidget>(qPrintable(control));
    QString shown;
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget); frame != nullptr) {
      shown = frame->title();
    } else if (const auto* label = qobject_cast<const QLabel*>(widget); label != nullptr) {
      shown = label->text();
    } else if (const auto* field = qobject_cast<const QLineEdit*>(widget); field != nullptr) {
      shown = field->text();
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget); button != nullptr) {
      shown = button->text();
    } else {
      QFAIL(qPrintable(control + QStringLiteral(" is none of a frame, label, field or button")));
    }
    QCOMPARE(shown, caption);
  }

  // Enter clicks Add Pet, and no other button.
  void addPetIsTheOneDefaultButton() {
    QVERIFY(Control<QPushButton>("cmdAdd")->isDefault());
    for (const char* other : {"cmdDisplay", "cmdClear", "cmdExit"}) {
      QVERIFY2(!Control<QPushButton>(other)->isDefault(), other);
    }
  }

  void screenReadersNameEachControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("txtPetName") << "txtPetName"
                                << "Pet Name";
    QTest::newRow("txtAnimalType") << "txtAnimalType"
                                   << "Animal Type";
    QTest::newRow("txtBreed") << "txtBreed"
                              << "Breed";
    QTest::newRow("txtColor") << "txtColor"
                              << "Color";
    QTest::newRow("cmdAdd") << "cmdAdd"
                            << "Add Pet";
    QTest::newRow("cmdDisplay") << "cmdDisplay"
                                << "Display Pets";
    QTest::newRow("cmdClear") << "cmdClear"
                              << "Clear";
    QTest::newRow("cmdExit") << "cmdExit"
                             << "Exit";
  }
  void screenReadersNameEachControl() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(Control(control.toLatin1().constData()));
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), name);
  }

  void textBoxesHaveNoLengthLimitOfTheirOwn() {
    auto* box = Control<QLineEdit>("txtColor");
    box->setFocus();
    box->insert(QString(40000, QLatin1Char('c')));
    QCOMPARE(box->text().size(), 40000);
  }
};

QTEST_MAIN(FrmMainTest)
#include "frmmain_test.moc"
