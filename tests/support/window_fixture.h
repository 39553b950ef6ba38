// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "pets/cpets.h"
#include "platform/core/ref.h"
#include "tests/support/message_box_watcher.h"
#include "tests/support/strict_warnings.h"
#include "ui/frmmain.h"

struct PetTexts {
  QString name, type, breed, color;
};

Q_DECLARE_METATYPE(PetTexts)
Q_DECLARE_METATYPE(MessageBoxWatcher::CloseBy)

// A fresh, shown and active main window for every test function, driven
// through the window system's own key events, with what a test looks at.
class WindowFixture : public QObject {
  Q_OBJECT

  std::unique_ptr<frmMain> window_;

 protected:
  // The window under test, or null once ResetWindow() has destroyed it.
  [[nodiscard]] frmMain* Window() const { return window_.get(); }
  // Destroys the window under test and puts `window` (not yet shown) in its place.
  void ResetWindow(std::unique_ptr<frmMain> window = nullptr) { window_ = std::move(window); }

  template <class T = QWidget>
  T* Control(const char* name) const {
    auto* control = window_->findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) {
      qFatal("no control %s", name);
    }
    return control;
  }
  [[nodiscard]] QWindow* Handle() const { return window_->windowHandle(); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QTest::keyClick(Handle(), key, modifiers);
  }
  // Holds a key down: its press, `repeats` repeated release and press pairs
  // as the window system sends them for a held key, and the final release.
  void Hold(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text, int repeats) const {
    qt_handleKeyEvent(Handle(), QEvent::KeyPress, key, modifiers, text, false);
    for (int i = 0; i < repeats; ++i) {
      qt_handleKeyEvent(Handle(), QEvent::KeyRelease, key, modifiers, text, true);
      qt_handleKeyEvent(Handle(), QEvent::KeyPress, key, modifiers, text, true);
    }
    qt_handleKeyEvent(Handle(), QEvent::KeyRelease, key, modifiers, text, false);
  }
  // Types each character as a key press that carries its text, as an input
  // method does for characters that have no key of their own.
  void Type(const QString& text) const {
    for (const char32_t code_point : text.toUcs4()) {
      const QString character = QString::fromUcs4(&code_point, 1);
      QTest::sendKeyEvent(QTest::Click, Handle(), Qt::Key_unknown, character, Qt::NoModifier);
    }
  }
  void FillFields(const PetTexts& pet) const {
    Control<QLineEdit>("txtPetName")->setFocus();
    Type(pet.name);
    Key(Qt::Key_Tab);
    Type(pet.type);
    Key(Qt::Key_Tab);
    Type(pet.breed);
    Key(Qt::Key_Tab);
    Type(pet.color);
  }
  [[nodiscard]] QStringList FieldTexts() const {
    return {Control<QLineEdit>("txtPetName")->text(), Control<QLineEdit>("txtAnimalType")->text(),
            Control<QLineEdit>("txtBreed")->text(), Control<QLineEdit>("txtColor")->text()};
  }
  [[nodiscard]] QString Focused() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
  }
  // References of our own to the stored pets: once the window lets its pets
  // go, each is the pet's only one (UseCount() == 1).
  [[nodiscard]] std::vector<platform::Ref<CPet>> WatchPets() const {
    std::vector<platform::Ref<CPet>> watched;
    for (const auto& pet : *window_->Pets()) {
      watched.emplace_back(pet);
    }
    return watched;
  }
  [[nodiscard]] QList<PetTexts> StoredPets() const {
    QList<PetTexts> pets;
    for (const auto& pet : *window_->Pets()) {
      pets.append({QString::fromStdString(pet->PetName()),
                   QString::fromStdString(pet->AnimalType()), QString::fromStdString(pet->Breed()),
                   QString::fromStdString(pet->Color())});
    }
    return pets;
  }
  // Runs `action` inside an event loop and says whether the program was
  // ended: the end stops every running event loop with status 0.
  bool EndsProgram(const std::function<void()>& action) const {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { action(); });
    QTimer::singleShot(300, &loop, [&] { loop.exit(42); });
    return loop.exec() == 0;
  }

 private Q_SLOTS:
  void init() {
    petshop_testing::FailOnUnexpectedWarnings();
    window_ = std::make_unique<frmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanup() {
    window_.reset();
    // A test that ended the program has left the request to end standing,
    // which would end every later event loop at once; one pass of the main
    // loop consumes it, as the real program's end does.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a window was left over");
  }
};
