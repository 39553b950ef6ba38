#pragma once

#include <QDialog>

#include <memory>

class QCloseEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class CPets;

// The program's one window: four labelled entry fields in the frame
// "Pet Information" and the buttons Add Pet, Display Pets, Clear and Exit.
// A dialog, for its default-button handling: Enter clicks "&Add Pet" unless
// another button has the focus. Esc clicks "E&xit"; a close from the title
// bar unloads the window without it. Every handler runs through the default
// error handling, so no failure leaves a handler.
class frmMain final : public QDialog {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);
  Q_DISABLE_COPY_MOVE(frmMain)
  ~frmMain() override;

  // The window's pets, to look at: set from the load to the unload, empty
  // (nullptr) before and after.
  [[nodiscard]] const CPets* Pets() const noexcept { return objPets.get(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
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

  std::unique_ptr<CPets> objPets;
};
