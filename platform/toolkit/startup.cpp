#include "startup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

void EndProgram() noexcept { QCoreApplication::exit(0); }

namespace detail {

namespace {

struct HeldMessage {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

// The message handler is a plain function: its state lives here, set while
// a PlatformFailureReport is active.
const ProgramInfo* g_program = nullptr;
QtMessageHandler g_previous_handler = nullptr;
std::vector<HeldMessage>* g_held = nullptr;

QString Environment(const char* name) { return qEnvironmentVariable(name); }

// What a platform plugin needs to start, in the user's words.
QString WhatIsMissing(const QString& plugin) {
  if (plugin == QLatin1String("xcb")) {
    const QString display = Environment("DISPLAY");
    return display.isEmpty() ? QStringLiteral("no display: DISPLAY is not set (X11)")
                             : QStringLiteral("cannot open display \"%1\" (X11)").arg(display);
  }
  if (plugin.startsWith(QLatin1String("wayland"))) {
    QString socket = Environment("WAYLAND_DISPLAY");
    if (socket.isEmpty()) {
      socket = QStringLiteral("wayland-0");
    }
    if (!socket.startsWith(QLatin1Char('/'))) {
      const QString runtime = Environment("XDG_RUNTIME_DIR");
      socket = runtime.isEmpty() ? QStringLiteral("$XDG_RUNTIME_DIR/") + socket
                                 : runtime + QLatin1Char('/') + socket;
    }
    return QStringLiteral("cannot connect to a Wayland compositor at \"%1\"").arg(socket);
  }
  return QStringLiteral("cannot start the platform \"%1\"").arg(plugin);
}

[[noreturn]] void ReportPlatformFailure() {
  // The toolkit names each plugin it tried and could not start in a message
  // of its own; without one, the platform asked for is the one that failed.
  static const QRegularExpression tried(QStringLiteral("platform plugin \"([^\"]+)\""));
  QStringList plugins;
  for (const HeldMessage& message : *g_held) {
    const QRegularExpressionMatch match = tried.match(message.text);
    if (match.hasMatch() && !plugins.contains(match.captured(1))) {
      plugins.append(match.captured(1));
    }
  }
  if (plugins.isEmpty()) {
    const QString asked = Environment("QT_QPA_PLATFORM");
    plugins = asked.isEmpty() ? QStringList{QStringLiteral("xcb")}
                              : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  }
  QStringList missing;
  for (const QString& plugin : plugins) {
    missing.append(WhatIsMissing(plugin));
  }
  std::fprintf(stderr, "%s: %s\n", g_program->name, qPrintable(missing.join(QStringLiteral("; "))));
  std::fflush(stderr);
  // Nothing is kept that an orderly exit would have to save; the toolkit is
  // half built, so no destructors run.
  std::_Exit(1);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    ReportPlatformFailure();
  }
  g_held->push_back({type, context.file != nullptr ? context.file : "", context.line,
                     context.function != nullptr ? context.function : "",
                     context.category != nullptr ? context.category : "", text});
}

// The program icon from its pixel data, each size as it was drawn: nothing
// is read from a file, decoded or scaled, and the engine keeps no pixmap.
class PixelIconEngine final : public QIconEngine {
 public:
  explicit PixelIconEngine(std::span<const IconImage> images) : images_(images) {}

  QIconEngine* clone() const override { return new PixelIconEngine(images_); }

  QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    QList<QSize> sizes;
    for (const IconImage& image : images_) {
      sizes.append(QSize(image.size, image.size));
    }
    return sizes;
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/,
                       qreal scale) override {
    const IconImage& image = Best(size * scale);
    const QImage pixels(reinterpret_cast<const uchar*>(image.pixels), image.size, image.size,
                        QImage::Format_ARGB32_Premultiplied);
    QPixmap pixmap = QPixmap::fromImage(pixels);
    if (pixmap.width() > size.width() * scale || pixmap.height() > size.height() * scale) {
      pixmap = pixmap.scaled(size * scale, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
  }

  QString key() const override { return QStringLiteral("PixelIconEngine"); }

 private:
  // The smallest image at least as large as asked for, else the largest.
  const IconImage& Best(const QSize& size) const {
    const int wanted = std::max(size.width(), size.height());
    const IconImage* best = nullptr;
    for (const IconImage& image : images_) {
      const bool best_fits = best != nullptr && best->size >= wanted;
      if (best == nullptr || (image.size >= wanted && (!best_fits || image.size < best->size)) ||
          (!best_fits && image.size > best->size)) {
        best = &image;
      }
    }
    return *best;
  }

  std::span<const IconImage> images_;
};

}  // namespace

PlatformFailureReport::PlatformFailureReport(const ProgramInfo& program) noexcept {
  g_program = &program;
  g_held = new (std::nothrow) std::vector<HeldMessage>;
  if (g_held == nullptr) {
    active_ = false;
    return;
  }
  g_previous_handler = qInstallMessageHandler(HoldMessage);
}

PlatformFailureReport::~PlatformFailureReport() { Dismiss(); }

void PlatformFailureReport::Dismiss() noexcept {
  if (!active_) {
    return;
  }
  active_ = false;
  qInstallMessageHandler(g_previous_handler);
  for (const HeldMessage& message : *g_held) {
    const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                     message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
  delete g_held;
  g_held = nullptr;
}

void SetUpApplication(const ProgramInfo& program) {
  QCoreApplication::setApplicationName(QString::fromUtf8(program.name));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(program.version));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(program.desktop_file_name));
  if (!program.icon.empty()) {
    QGuiApplication::setWindowIcon(QIcon(new PixelIconEngine(program.icon)));
  }
  // The toolkit's own texts (a text box's context menu, the standard
  // buttons) in the user's language; the program's captions are its own.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace detail

}  // namespace platform
