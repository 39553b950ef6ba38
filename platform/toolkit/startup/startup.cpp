// SPDX-License-Identifier: MIT
#include "platform/toolkit/startup/startup.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QRegularExpression>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/toolkit/command_line/toolkit_translation.h"
#include "platform/toolkit/startup/pixel_icon_engine.h"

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
struct ReportState {
  const ProgramInfo* program = nullptr;
  QtMessageHandler previous_handler = nullptr;
  std::vector<HeldMessage> held;
};

ReportState& State() {
  static ReportState state;
  return state;
}

QString Environment(const char* name) { return qEnvironmentVariable(name); }

// Why the compositor's socket took no connection. The toolkit's plugin says
// it in the system's words, in the user's language, or not at all, and the
// toolkit has no call that tells: the socket is tried once more here.
QString WaylandFailure(const QString& socket) {
#if defined(Q_OS_UNIX)
  const QByteArray path = QFile::encodeName(socket);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(path.size()) < sizeof(address.sun_path)) {
    std::memcpy(&address.sun_path[0], path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
      // The socket calls take every address as a sockaddr.
      const auto* any = reinterpret_cast<const sockaddr*>(  // NOLINT(*-reinterpret-cast)
          &address);
      const int result = ::connect(fd, any, sizeof(address));
      const int error = errno;
      ::close(fd);
      if (result == 0) {
        return QStringLiteral("cannot start the Wayland platform with the compositor at \"%1\"")
            .arg(socket);
      }
      switch (error) {
        case ENOENT:
          return QStringLiteral("no Wayland compositor at \"%1\" (no such socket)").arg(socket);
        case ECONNREFUSED:
          return QStringLiteral("the Wayland compositor at \"%1\" refused the connection")
              .arg(socket);
        case EACCES:
          return QStringLiteral("no permission to connect to the Wayland compositor at \"%1\"")
              .arg(socket);
        default:
          break;
      }
    }
  }
#endif
  return QStringLiteral("cannot connect to a Wayland compositor at \"%1\"").arg(socket);
}

// A platform plugin the toolkit did not find, with the Debian package that
// brings it where Debian ships it apart from the toolkit's base.
QString NotInstalled(const QString& plugin) {
  QString text = QStringLiteral("the platform plugin \"%1\" is not installed").arg(plugin);
#if defined(Q_OS_LINUX)
  if (plugin.startsWith(QLatin1String("wayland"))) {
    text += QStringLiteral(" (Debian package qt6-wayland)");
  }
#endif
  return text;
}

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
    return WaylandFailure(socket);
  }
  if (plugin == QLatin1String("linuxfb")) {
    // The device named in the platform's parameters ("linuxfb:fb=/dev/fb1"),
    // else the first of the two the plugin looks for.
    QString device;
    for (const QString& parameter : Environment("QT_QPA_PLATFORM").split(QLatin1Char(':'))) {
      if (parameter.startsWith(QLatin1String("fb="))) {
        device = parameter.mid(3);
      }
    }
    for (const char* standard : {"/dev/fb0", "/dev/graphics/fb0"}) {
      if (device.isEmpty() && QFile::exists(QLatin1String(standard))) {
        device = QLatin1String(standard);
      }
    }
    return device.isEmpty()
               ? QStringLiteral(
                     "no framebuffer: neither /dev/fb0 nor /dev/graphics/fb0 is there "
                     "(linuxfb)")
               : QStringLiteral("cannot open the framebuffer \"%1\" (linuxfb)").arg(device);
  }
  return QStringLiteral("cannot start the platform \"%1\"").arg(plugin);
}

[[noreturn]] void ReportStartFailure(const QString& fatal) {
  // The toolkit names each plugin it tried and could not start in a message
  // of its own; without one, the platform asked for is the one that failed.
  // A fatal error of another kind is passed on as it is, in one line.
  static const QRegularExpression kTriedPlugin(QStringLiteral("platform plugin \"([^\"]+)\""));
  // "Could not find" a plugin that is not installed; "Could not load" one
  // that is there and could not start.
  static const QLatin1String kNotFound("Could not find ");
  if (!fatal.contains(QLatin1String("platform plugin"))) {
    std::fprintf(stderr, "%s: %s\n", State().program->name,
                 qPrintable(fatal.section(QLatin1Char('\n'), 0, 0)));
    std::fflush(stderr);
    std::_Exit(1);
  }
  QStringList plugins;
  QStringList not_installed;
  for (const HeldMessage& message : State().held) {
    const QRegularExpressionMatch match = kTriedPlugin.match(message.text);
    if (match.hasMatch() && !plugins.contains(match.captured(1))) {
      plugins.append(match.captured(1));
      if (message.text.startsWith(kNotFound)) {
        not_installed.append(match.captured(1));
      }
    }
  }
  if (plugins.isEmpty()) {
    const QString asked = Environment("QT_QPA_PLATFORM");
    plugins = asked.isEmpty() ? QStringList{QStringLiteral("xcb")}
                              : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  }
  QStringList missing;
  for (const QString& plugin : plugins) {
    missing.append(not_installed.contains(plugin) ? NotInstalled(plugin) : WhatIsMissing(plugin));
  }
  std::fprintf(stderr, "%s: %s\n", State().program->name,
               qPrintable(missing.join(QStringLiteral("; "))));
  std::fflush(stderr);
  // Nothing is kept that an orderly exit would have to save; the toolkit is
  // half built, so no destructors run.
  std::_Exit(1);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    ReportStartFailure(text);
  }
  try {
    State().held.push_back({type, context.file != nullptr ? context.file : "", context.line,
                            context.function != nullptr ? context.function : "",
                            context.category != nullptr ? context.category : "", text});
  } catch (...) {
    // No room to hold it: out now, rather than lost.
    std::fprintf(stderr, "%s\n", qPrintable(text));
  }
}

}  // namespace

