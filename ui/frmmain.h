// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <memory>
#include <utility>
#include <vector>

class QCloseEvent;
class QEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class CPets;
namespace layout {
struct Control;
}

// The program's one window: four labelled entry fields in the frame
// "Pet Information" and the buttons Add Pet, Display Pets, Clear and Exit.
// A dialog, for its default-button handling: Enter clicks "&Add Pet" unless
// another button has the focus. Esc clicks "E&xit"; a close from the title
// bar unloads the window without it. Every handler runs through the default
// error handling, so no failure leaves a handler.
//
// It is still the program's main window: assistive technology is told it is
// a window, not a dialog. Its layout is fixed (so is its size), scaled up as a
// whole where the default font is larger than the one it was drawn for. Once
// unloaded it takes no more input, whatever is still queued for it.
//
// The constructor lays out the controls and runs the load handler; if that
// fails, the failure leaves the constructor and no window exists.
class frmMain final : public QDialog {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);
  Q_DISABLE_COPY_MOVE(frmMain)
  ~frmMain() override;

  // The window's pets, for the tests to look at: set from the load to the
  // unload, empty (nullptr) before and after.
  [[nodiscard]] const CPets* Pets() const noexcept { return objPets.get(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  template <typename Widget>
  Widget* Create(const layout::Control& row, QWidget* container);
  void ApplyLayout();
  void UpdateCaretBlink();
  void Form_Load();
  void Form_Unload(bool& Cancel);
  void cmdAdd_Click();
  void cmdClear_Click();
  void cmdDisplay_Click();
  void cmdExit_Click();
  void ClearFields();

  QGroupBox* fraAddPet = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* txtPetName = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* txtAnimalType = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* txtBreed = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* txtColor = nullptr;
  QPushButton* cmdAdd = nullptr;
  QPushButton* cmdDisplay = nullptr;
  QPushButton* cmdClear = nullptr;
  QPushButton* cmdExit = nullptr;

  // Each control with its row of the table (ui/control_table.h), in the
  // order of creation.
  std::vector<std::pair<QWidget*, const layout::Control*>> controls_;

  int user_flash_time_;  // the caret's blink as the desktop sets it

  std::unique_ptr<CPets> objPets;
};
