// SPDX-License-Identifier: MIT
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QString>

class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace platform {

// A one-line text box whose long edits either happen whole or leave the box
// as it was, and keep no per-character undo history. The toolkit's own box
// records one undo step of 16 bytes for each character it inserts or removes
// (a 10^7-character paste: 268 MB of undo history, which no emptying of the
// box ever frees), and memory running out half-way through a paste leaves a
// text its layout cannot draw. Here a paste longer than kUndoableLength
// characters, and the removal or overtyping of a longer selection, build the
// new text first, make sure that a longer text's layout can be had, and then
// set it at once: the box keeps one undo step of its own, which Ctrl+Z (or
// the menu's Undo) takes back until the next edit. Shorter edits are the
// toolkit's, undoable as always; a short paste that fails puts the box back
// as it was. Every paste comes this way: the keys (Ctrl+V, Shift+Insert), the
// context menu's Paste and the middle button's paste of the selection; so do
// the deleting keys (Delete, Backspace, Ctrl+X, the word and line deletions)
// and the menu's Cut and Delete; and so do a dropped text (from this program
// or another: a drag from a toolkit that sends a large text in chunks
// arrives whole in the drop) and an input method's commit, each refused
// whole, the drag's source keeping its text, when memory does not suffice.
// For GuardedApplication each paste and
// long edit is a handler: a failure in the toolkit's work inside it comes
// back to it, and one after it is reported as coming after a done action.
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
  void dropEvent(QDropEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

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
  // Puts `with` in place of the selection (or at the cursor; at `at` when it
  // is given) as one step of this box's own undo.
  void ReplaceSelection(const QString& with, int at = -1);
  // Does the toolkit's own edit as a handler, the box put back as it was
  // when it fails.
  template <class Edit>
  void ShortEdit(Edit&& edit);
  // Does a key that takes away a long selection, or a long stretch that it
  // selects first (a word, the rest of the line); says whether it did.
  bool RemovesLongSelection(QKeyEvent& event);
  void UndoLongEdit();

  State before_long_edit_;
  bool long_edit_undoable_ = false;
  bool setting_own_text_ = false;
};

}  // namespace platform
