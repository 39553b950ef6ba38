// SPDX-License-Identifier: MIT
#include "platform/toolkit/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QString>
#include <QStyle>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/toolkit/long_text_view.h"
#include "platform/toolkit/prompt_label.h"

namespace platform {
namespace {

// Prompts longer than this go in the hand-drawn view whatever their size:
// the toolkit lays a long unbroken run out in quadratic time.
constexpr qsizetype kLabelLimit = 1000;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] constexpr bool IsControl(char16_t c) {
  // Bitwise, without branches, so that the scan below vectorizes.
  return ((static_cast<unsigned>(c < 0x20) & static_cast<unsigned>(c != u'\n') &
           static_cast<unsigned>(c != u'\t')) |
          static_cast<unsigned>(c == 0x7f)) != 0;
}

// The first control character other than a line break or a tab at or after
// `from`, or the end. By hand because QString has no search for a set of
// characters: each block's lowest character (a vector minimum) says whether
// the block needs a closer look.
qsizetype FindControl(QStringView text, qsizetype from) {
  constexpr qsizetype kBlock = 64;
  const char16_t* data = text.utf16();
  const qsizetype size = text.size();
  const auto scan = [data](qsizetype at, qsizetype end) {
    for (; at < end; ++at) {
      if (IsControl(data[at])) {  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        return at;
      }
    }
    return end;
  };
  qsizetype at = from;
  for (; at + kBlock <= size; at += kBlock) {
    char16_t lowest = 0xffff;
    unsigned deletes = 0;
    for (qsizetype i = 0; i < kBlock; ++i) {
      const char16_t c = data[at + i];  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
      lowest = std::min(lowest, c);
      deletes |= static_cast<unsigned>(c == 0x7f);
    }
    if (lowest < 0x20 || deletes != 0) {
      const qsizetype found = scan(at, at + kBlock);
      if (found < at + kBlock) {
        return found;
      }
    }
  }
  return scan(at, size);
}

// CR LF become the toolkit's line break, in place: the characters between
// two control characters move at most once. Says whether other control
// characters than the line break and the tab remain. (QString::replace of
// the pair took 18 ms on a 10^7-character prompt; this and the search for
// other control characters, one pass, 2 ms.)
bool JoinCrLf(QString& text) {
  qsizetype read = FindControl(text, 0);
  if (read == text.size()) {
    return false;
  }
  bool others = false;
  QChar* data = text.data();
  const qsizetype size = text.size();
  qsizetype write = read;
  while (read < size) {
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    const bool pair =
        data[read] == QLatin1Char('\r') && read + 1 < size && data[read + 1] == QLatin1Char('\n');
    others = others || !pair;
    data[write++] = pair ? QChar(u'\n') : data[read];
    read += pair ? 2 : 1;
    const qsizetype next = FindControl(QStringView(data, size), read);
    std::memmove(data + write, data + read, static_cast<std::size_t>(next - read) * sizeof(QChar));
    // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    write += next - read;
    read = next;
  }
  text.truncate(write);
  return others;
}

// The prompt as shown and as read to assistive technology: other control
// characters than the line break and the tab become their visible pictures
// (U+2400...), character for character. A NUL would otherwise end the text
// for a screen reader (the accessibility bus cannot carry it) and be drawn
// as a box glyph.
QString Shown(const QString& text) {
  qsizetype at = FindControl(text, 0);
  QString shown = text;
  QChar* data = shown.data();
  // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  for (; at < shown.size(); at = FindControl(shown, at + 1)) {
    const char16_t code = data[at].unicode();
    data[at] = QChar(code == 0x7f ? char16_t{0x2421} : static_cast<char16_t>(0x2400 + code));
  }
  // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  return shown;
}

