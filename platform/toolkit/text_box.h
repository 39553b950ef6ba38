// SPDX-License-Identifier: MIT
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QString>

class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;

namespace platform {

// A one-line text box whose paste either puts the whole text in or leaves
// the box as it was. The toolkit's own paste inserts the text first and then
// records one undo step of 16 bytes for each character (a 10^7-character
// paste: 268 MB of undo history, which no emptying of the box ever frees),
// and memory running out half-way leaves a text its layout cannot draw. Here
// a long paste (above kUndoableLength characters) builds the new text first,
// makes sure that its layout can be had, and then sets it at once: the box
// keeps no undo history of it but one step of its own, which Ctrl+Z takes
// back until the next edit. A short paste is the toolkit's, undoable as any;
// if it fails, the box is put back as it was. Every paste comes this way:
// the keys (Ctrl+V, Shift+Insert), the context menu's Paste, and the
// middle button's paste of the selection.
class TextBox : public QLineEdit {
  Q_OBJECT

 public:
  // The longest paste that goes into the toolkit's own undo history.
  static constexpr qsizetype kUndoableLength = 1 << 16;

  explicit TextBox(QWidget* parent = nullptr);

  // Pastes the text of the clipboard's `mode` in place of the selection, or
  // at the cursor; throws std::bad_alloc and leaves the box as it was when
  // memory does not suffice.
  void Paste(QClipboard::Mode mode = QClipboard::Clipboard);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct State {
    QString text;
    int cursor = 0;
    int selection_start = -1;
    int selection_length = 0;
  };
  [[nodiscard]] State Current() const;
  void Restore(const State& state);
  void SetOwnText(const QString& text);
  void UndoLongPaste();

  State before_long_paste_;
  bool long_paste_undoable_ = false;
  bool setting_own_text_ = false;
};

}  // namespace platform
