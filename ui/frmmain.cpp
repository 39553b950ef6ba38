#include "frmmain.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>
#include <vector>

#include "control_table.h"
#include "cpets.h"
#include "error_guard.h"
#include "message_box.h"
#include "pet_message.h"
#include "runtime_error.h"
#include "startup.h"

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToPixels(const layout::Control& control) {
  return {layout::ToPixels(control.left), layout::ToPixels(control.top),
          layout::ToPixels(control.width), layout::ToPixels(control.height)};
}

QWidget* Make(const layout::Control& control, QWidget* container) {
  const QString caption = ToQString(control.caption);
  QWidget* widget = nullptr;
  switch (control.kind) {
    case layout::Kind::Frame:
      widget = new QGroupBox(caption, container);
      break;
    case layout::Kind::Label: {
      auto* label = new QLabel(caption, container);
      // Set against the right edge of its box, next to its text box. Where
      // the toolkit's default font needs more room than the box, the box
      // grows to the left, so that the caption is never cut.
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      QRect box = ToPixels(control);
      box.setLeft(std::max(0, std::min(box.left(), box.right() + 1 - label->sizeHint().width())));
      label->setObjectName(ToQString(control.name));
      label->setGeometry(box);
      return label;
    }
    case layout::Kind::TextBox: {
      auto* text_box = new QLineEdit(container);
      text_box->setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
      widget = text_box;
      break;
    }
    case layout::Kind::CommandButton:
      widget = new QPushButton(caption, container);
      break;
  }
  widget->setObjectName(ToQString(control.name));
  widget->setGeometry(ToPixels(control));
  return widget;
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QDialog(parent, Qt::Window) {
  setObjectName(ToQString(layout::kWindow));
  setWindowTitle(ToQString(layout::kWindowCaption));
  const QSize client(layout::ToPixels(layout::kClientWidth),
                     layout::ToPixels(layout::kClientHeight));
  resize(client);
  setMinimumSize(client);
  CreateControls();
  platform::Guarded(this, [this] { Form_Load(); });
}

frmMain::~frmMain() = default;

void frmMain::CreateControls() {
  for (const auto& control : layout::kControls) {
    QWidget* container = control.container == layout::kWindow
                             ? this
                             : findChild<QWidget*>(ToQString(control.container));
    Make(control, container);
  }
  // The controls are reached by their names, as the table gives them.
  const auto control = [this](std::string_view name) {
    return findChild<QWidget*>(ToQString(name));
  };
  fraAddPet = qobject_cast<QGroupBox*>(control("fraAddPet"));
  Label1 = qobject_cast<QLabel*>(control("Label1"));
  txtPetName = qobject_cast<QLineEdit*>(control("txtPetName"));
  Label2 = qobject_cast<QLabel*>(control("Label2"));
  txtAnimalType = qobject_cast<QLineEdit*>(control("txtAnimalType"));
  Label3 = qobject_cast<QLabel*>(control("Label3"));
  txtBreed = qobject_cast<QLineEdit*>(control("txtBreed"));
  Label4 = qobject_cast<QLabel*>(control("Label4"));
  txtColor = qobject_cast<QLineEdit*>(control("txtColor"));
  cmdAdd = qobject_cast<QPushButton*>(control("cmdAdd"));
  cmdDisplay = qobject_cast<QPushButton*>(control("cmdDisplay"));
  cmdClear = qobject_cast<QPushButton*>(control("cmdClear"));
  cmdExit = qobject_cast<QPushButton*>(control("cmdExit"));

  // The tab order, by tab index. A label's access key passes the focus to the
  // first control after it in that order that takes the focus.
  std::vector<const layout::Control*> by_tab_index;
  by_tab_index.reserve(layout::kControls.size());
  for (const auto& entry : layout::kControls) {
    by_tab_index.push_back(&entry);
  }
  std::sort(by_tab_index.begin(), by_tab_index.end(),
            [](const auto* a, const auto* b) { return a->tabIndex < b->tabIndex; });
  QWidget* previous = nullptr;
  for (auto at = by_tab_index.begin(); at != by_tab_index.end(); ++at) {
    const layout::Control& entry = **at;
    if (entry.kind == layout::Kind::Label) {
      const auto next = std::find_if(at + 1, by_tab_index.end(),
                                     [](const auto* c) { return layout::TakesFocus(c->kind); });
      if (next != by_tab_index.end()) {
        qobject_cast<QLabel*>(control(entry.name))->setBuddy(control((*next)->name));
      }
    }
    if (layout::TakesFocus(entry.kind)) {
      QWidget* widget = control(entry.name);
      if (previous != nullptr) {
        setTabOrder(previous, widget);
      }
      previous = widget;
    }
  }

  cmdAdd->setDefault(true);
  const auto handle = [this](QPushButton* button, void (frmMain::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { platform::Guarded(this, [this, handler] { (this->*handler)(); }); });
  };
  handle(cmdAdd, &frmMain::cmdAdd_Click);
  handle(cmdDisplay, &frmMain::cmdDisplay_Click);
  handle(cmdClear, &frmMain::cmdClear_Click);
  handle(cmdExit, &frmMain::cmdExit_Click);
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
}

void frmMain::Form_Load() { objPets = std::make_unique<CPets>(); }

void frmMain::Form_Unload(bool& /*Cancel: left as it came*/) { objPets.reset(); }

void frmMain::cmdAdd_Click() {
  std::string strPetCode = objPets->NextPetCode();
  std::string strPetName = txtPetName->text().toStdString();
  std::string strAnimalType = txtAnimalType->text().toStdString();
  std::string strBreed = txtBreed->text().toStdString();
  std::string strColor = txtColor->text().toStdString();
  objPets->Add(std::move(strPetName), std::move(strAnimalType), std::move(strBreed),
               std::move(strColor), std::move(strPetCode));
  ClearFields();
}

void frmMain::cmdClear_Click() { ClearFields(); }

void frmMain::cmdDisplay_Click() {
  for (const auto& objPet : *objPets) {
    platform::MsgBox(this, PetInformationMessage(*objPet), platform::MsgBoxButtons::OkOnly,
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
  txtPetName->clear();
  txtAnimalType->clear();
  txtBreed->clear();
  txtColor->clear();
  txtPetName->setFocus();
}