// A message box whose text sits in a widget of ours, placed in the cell of
// the box's own label: a selectable label when the text fits on the screen,
// the scrolling LongTextView otherwise. Wide enough for its title. Ctrl+A and
// Ctrl+C select and copy, and the keys that scroll move the long view, while
// the focus stays on OK. These keys are handled as key presses, not as
// shortcuts: the toolkit's shortcut map would take them before the
// application's event filters, among them the accessibility bridge, which
// passes every key to a screen reader's listeners first (the keypad's
// arrows are a screen reader's review keys).
class PromptBox final : public QMessageBox {
 public:
  PromptBox(QWidget* parent, const QString& title, const QString& original, QString shown)
      : QMessageBox(parent) {
    setTextFormat(Qt::PlainText);
    setIcon(QMessageBox::NoIcon);
    setWindowTitle(title);
    setText(original);  // QMessageBox::text() keeps the prompt as given
    setStandardButtons(QMessageBox::Ok);
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
    Place(std::move(shown));
  }

 protected:
  bool event(QEvent* event) override {
    const bool done = QMessageBox::event(event);
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::LayoutRequest:
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::ScreenChangeInternal:
        FitTitle();
        KeepOnScreen();
        break;
      case QEvent::Resize:
      case QEvent::Move:  // the window manager's placement too
        KeepOnScreen();
        break;
      default:
        break;
    }
    return done;
  }

  // The OK button, which has the focus, would move it on Up and Down: the
  // box's own keys go to the box first.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && Scroll(dynamic_cast<QKeyEvent&>(*event))) {
      event->accept();
      return true;
    }
    return QMessageBox::eventFilter(watched, event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::SelectAll)) {
      SelectAll();
    } else if (event->matches(QKeySequence::Copy)) {
      Copy();
    } else if (Scroll(*event)) {
      // scrolled the long view
    } else {
      QMessageBox::keyPressEvent(event);
      return;
    }
    event->accept();
  }

 private:
  [[nodiscard]] QRect Available() const {
    const QWidget* over = parentWidget();
    const QScreen* screen = over != nullptr && over->screen() != nullptr
                                ? over->screen()
                                : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  }

  void Place(QString shown) {
    const QRect available = Available();
    // Narrower than the width from which QMessageBox starts to re-wrap a
    // label (half the screen, at most 500), with room for its margins.
    const int max_width = std::max(100, std::min(available.width() / 2, 500) - 80);
    const int max_height = std::max(60, available.height() / 2);
    QWidget* content = nullptr;
    if (shown.size() <= kLabelLimit) {
      auto* label = new PromptLabel(shown, this);
      label->setObjectName(QStringLiteral("petshop_prompt"));
      label->ensurePolished();
      // As the label lays itself out: a line as long as its text, wrapped
      // at words to the widest line allowed; a word wider than that would
      // run off the edge.
      const QFontMetrics metrics(label->font());
      const QRect natural =
          metrics.boundingRect(QRect(0, 0, max_width, INT_MAX / 2), Qt::TextWordWrap, shown);
      if (natural.width() <= max_width && natural.height() <= max_height) {
        label->setFixedSize(natural.size());
        label_ = label;
        content = label;
      } else {
        delete label;
      }
    }
    if (content == nullptr) {
      view_ = new LongTextView(std::move(shown), this);
      view_->setObjectName(QStringLiteral("petshop_long_prompt"));
      view_->ensurePolished();
      view_->setFixedWidth(max_width);
      view_->setFixedHeight(view_->FitHeight(max_height));
      content = view_;
      if (QAbstractButton* ok = button(QMessageBox::Ok)) {
        ok->installEventFilter(this);
      }
    }

    auto* own = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    const int at = grid != nullptr && own != nullptr ? grid->indexOf(own) : -1;
    if (at < 0) {
      // Not the layout this is written for (a test watches for it): the
      // text still shows, below the button.
      qWarning("PromptBox: the message box has no label cell; the prompt goes at its end");
      if (own != nullptr) {
        own->hide();
      }
      layout()->addWidget(content);
      return;
    }
    int row = 0;
    int column = 0;
    int row_span = 1;
    int column_span = 1;
    grid->getItemPosition(at, &row, &column, &row_span, &column_span);
    grid->removeWidget(own);
    own->hide();
    grid->addWidget(content, row, column, row_span, column_span, Qt::AlignLeft | Qt::AlignTop);
  }

  // Room for the title as the window manager draws it, in a font of its
  // own that a program cannot read: the title in the wider of the title-bar
  // font the platform reports (the Windows caption font there) and the box's
  // own font, both in bold as title bars often are, and a quarter more for a
  // larger or wider face; beside it the bar's icon and four buttons (window
  // menu, minimise, maximise, close), five squares as tall as a bar twice
  // that font's height. No wider than the screen, with the window's frame.
  [[nodiscard]] int TitleWidth() const {
    int text = 0;
    int height = 0;
    for (QFont font : {QFontDatabase::systemFont(QFontDatabase::TitleFont), this->font()}) {
      font.setBold(true);
      const QFontMetrics metrics(font);
      text = std::max(text, metrics.horizontalAdvance(windowTitle()));
      height = std::max(height, metrics.height());
    }
    const int bar = 5 * 2 * height;
    const int frame = frameGeometry().width() - width();
    return std::min(text + text / 4 + bar, Available().width() - frame);
  }

  void FitTitle() {
    const int wanted = TitleWidth();
    if (width() >= wanted) {
      return;
    }
    setFixedWidth(wanted);
  }

  // The toolkit places the box over its parent, and may leave an edge of it
  // off the screen (seen: a pixel above the top, or the box widened for its
  // title after it was placed); moves it inside.
  void KeepOnScreen() {
    if (!isVisible()) {
      return;
    }
    const QRect available = Available();
    const QRect frame = frameGeometry();
    const auto shift = [](int low, int high, int from, int to) {
      return std::max(low - from, std::min(0, high - to));
    };
    const QPoint by(shift(available.left(), available.right(), frame.left(), frame.right()),
                    shift(available.top(), available.bottom(), frame.top(), frame.bottom()));
    if (!by.isNull()) {
      move(pos() + by);
    }
  }

  void SelectAll() {
    if (view_ != nullptr) {
      view_->SetSelection(0, view_->Text().size());
    } else if (label_ != nullptr) {
      label_->SetSelection(0, label_->Text().size());
    }
  }

  // Copies the selection, or the whole text when nothing is selected.
  void Copy() {
    const auto copied = [](auto* shown) {
      const qsizetype start = shown->SelectionStart();
      const qsizetype end = shown->SelectionEnd();
      return start < end ? shown->Text().mid(start, end - start) : shown->Text();
    };
    if (view_ != nullptr) {
      QGuiApplication::clipboard()->setText(copied(view_));
    } else if (label_ != nullptr) {
      QGuiApplication::clipboard()->setText(copied(label_));
    }
  }

  // Up, Down, Page Up, Page Down (the keypad's too), Ctrl+Home and Ctrl+End
  // scroll the long view; says whether the key was one of them.
  bool Scroll(const QKeyEvent& event) {
    if (view_ == nullptr) {
      return false;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    QScrollBar* bar = view_->verticalScrollBar();
    const auto step = [bar](QAbstractSlider::SliderAction action) {
      bar->triggerAction(action);
      return true;
    };
    if (modifiers == Qt::NoModifier) {
      switch (event.key()) {
        case Qt::Key_Up:
          return step(QAbstractSlider::SliderSingleStepSub);
        case Qt::Key_Down:
          return step(QAbstractSlider::SliderSingleStepAdd);
        case Qt::Key_PageUp:
          return step(QAbstractSlider::SliderPageStepSub);
        case Qt::Key_PageDown:
          return step(QAbstractSlider::SliderPageStepAdd);
        default:
          return false;
      }
    }
    if (modifiers == Qt::ControlModifier) {
      switch (event.key()) {
        case Qt::Key_Home:
          view_->ScrollToLine(0);
          return true;
        case Qt::Key_End:
          view_->ScrollToEnd();
          return true;
        default:
          return false;
      }
    }
    return false;
  }

  PromptLabel* label_ = nullptr;
  LongTextView* view_ = nullptr;
};

}  // namespace

void MsgBox(QWidget* parent, std::string_view prompt, MsgBoxButtons buttons,
            std::string_view title) {
  switch (buttons) {
    case MsgBoxButtons::OkOnly:
      break;
  }
  QString original = FromUtf8(prompt);
  const bool controls = JoinCrLf(original);
  PromptBox box(parent, FromUtf8(title), original, controls ? Shown(original) : original);
  box.exec();
}

}  // namespace platform
