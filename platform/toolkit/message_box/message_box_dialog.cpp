// SPDX-License-Identifier: MIT
#include "platform/toolkit/message_box/message_box_dialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>
#include <utility>

#include "platform/toolkit/message_box/prompt_view.h"
#include "platform/toolkit/message_box/prompt_view_accessible.h"

namespace platform {
namespace {

// Prompts longer than this take the widest width, as a page of text does,
// rather than the width of their widest line.
constexpr qsizetype kShortLimit = 1000;

// The box reads to assistive technology as the toolkit's own message box
// does: an alert, named by its title, whose value is the prompt as shown.
class BoxAccessible final : public QAccessibleWidget {
 public:
  explicit BoxAccessible(MessageBoxDialog* box)
      : QAccessibleWidget(box, QAccessible::AlertMessage) {}

  [[nodiscard]] QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value) {
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): made for a box only
      return static_cast<MessageBoxDialog*>(widget())->View()->Text();
    }
    return QAccessibleWidget::text(type);
  }
};

QAccessibleInterface* BoxFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(MessageBoxDialog::staticMetaObject.className())) {
    if (auto* box = qobject_cast<MessageBoxDialog*>(object)) {
      return new BoxAccessible(box);
    }
  }
  return nullptr;
}

void InstallAccessible() {
  static const bool kInstalled = [] {
    InstallPromptViewAccessible();
    QAccessible::installFactory(&BoxFactory);
    return true;
  }();
  (void)kInstalled;
}

}  // namespace

MessageBoxDialog::MessageBoxDialog(QWidget* parent, const QString& title, PromptText prompt)
    // A title bar with the close button only, as the toolkit gives its own
    // message box.
    : QDialog(parent, Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      kept_(std::move(prompt.kept)),
      view_(new PromptView(std::move(prompt.shown), this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok, this)),
      ok_(buttons_->button(QDialogButtonBox::Ok)) {
  InstallAccessible();
  setWindowTitle(title);
  setModal(true);
  view_->setObjectName(QStringLiteral("petshop_prompt"));
  buttons_->setCenterButtons(
      style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this) != 0);
  ok_->setDefault(true);
  // Esc, and the title bar's close, reject the dialog: closed all the same.
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // As the toolkit lays out a message box without an icon: the text indented
  // by 15 pixels, the buttons below across the whole width.
  auto* grid = new QGridLayout(this);
  grid->addItem(new QSpacerItem(15, 1, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 0, 2, 1);
  grid->addWidget(view_, 0, 1, 1, 1, Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(buttons_, 2, 0, 1, 2);
  grid->setSizeConstraint(QLayout::SetNoConstraint);
  Place();
  // The OK button, which has the focus, would move it on Up and Down: the
  // box's own keys go to the box first.
  ok_->installEventFilter(this);
  ok_->setFocus();
}

bool MessageBoxDialog::event(QEvent* event) {
  const bool done = QDialog::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ScreenChangeInternal:
      FitSize();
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

bool MessageBoxDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && Scroll(dynamic_cast<QKeyEvent&>(*event))) {
    event->accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void MessageBoxDialog::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    view_->SelectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    Copy();
  } else if (Scroll(*event)) {
    // scrolled the view
  } else {
    QDialog::keyPressEvent(event);
    return;
  }
  event->accept();
}

void MessageBoxDialog::showEvent(QShowEvent* event) {
  // Announced as the toolkit announces its message box.
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
  QDialog::showEvent(event);
}

QRect MessageBoxDialog::Available() const {
  const QWidget* over = parentWidget();
  const QScreen* screen = over != nullptr && over->screen() != nullptr
                              ? over->screen()
                              : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The view's size, from its lines laid out at the widest width: their own
// size when they fit in half the screen's height (and the prompt is short),
// else the widest width and as many lines as fit, the rest a scroll away.
void MessageBoxDialog::Place() {
  ensurePolished();  // the box's font, which the view takes, set for its class
  const QRect available = Available();
  // The widths of the toolkit's own message box: narrower than the width
  // from which it starts to re-wrap its text (half the screen, at most 500),
  // with room for its margins; at a font larger than 9 points, wider by the
  // ratio of its average character width to that of its family at 9
  // points, so that a line holds as many words at any font (as the main
  // window grows), up to the screen's width.
  QFont reference = view_->font();
  reference.setPointSizeF(9);
  const qreal scale = std::max(1.0, QFontMetricsF(view_->font()).averageCharWidth() /
                                        std::max(1.0, QFontMetricsF(reference).averageCharWidth()));
  const int max_width =
      std::max(100, std::min(static_cast<int>(std::min(available.width() / 2, 500) * scale),
                             available.width() - 40) -
                        80);
  max_height_ = std::max(60, available.height() / 2);
  view_->setFixedWidth(max_width);
  const int height = view_->FitHeight(max_height_);
  if (view_->Text().size() <= kShortLimit && !view_->Scrolls()) {
    view_->setFixedSize(std::max(1, view_->WidestLine()), height);
    // On the box's own background, as a label's text; a scrolling prompt
    // keeps the view's, as a page does.
    view_->viewport()->setBackgroundRole(QPalette::Window);
  } else {
    view_->setFixedHeight(height);
  }
}

// Room for the title as the window manager draws it, in a font of its
// own that a program cannot read: the title in the wider of the title-bar
// font the platform reports (the Windows caption font there) and the box's
// own font, both in bold as title bars often are, and a quarter more for a
// larger or wider face; beside it the bar's icon and four buttons (window
// menu, minimise, maximise, close), five squares as tall as a bar twice
// that font's height. No wider than the screen, with the window's frame.
int MessageBoxDialog::TitleWidth() const {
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

// The size the layout needs, at least as wide as the title; fixed, as the
// toolkit's message box is.
void MessageBoxDialog::FitSize() {
  if (QLayout* grid = layout()) {
    grid->activate();
  }
  QSize least = minimumSizeHint();
  const int title = TitleWidth();
  if (view_->Scrolls() && title > least.width()) {
    // A scrolling view takes the whole width the title gives the box: no
    // empty band beside its text and scroll bar.
    // Laid out again at that width, it may need fewer lines.
    view_->setFixedWidth(view_->width() + title - least.width());
    view_->setFixedHeight(view_->FitHeight(max_height_));
    layout()->activate();
    least = minimumSizeHint();
  }
  const QSize wanted(std::max(least.width(), title), least.height());
  if (size() != wanted || minimumSize() != wanted || maximumSize() != wanted) {
    setFixedSize(wanted);
  }
}

// The toolkit places the box over its parent, and may leave an edge of it
// off the screen (seen: a pixel above the top, or the box widened for its
// title after it was placed); moves it inside.
void MessageBoxDialog::KeepOnScreen() {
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

// Copies the selection, or the whole text when nothing is selected.
void MessageBoxDialog::Copy() {
  const qsizetype start = view_->SelectionStart();
  const qsizetype end = view_->SelectionEnd();
  QGuiApplication::clipboard()->setText(start < end ? view_->SelectedText() : view_->Text());
}

// Up, Down, Page Up, Page Down (the keypad's too), Ctrl+Home and Ctrl+End
// scroll the view; says whether the key was one of them.
bool MessageBoxDialog::Scroll(const QKeyEvent& event) {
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

}  // namespace platform