PlatformFailureReport::PlatformFailureReport(const ProgramInfo& program) noexcept {
  State().program = &program;
  State().previous_handler = qInstallMessageHandler(HoldMessage);
}

PlatformFailureReport::~PlatformFailureReport() { Dismiss(); }

namespace {

// Where the platform started but cannot show this window to anyone: what to
// say, else an empty text.
QString WhyNothingCanBeShown() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("vkkhrdisplay")) {
    return QStringLiteral(
        "the platform \"vkkhrdisplay\" shows Vulkan surfaces only, not this window");
  }
  if (platform == QLatin1String("vnc")) {
    // The server listens once the event loop runs (a queued call), says so
    // when it cannot, and goes on with nobody able to connect.
    QCoreApplication::sendPostedEvents();
    static const QRegularExpression kCannotListen(
        QStringLiteral("QVncServer could not connect: \"?([^\"]*)\"?"));
    for (const HeldMessage& message : State().held) {
      const QRegularExpressionMatch match = kCannotListen.match(message.text);
      if (match.hasMatch()) {
        return QStringLiteral("the VNC server cannot listen for viewers: %1 (vnc)")
            .arg(match.captured(1));
      }
    }
  }
  return {};
}

}  // namespace

void PlatformFailureReport::RequireScreen() const noexcept {
  if (!active_) {
    return;
  }
  if (QGuiApplication::primaryScreen() != nullptr) {
    const QString why = WhyNothingCanBeShown();
    if (why.isEmpty()) {
      return;
    }
    std::fprintf(stderr, "%s: %s\n", State().program->name, qPrintable(why));
    std::fflush(stderr);
    std::_Exit(1);
  }
  // The plugin started but found nothing to show a window on; the toolkit
  // would abort at the window's creation. What the plugin said is dropped:
  // the one line below says it. As when a plugin cannot start, no
  // destructors run: nothing is kept that an orderly exit would have to
  // save, and the half-started platform's teardown is not run.
  std::fprintf(stderr, "%s: %s\n", State().program->name,
               qPrintable(WhatIsMissing(QGuiApplication::platformName())));
  std::fflush(stderr);
  std::_Exit(1);
}

void PlatformFailureReport::Dismiss() noexcept {
  if (!active_) {
    return;
  }
  active_ = false;
  qInstallMessageHandler(State().previous_handler);
  std::vector<HeldMessage> held;
  held.swap(State().held);
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                     message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
}

std::optional<int> RefuseWrongEnvironment(const ProgramInfo& program) {
  const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
  if (factor.trimmed().isEmpty()) {
    return std::nullopt;
  }
  bool number = false;
  const double value = factor.toDouble(&number);
  if (number && value > 0 && std::isfinite(value)) {
    return std::nullopt;
  }
  std::fprintf(stderr, "%s: QT_SCALE_FACTOR must be a number above 0, not \"%s\"\n", program.name,
               factor.constData());
  return 1;
}

void SetUpApplication(const ProgramInfo& program) {
  QCoreApplication::setApplicationName(QString::fromUtf8(program.name));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(program.version));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(program.desktop_file_name));
  // The toolkit's own texts (a text box's context menu, the standard
  // buttons) in the user's language; the program's captions are its own.
  InstallToolkitTranslation();
}

void SetWindowIcon(const ProgramIcon& icon) {
  if (!icon.sources.empty() && !icon.sizes.empty()) {
    QGuiApplication::setWindowIcon(QIcon(new PixelIconEngine(icon)));
  }
}

bool TeardownCanHang() {
  // "wayland", and the plugin's variants ("wayland-egl").
  return QGuiApplication::platformName().startsWith(u"wayland");
}

}  // namespace detail

}  // namespace platform
