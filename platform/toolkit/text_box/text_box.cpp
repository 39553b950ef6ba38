// SPDX-License-Identifier: MIT
#include "platform/toolkit/text_box/text_box.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <cstddef>
#include <new>
#include <utility>

#include "platform/toolkit/errors/error_guard.h"

namespace platform {

namespace {

// The toolkit lays the whole line out at once: setting 10^6 to 3 * 10^7
// characters into a shown box raised the peak resident memory by 63 to 71
// bytes a character. Running out of memory inside that layout leaves the box
// unable to draw itself; before a longer text goes in, that much and a
// margin is asked for, as a probe.
constexpr qsizetype kLayoutBytesPerCharacter = 80;

// Whether a press of `key` can be one of the platform's paste keys (Ctrl+V,
// Shift+Insert, the Paste key...): matching a press against the bindings
// looks them up in the platform theme each time, 2,400 instructions, for
// every key typed.
bool CanBePaste(int key) {
  static const QList<int> kKeys = [] {
    QList<int> keys;
    for (const QKeySequence& binding : QKeySequence::keyBindings(QKeySequence::Paste)) {
      for (int i = 0; i < binding.count(); ++i) {
        keys.append(binding[i].key());
      }
    }
    return keys;
  }();
  return kKeys.contains(key);
}

void ProbeLayout(qsizetype length) {
  const auto bytes = static_cast<std::size_t>(length) * kLayoutBytesPerCharacter;
  // A call of the operator, not a new-expression, which the compiler could
  // leave out as unused. Untouched: no page of it is written.
  ::operator delete(::operator new(bytes));
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
  // Any change that is not this box's own long edit ends its undo step
  // (and frees the text it keeps): typing, an emptying by the program.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!setting_own_text_) {
      long_edit_undoable_ = false;
      before_long_edit_ = State();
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
  if (pasted.size() <= kUndoableLength && selectionLength() <= kUndoableLength) {
    ShortEdit([this, &pasted] { insert(pasted); });
    return;
  }
  ReplaceSelection(pasted);
}

template <class Edit>
void TextBox::ShortEdit(Edit&& edit) {
  // As a handler: a failure in the toolkit's work inside comes back here.
  HandlerScope scope;
  const State before = Current();
  try {
    std::forward<Edit>(edit)();
  } catch (...) {
    Restore(before);
    throw;
  }
  scope.Completed();
}

void TextBox::ReplaceSelection(const QString& with, int at) {
  HandlerScope scope;
  State before = Current();
  const bool replaces = at < 0 && hasSelectedText();
  const int start = at >= 0 ? at : replaces ? selectionStart() : cursorPosition();
  QString after = before.text;
  after.replace(start, replaces ? selectionLength() : 0, with);
  if (after.size() > before.text.size()) {
    ProbeLayout(after.size());
  }
  try {
    SetOwnText(after);
    setCursorPosition(static_cast<int>(start + with.size()));
  } catch (...) {
    Restore(before);
    throw;
  }
  before_long_edit_ = std::move(before);
  long_edit_undoable_ = true;
  scope.Completed();
}

void TextBox::UndoLongEdit() {
  const State before = before_long_edit_;
  Restore(before);
  long_edit_undoable_ = false;
  before_long_edit_ = State();
}

bool TextBox::RemovesLongSelection(QKeyEvent& event) {
  // As the toolkit's own box does these keys, up to the removal of the
  // selection, which is done here where it is long.
  if (event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Delete) ||
      (event.key() == Qt::Key_Backspace && (event.modifiers() & Qt::ControlModifier) == 0)) {
    if (selectionLength() <= kUndoableLength) {
      return false;
    }
    if (event.matches(QKeySequence::Cut)) {
      copy();
    }
  } else if (event.matches(QKeySequence::DeleteEndOfWord)) {
    cursorWordForward(true);
  } else if (event.matches(QKeySequence::DeleteStartOfWord) ||
             (event.key() == Qt::Key_Backspace && (event.modifiers() & Qt::ControlModifier) != 0)) {
    cursorWordBackward(true);
  } else if (event.matches(QKeySequence::DeleteEndOfLine)) {
    setSelection(cursorPosition(), static_cast<int>(text().size()));
    copy();
  } else if (event.matches(QKeySequence::DeleteCompleteLine)) {
    setSelection(0, static_cast<int>(text().size()));
    copy();
  } else if (const QString typed = event.text(); hasSelectedText() && !typed.isEmpty() &&
                                                 typed.front().isPrint() &&
                                                 (event.modifiers() & Qt::ControlModifier) == 0) {
    if (selectionLength() <= kUndoableLength) {
      return false;
    }
    ReplaceSelection(typed);
    return true;
  } else {
    return false;
  }
  // The selection made above is taken away by the toolkit's own removal when
  // it is short.
  if (selectionLength() > kUndoableLength) {
    ReplaceSelection(QString());
  } else if (hasSelectedText()) {
    del();
  }
  return true;
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  if (!isReadOnly() && CanBePaste(event->key()) && event->matches(QKeySequence::Paste)) {
    // Shift+Insert with Ctrl pastes the selection, as the toolkit's own box does.
    const bool selection = event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier) &&
                           QGuiApplication::clipboard()->supportsSelection();
    Paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
    event->accept();
    return;
  }
  if (long_edit_undoable_ && event->matches(QKeySequence::Undo)) {
    UndoLongEdit();
    event->accept();
    return;
  }
  if (!isReadOnly() && text().size() > kUndoableLength && RemovesLongSelection(*event)) {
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

void TextBox::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (isReadOnly() || data == nullptr || !data->hasText() || event->source() == this) {
    // Nothing to take, or a drag inside this box, whose text it holds
    // already: the toolkit's.
    QLineEdit::dropEvent(event);
    return;
  }
  const QString dropped = data->text();
  if (dropped.size() <= kUndoableLength) {
    ShortEdit([this, event] { QLineEdit::dropEvent(event); });
    return;
  }
  // Accepted only once it is in: a drag that moves text leaves it with its
  // source when the drop is refused.
  ReplaceSelection(dropped, cursorPositionAt(event->position().toPoint()));
  event->acceptProposedAction();
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
  if (isReadOnly() || event->commitString().size() <= kUndoableLength) {
    if (event->commitString().isEmpty()) {
      QLineEdit::inputMethodEvent(event);  // composing: nothing goes in yet
    } else {
      ShortEdit([this, event] { QLineEdit::inputMethodEvent(event); });
    }
    return;
  }
  // A long commit ends any composition: it goes in whole, or not at all.
  ReplaceSelection(event->commitString());
  event->accept();
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (menu == nullptr) {
    return;
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The menu's actions are the toolkit's own; those that edit are told
  // apart by their captions, which the toolkit translates in this context.
  const QString undo = QLineEdit::tr("&Undo");
  const QString paste = QLineEdit::tr("&Paste");
  const QString cut = QLineEdit::tr("Cu&t");
  const QString remove = QLineEdit::tr("Delete");
  const bool long_selection = selectionLength() > kUndoableLength;
  const auto take_over = [this](QAction* action, auto slot) {
    disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, slot);
  };
  for (QAction* action : menu->actions()) {
    const QString caption = action->text();
    if (caption.startsWith(paste)) {
      take_over(action, [this] { Paste(); });
    } else if (long_edit_undoable_ && caption.startsWith(undo)) {
      action->setEnabled(true);
      take_over(action, [this] { UndoLongEdit(); });
    } else if (long_selection && caption.startsWith(cut)) {
      take_over(action, [this] {
        copy();
        ReplaceSelection(QString());
      });
    } else if (long_selection && caption == remove) {
      take_over(action, [this] { ReplaceSelection(QString()); });
    }
  }
  menu->popup(event->globalPos());
}

}  // namespace platform
