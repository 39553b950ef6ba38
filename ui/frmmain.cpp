// SPDX-License-Identifier: MIT
#include "ui/frmmain.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcutEvent>
#include <QStyleHints>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <new>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "pets/cpets.h"
#include "platform/core/runtime_error.h"
#include "platform/toolkit/errors/error_guard.h"
#include "platform/toolkit/message_box/message_box.h"
#include "platform/toolkit/startup/startup.h"
#include "platform/toolkit/text_box/text_box.h"
#include "ui/control_table.h"
#include "ui/pet_message.h"

namespace {

// The layout was drawn for the toolkit's default font of 9 points. Where the
// default font is larger, the whole layout grows by the ratio of its height
// and its average character width to those of the same family at 9 points,
// whichever is larger, as dialog units do; it never shrinks.
constexpr qreal kReferencePointSize = 9;

qreal LayoutScale(const QFont& font) {
  QFont reference(font);
  reference.setPointSizeF(kReferencePointSize);
  const QFontMetricsF now(font);
  const QFontMetricsF then(reference);
  return std::max(
      {qreal{1}, now.height() / then.height(), now.averageCharWidth() / then.averageCharWidth()});
}

int ToPixels(int twips, qreal scale) {
  return static_cast<int>(std::lround(layout::ToPixels(twips) * scale));
}

QRect ToPixels(const layout::Control& control, qreal scale) {
  return {ToPixels(control.left, scale), ToPixels(control.top, scale),
          ToPixels(control.width, scale), ToPixels(control.height, scale)};
}

void Place(QWidget* widget, const layout::Control& control, qreal scale) {
  QRect box = ToPixels(control, scale);
  if (control.kind == layout::Kind::Label) {
    // Where the font needs more room than the box, the box grows to the
    // left, so that the caption is never cut: its width as one line of text
    // (a label's size hint would lay it out three times over, 3 % of the
    // program's instructions up to its first drawing), and half a character
    // more, since the glyphs as drawn, each put on whole pixels, take up to
    // two pixels more than that width at 9 points.
    const QFontMetrics metrics(widget->font());
    const QString caption = QString::fromUtf8(control.caption).remove(QLatin1Char('&'));
    const int needed = metrics.horizontalAdvance(caption) + metrics.averageCharWidth() / 2;
    box.setLeft(std::max(0, std::min(box.left(), box.right() + 1 - needed)));
  }
  widget->setGeometry(box);
}

// The main window is built on a dialog for its default and cancel buttons,
// but is the program's main window: it is exposed to assistive technology as
// a window (a frame), not as a dialog.
QAccessibleInterface* MainWindowAccessible(const QString& class_name, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (class_name == QLatin1String("frmMain") && widget != nullptr) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  return nullptr;
}

// A key that clicks a button of the window when pressed: Enter, Esc, or an
// access key. Held down, it must not click again and again.
bool ClicksAButton(const QKeyEvent& key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape ||
         (key.modifiers() & Qt::AltModifier) != 0;
}

// After the fields are emptied and the focus is given to a text box, a screen
// reader must present that box as after any focus move. Emptying a box that
// holds text reports a caret move in it; Orca reads that event once the box
// has the focus, takes it for the focus move, presents nothing, and then
// drops the focus event as old news. A caret report sent after the focus
// step makes the early one stale (Orca skips a box's caret event when a later
// one of the same box is waiting), so the focus event is presented. Where the
// box had the focus already, the toolkit reports no focus: it is reported
// here, but a screen reader takes a focus report of the object it is on for
// no news (Orca: "Setting locusOfFocus to existing locusOfFocus"). From Qt
// 6.8 on the toolkit passes announcements, which Orca 48 speaks: the
// emptying and the focus are announced in words. Qt 6.4 has no such event.
// The fields are emptied and the focus given by then: a report that memory
// cannot carry is dropped, and the emptying is not taken for failed.
void ReportFocusAfterEmptying(QLineEdit& box, const QLabel& label, bool had_focus) noexcept {
  if (!box.hasFocus()) {
    return;  // the window is not active: no focus to report
  }
  try {
    if (had_focus) {
      QAccessibleEvent focus(&box, QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
      const QString where = QString(label.text()).remove(QLatin1Char('&'));
      QAccessibleAnnouncementEvent announcement(
          &box, QStringLiteral("Fields emptied. Focus in %1.").arg(where));
      QAccessible::updateAccessibility(&announcement);
#else
      static_cast<void>(label);
#endif
    }
    QAccessibleTextCursorEvent caret(&box, box.cursorPosition());
    QAccessible::updateAccessibility(&caret);
  } catch (const std::bad_alloc&) {
    return;
  }
}

// A field's text as a pet keeps it: UTF-8 in a string of its own length.
// QString::toStdString() of Qt 6.11 (not of 6.8) converts into a string
// made for the worst case, 3 bytes a character, and shortens it without
// giving the rest back: a pet would keep 30 MB for a name of 10^7 letters.
// A QByteArray's conversion copies just its bytes.
std::string StoredText(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

frmMain::frmMain(QWidget* parent)
    // A title bar with minimise and close and no maximise: the size is fixed.
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      user_flash_time_(QGuiApplication::styleHints()->cursorFlashTime()) {
  static const bool kAccessibleInstalled = [] {
    QAccessible::installFactory(&MainWindowAccessible);
    return true;
  }();
  static_cast<void>(kAccessibleInstalled);
  setObjectName(QString::fromUtf8(layout::kWindow));
  // The layout is fixed and its captions are English: the window stays left
  // to right where the user's language turns the toolkit right to left (its
  // frame's caption would move to the right while every control keeps its
  // place). The toolkit's own windows and menus still follow the language.
  setLayoutDirection(Qt::LeftToRight);
  setWindowTitle(QString::fromUtf8(layout::kWindowCaption));
  CreateControls();
  ApplyLayout();
  for (QLineEdit* text_box : {txtPetName, txtAnimalType, txtBreed, txtColor}) {
    // Received in the box's own context, not the window's: the toolkit
    // reports a text box whose edits reach another object as that object's
    // controller, and a text box controls no window.
    connect(text_box, &QLineEdit::textChanged, text_box, [this] { UpdateCaretBlink(); });
  }
  connect(qApp, &QApplication::focusChanged, this, &frmMain::UpdateCaretBlink);
  try {
    Form_Load();
  } catch (...) {
    platform::ReportCurrentException(this);
    throw platform::StartupFailed();
  }
}

frmMain::~frmMain() {
  // The dialog's own destructor hides the window, which changes the focus:
  // the window must not hear of it once it is half destroyed.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  QGuiApplication::styleHints()->setCursorFlashTime(user_flash_time_);
}

void frmMain::UpdateCaretBlink() {
  // The toolkit's text box lays its whole line out again at each blink of
  // the caret: with a million characters in the box, that is a third of a
  // core while nothing happens. Only the focused box blinks, so the caret
  // stops blinking (and stays shown) while the focused box holds a long text.
  constexpr qsizetype kLongText = 10000;
  const auto* focused = qobject_cast<const QLineEdit*>(focusWidget());
  const bool steady = focused != nullptr && focused->text().size() > kLongText;
  QGuiApplication::styleHints()->setCursorFlashTime(steady ? 0 : user_flash_time_);
}

// Creates a control of the toolkit's class `Widget` in `container`, named
// and captioned as its row says, and keeps it with its row for the layout
// and the tab order.
template <typename Widget>
Widget* frmMain::Create(const layout::Control& row, QWidget* container) {
  auto* widget = new Widget(container);
  widget->setObjectName(QString::fromUtf8(row.name));
  const QString caption = QString::fromUtf8(row.caption);
  if constexpr (std::is_same_v<Widget, QGroupBox>) {
    widget->setTitle(caption);
    // The caption at the left in any language: the toolkit draws text in the
    // application's direction, not the window's, and mirrors a plain left
    // alignment where the language is written right to left.
    widget->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  } else if constexpr (std::is_same_v<Widget, QLabel>) {
    widget->setText(caption);
    // Set against the right edge of its box, next to its text box.
    widget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  } else if constexpr (std::is_same_v<Widget, platform::TextBox>) {
    widget->setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
  } else {
    static_assert(std::is_same_v<Widget, QPushButton>);
    widget->setText(caption);
  }
  controls_.emplace_back(widget, &row);
  return widget;
}

void frmMain::CreateControls() {
  controls_.reserve(layout::kControls.size());
  fraAddPet = Create<QGroupBox>(layout::kFraAddPet, this);
  Label1 = Create<QLabel>(layout::kLabel1, fraAddPet);
  txtPetName = Create<platform::TextBox>(layout::kTxtPetName, fraAddPet);
  Label2 = Create<QLabel>(layout::kLabel2, fraAddPet);
  txtAnimalType = Create<platform::TextBox>(layout::kTxtAnimalType, fraAddPet);
  Label3 = Create<QLabel>(layout::kLabel3, fraAddPet);
  txtBreed = Create<platform::TextBox>(layout::kTxtBreed, fraAddPet);
  Label4 = Create<QLabel>(layout::kLabel4, fraAddPet);
  txtColor = Create<platform::TextBox>(layout::kTxtColor, fraAddPet);
  cmdAdd = Create<QPushButton>(layout::kCmdAdd, this);
  cmdDisplay = Create<QPushButton>(layout::kCmdDisplay, this);
  cmdClear = Create<QPushButton>(layout::kCmdClear, this);
  cmdExit = Create<QPushButton>(layout::kCmdExit, this);

  // A label's access key passes the focus to the text box beside it.
  Label1->setBuddy(txtPetName);
  Label2->setBuddy(txtAnimalType);
  Label3->setBuddy(txtBreed);
  Label4->setBuddy(txtColor);

  const std::array<std::pair<QPushButton*, void (frmMain::*)()>, 4> handlers{{
      {cmdAdd, &frmMain::cmdAdd_Click},
      {cmdDisplay, &frmMain::cmdDisplay_Click},
      {cmdClear, &frmMain::cmdClear_Click},
      {cmdExit, &frmMain::cmdExit_Click},
  }};
  for (const auto& [button, click] : handlers) {
    const auto handler = click;  // a copy: clang 14 captures no structured binding
    connect(button, &QPushButton::clicked, this,
            [this, handler] { platform::Guarded(this, [this, handler] { (this->*handler)(); }); });
  }
  cmdAdd->setDefault(true);

  // The tab order, by tab index, of those that take the focus (the labels
  // and the frame take none).
  std::vector<std::pair<QWidget*, const layout::Control*>> focusable;
  std::copy_if(controls_.begin(), controls_.end(), std::back_inserter(focusable),
               [](const auto& control) { return layout::TakesFocus(control.second->kind); });
  std::sort(focusable.begin(), focusable.end(), [](const auto& one, const auto& other) {
    return one.second->tab_index < other.second->tab_index;
  });
  QWidget* previous = nullptr;
  for (const auto& [widget, row] : focusable) {
    widget->installEventFilter(this);  // access keys, held keys: see eventFilter
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, widget);
    }
    previous = widget;
  }
}

void frmMain::ApplyLayout() {
  const qreal scale = LayoutScale(font());
  for (const auto& [widget, row] : controls_) {
    Place(widget, *row, scale);
  }
  // Fixed: the window neither grows nor shrinks, so it cannot be maximised
  // into empty space.
  setFixedSize(ToPixels(layout::kClientWidth, scale), ToPixels(layout::kClientHeight, scale));
}

void frmMain::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    ApplyLayout();
  }
  QDialog::changeEvent(event);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Shortcut:
      // The toolkit clicks a button on its access key with an animation,
      // a tenth of a second later; the keys typed meanwhile would land
      // before the handler runs. Here the click comes at once.
      if (auto* button = qobject_cast<QPushButton*>(watched);
          button != nullptr && !dynamic_cast<QShortcutEvent&>(*event).isAmbiguous()) {
        button->click();
        return true;
      }
      break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
      // A key held down repeats; a repeat of a key that clicks a button is
      // dropped, so that one press is one click. (A held Space clicks once
      // already: a button acts on its release.)
      if (const auto& key = dynamic_cast<const QKeyEvent&>(*event);
          key.isAutoRepeat() && ClicksAButton(key)) {
        event->accept();  // also keeps an access key's repeat from the shortcut
        return true;
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void frmMain::keyPressEvent(QKeyEvent* event) {
  // Esc clicks the cancel button from anywhere in the window; the dialog's
  // own handling would reject() instead, the path of a title-bar close.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    cmdExit->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmMain::closeEvent(QCloseEvent* event) {
  bool Cancel = false;
  platform::Guarded(this, [this, &Cancel] { Form_Unload(Cancel); });
  event->setAccepted(!Cancel);
  if (!Cancel) {
    // Unloaded: no handler runs again, whatever input is still queued for
    // the window (a key or a click sent in the same burst as the close).
    for (QPushButton* button : {cmdAdd, cmdDisplay, cmdClear, cmdExit}) {
      disconnect(button, &QPushButton::clicked, this, nullptr);
    }
    setEnabled(false);
  }
}

void frmMain::Form_Load() { objPets = std::make_unique<CPets>(); }

void frmMain::Form_Unload(bool& /*Cancel: left as it came*/) { objPets.reset(); }

void frmMain::cmdAdd_Click() {
  // Made before any pet is stored, so that the report of a failure after
  // the store needs no new memory: a copy of it shares its text.
  static const auto* const kAddedNotEmptied = new platform::RuntimeError(
      "The pet was added, but the fields could not be emptied: out of memory.");
  std::string pet_code = objPets->NextPetCode();
  std::string pet_name = StoredText(txtPetName->text());
  std::string animal_type = StoredText(txtAnimalType->text());
  std::string breed = StoredText(txtBreed->text());
  std::string color = StoredText(txtColor->text());
  objPets->Add(std::move(pet_name), std::move(animal_type), std::move(breed), std::move(color),
               std::move(pet_code));
  try {
    ClearFields();
  } catch (const std::bad_alloc&) {
    throw *kAddedNotEmptied;
  } catch (const std::exception& error) {
    const platform::RuntimeError report = [&] {
      try {
        return platform::RuntimeError(
            std::string("The pet was added, but the fields could not be emptied: ") + error.what());
      } catch (const std::bad_alloc&) {
        return *kAddedNotEmptied;
      }
    }();
    throw report;
  }
}

void frmMain::cmdClear_Click() { ClearFields(); }

void frmMain::cmdDisplay_Click() {
  for (const auto& pet : *objPets) {
    platform::MsgBox(this, PetInformationMessage(*pet), platform::MsgBoxButtons::OkOnly,
                     "Pet Information");
  }
}

void frmMain::cmdExit_Click() {
  if (!close()) {
    throw platform::RuntimeError("The window could not be unloaded.");
  }
  platform::EndProgram();
}

void frmMain::ClearFields() {
  const bool had_focus = txtPetName->hasFocus();
  // setText, not clear(): a text set by the program is no edit of the
  // user's, and leaves nothing to undo (clear() would keep the old text in
  // the undo history, at 16 bytes a character).
  txtPetName->setText(QString());
  txtAnimalType->setText(QString());
  txtBreed->setText(QString());
  txtColor->setText(QString());
  txtPetName->setFocus();
  ReportFocusAfterEmptying(*txtPetName, *Label1, had_focus);
}
