// SPDX-License-Identifier: MIT
#include "platform/toolkit/text_box.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cstddef>
#include <new>

namespace platform {

namespace {

// The toolkit lays the whole line out at once, in several arrays of a few
// to some tens of bytes per character; running out of memory inside that
// layout leaves the box unable to draw itself. So much is asked for, as a
// probe, before a long text goes in.
constexpr qsizetype kLayoutBytesPerCharacter = 64;

void ProbeLayout(qsizetype length) {
  const auto bytes = static_cast<std::size_t>(length) * kLayoutBytesPerCharacter;
  // A call of the operator, not a new-expression, which the compiler could
  // leave out as unused. Untouched: no page of it is written.
  ::operator delete(::operator new(bytes));
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
  // Any change that is not this box's own long paste ends its undo step
  // (and frees the text it keeps): typing, an emptying by the program.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!setting_own_text_) {
      long_paste_undoable_ = false;
      before_long_paste_ = State();
    }
  });
}

TextBox::State TextBox::Current() const {
  return {text(), cursorPosition(), selectionStart(), selectionLength()};
}

void TextBox::Restore(const State& state) {
  SetOwnText(state.text);
  if (state.selection_start >= 0) {
    setSelection(state.selection_start, state.selection_length);
  } else {
    setCursorPosition(state.cursor);
  }
}

void TextBox::SetOwnText(const QString& text) {
  setting_own_text_ = true;
  try {
    setText(text);
  } catch (...) {
    setting_own_text_ = false;
    throw;
  }
  setting_own_text_ = false;
}

void TextBox::Paste(QClipboard::Mode mode) {
  if (isReadOnly()) {
    return;
  }
  const QString pasted = QGuiApplication::clipboard()->text(mode);
  if (pasted.isEmpty() && !hasSelectedText()) {
    return;
  }
  State before = Current();
  if (pasted.size() <= kUndoableLength) {
    try {
      insert(pasted);
    } catch (...) {
      Restore(before);
      throw;
    }
    return;
  }
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  QString after = before.text;
  after.replace(start, hasSelectedText() ? selectionLength() : 0, pasted);
  ProbeLayout(after.size());
  try {
    SetOwnText(after);
    setCursorPosition(static_cast<int>(start + pasted.size()));
  } catch (...) {
    Restore(before);
    throw;
  }
  before_long_paste_ = std::move(before);
  long_paste_undoable_ = true;
}

void TextBox::UndoLongPaste() {
  const State before = before_long_paste_;
  Restore(before);
  long_paste_undoable_ = false;
  before_long_paste_ = State();
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  if (!isReadOnly() && event->matches(QKeySequence::Paste)) {
    // Shift+Insert with Ctrl pastes the selection, as the toolkit's own box does.
    const bool selection = event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier) &&
                           QGuiApplication::clipboard()->supportsSelection();
    Paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
    event->accept();
    return;
  }
  if (long_paste_undoable_ && event->matches(QKeySequence::Undo)) {
    UndoLongPaste();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && !isReadOnly() &&
      QGuiApplication::clipboard()->supportsSelection()) {
    deselect();
    Paste(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (menu == nullptr) {
    return;
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The menu's Undo and Paste are the toolkit's own; they are told apart by
  // their captions, which the toolkit translates in this same context.
  const QString undo = QLineEdit::tr("&Undo");
  const QString paste = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    if (action->text().startsWith(paste)) {
      disconnect(action, &QAction::triggered, nullptr, nullptr);
      connect(action, &QAction::triggered, this, [this] { Paste(); });
    } else if (long_paste_undoable_ && action->text().startsWith(undo)) {
      disconnect(action, &QAction::triggered, nullptr, nullptr);
      action->setEnabled(true);
      connect(action, &QAction::triggered, this, [this] { UndoLongPaste(); });
    }
  }
  menu->popup(event->globalPos());
}

}  // namespace platform
