// SPDX-License-Identifier: MIT
// The program as started from a shell: the command line it takes, and a
// platform that cannot start. None of these cases opens a window or needs a
// display, so the program runs with no DISPLAY and no Wayland compositor.

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstring>

#include "tests/support/strict_warnings.h"

namespace {

struct Environment {
  QString name;
  QString value;  // empty: removed
};

}  // namespace

Q_DECLARE_METATYPE(QList<Environment>)

class CommandLineTest final : public QObject {
  Q_OBJECT

  QTemporaryDir runtime_;  // an XDG_RUNTIME_DIR with no compositor in it
  int busy_socket_ = -1;   // listening on every address at busy_port_
  int busy_port_ = 0;

  struct Run {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QString out;
    QString err;
  };

  Run Start(const QStringList& arguments, const QList<Environment>& changes,
            const QString& standard_output = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
      environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    for (const Environment& change : changes) {
      if (change.value.isEmpty()) {
        environment.remove(change.name);
      } else {
        environment.insert(change.name, change.value);
      }
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!standard_output.isEmpty()) {
      process.setStandardOutputFile(standard_output);
    }
    process.start(QStringLiteral(PETSHOP_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.status = process.exitCode();
    run.exit = process.exitStatus();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(runtime_.isValid());
    // A socket bound and closed, never listened on: a connection to it is refused.
    const QByteArray stale = QFile::encodeName(runtime_.filePath(QStringLiteral("stale")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(static_cast<std::size_t>(stale.size()) < sizeof(address.sun_path));
    std::memcpy(&address.sun_path[0], stale.constData(), static_cast<std::size_t>(stale.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket call's own type
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::close(fd);
    QCOMPARE(bound, 0);

    // A port in use, as another server would hold it.
    busy_socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in port_address{};
    port_address.sin_family = AF_INET;
    socklen_t size = sizeof port_address;
    // The socket interface takes its addresses as the generic type.
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
    if (busy_socket_ >= 0 &&
        bind(busy_socket_, reinterpret_cast<sockaddr*>(&port_address), sizeof port_address) == 0 &&
        listen(busy_socket_, 1) == 0 &&
        getsockname(busy_socket_, reinterpret_cast<sockaddr*>(&port_address), &size) == 0) {
      busy_port_ = ntohs(port_address.sin_port);
    }
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  }
  void cleanupTestCase() const {
    if (busy_socket_ >= 0) {
      close(busy_socket_);
    }
  }
  void init() { petshop_testing::FailOnUnexpectedWarnings(); }

  // Each row runs in English and in German (the toolkit's translations,
  // Debian's qt6-translations-l10n), where the toolkit's texts are German
  // and the program's own stay as they are.
  void optionsEndTheProgramWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString summary = QStringLiteral(
        "Pet Shop: records pets (name, animal type, breed, colour) and shows them one by one.\n");
    struct Language {
      QString locale;
      QString usage;
      QString hint;  // the line after an error
      QString unknown;
    };
    const std::array<Language, 2> languages{{
        {"C.UTF-8",
         "Usage: petshop [options]\n" + summary +
             "\n"
             "Options:\n"
             "  -h, --help     Displays help on commandline options.\n"
             "  -v, --version  Displays version information.\n",
         "petshop --help: Displays help on commandline options.\n", "Unknown option '%1'."},
        {"de_DE.UTF-8",
         "Aufruf: petshop [Optionen]\n" + summary +
             "\n"
             "Optionen:\n"
             "  -h, --help     Zeigt Hilfe zu den Kommandozeilenoptionen an.\n"
             "  -v, --version  Zeigt Versionsinformation an.\n",
         "petshop --help: Zeigt Hilfe zu den Kommandozeilenoptionen an.\n",
         "Unbekannte Option '%1'."},
    }};
    const QString version = QStringLiteral(
        "petshop 1.0.0\n"
        "Copyright (C) 2026 The Pet Shop developers\n"
        "License MIT: <https://opensource.org/licenses/MIT>.\n");
    for (const Language& language : languages) {
      const auto error = [&language](const QString& text) {
        return "petshop: " + text + "\n" + language.hint;
      };
      const auto unknown = [&](const char* option) {
        return error(language.unknown.arg(QLatin1String(option)));
      };
      const auto add = [&](const char* name, const QStringList& arguments, int status,
                           const QString& out, const QString& err) {
        QTest::addRow("%s, %s", name, qPrintable(language.locale))
            << arguments << language.locale << status << out << err;
      };
      add("--help", {"--help"}, 0, language.usage, {});
      add("-h", {"-h"}, 0, language.usage, {});
      // The program's own lines: not translated.
      add("--version", {"--version"}, 0, version, {});
      add("-v", {"-v"}, 0, version, {});
      add("unknown option", {"--frobnicate"}, 1, {}, unknown("frobnicate"));
      add("unknown option before --help", {"--frobnicate", "--help"}, 1, {}, unknown("frobnicate"));
      add("toolkit title option", {"-qwindowtitle", "Hello"}, 1, {}, unknown("qwindowtitle"));
      add("toolkit mirroring option", {"-reverse"}, 1, {}, unknown("reverse"));
      add("toolkit platform option", {"-platform", "offscreen"}, 1, {}, unknown("platform"));
      // The toolkit has no text for a stray argument.
      add("an argument", {"pets.txt"}, 1, {}, error("Unexpected argument 'pets.txt'."));
    }
  }

  void optionsEndTheProgramWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run =
        Start(arguments, {{"LANG", locale}, {"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANGUAGE", {}}});
    QCOMPARE(run.exit, QProcess::NormalExit);
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
  }

  // What --help and --version print cannot be written (a full disk): said in
  // one line, and the status is not 0.
  void aFailedWriteOfTheHelpIsAnError_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("--version") << "--version";
  }
  void aFailedWriteOfTheHelpIsAnError() {
    QFETCH(QString, option);
    if (!QFile::exists(QStringLiteral("/dev/full"))) {
      QSKIP("no /dev/full on this machine");
    }
    const Run run = Start({option}, {{"LANG", "C.UTF-8"}, {"LC_ALL", {}}, {"LANGUAGE", {}}},
                          QStringLiteral("/dev/full"));
    QCOMPARE(run.exit, QProcess::NormalExit);
    QCOMPARE(run.err,
             QStringLiteral("petshop: cannot write to standard output: No space left on device\n"));
    QCOMPARE(run.status, 1);
  }

  // Settings the toolkit would take and then crash on, or run on forever
  // showing nothing to anyone: one line that names the setting, status 1.
  void aWrongSettingIsNamedInOneLine_data() const {
    QTest::addColumn<QList<Environment>>("environment");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("plugin");  // the platform plugin the row needs
    for (const char* factor : {"-1", "0", "abc", "inf"}) {
      QTest::addRow("QT_SCALE_FACTOR=%s", factor)
          << QList<Environment>{{"QT_SCALE_FACTOR", factor}}
          << QStringLiteral("petshop: QT_SCALE_FACTOR must be a number above 0, not \"%1\"\n")
                 .arg(QLatin1String(factor))
          << QString();
    }
    QTest::newRow("vkkhrdisplay") << QList<Environment>{{"QT_QPA_PLATFORM", "vkkhrdisplay"}}
                                  << "petshop: the platform \"vkkhrdisplay\" shows Vulkan "
                                     "surfaces only, not this window\n"
                                  << "vkkhrdisplay";
    QTest::newRow("vnc, its port in use")
        << QList<Environment>{{"QT_QPA_PLATFORM", QStringLiteral("vnc:port=%1").arg(busy_port_)}}
        << "petshop: the VNC server cannot listen for viewers: The bound address is already in "
           "use (vnc)\n"
        << "vnc";
  }
  void aWrongSettingIsNamedInOneLine() {
    QFETCH(QList<Environment>, environment);
    QFETCH(QString, err);
    QFETCH(QString, plugin);
    const QString library = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                            QStringLiteral("/platforms/libq%1.so").arg(plugin);
    if (!plugin.isEmpty() && !QFile::exists(library)) {
      QSKIP(qPrintable(library + QStringLiteral(" is not on this machine")));
    }
    QVERIFY(busy_port_ > 0);
    const Run run = Start({}, environment);
    QCOMPARE(run.exit, QProcess::NormalExit);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, 1);
  }

  // --version names the holder and year that LICENSE names.
  void versionNamesTheLicencesHolder() {
    QFile license(QStringLiteral(PETSHOP_LICENSE));
    QVERIFY(license.open(QIODevice::ReadOnly | QIODevice::Text));
    static const QRegularExpression kHolder(QStringLiteral("^Copyright \\(c\\) (.+)$"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = kHolder.match(QString::fromUtf8(license.readAll()));
    QVERIFY(match.hasMatch());
    const Run run = Start({QStringLiteral("--version")}, {});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.split(QLatin1Char('\n')).value(1),
             QStringLiteral("Copyright (C) ") + match.captured(1));
  }

  void aMissingDisplayIsNamedInOneLine_data() {
    QTest::addColumn<QList<Environment>>("environment");
    QTest::addColumn<QString>("err");
    // What a row needs to be missing on this machine.
    QTest::addColumn<QStringList>("absent");
    const QStringList no_display{QStringLiteral("/tmp/.X11-unix/X8765")};
    QTest::newRow("no DISPLAY, no WAYLAND_DISPLAY")
        << QList<Environment>{} << "petshop: no display: DISPLAY is not set (X11)\n"
        << no_display;
    QTest::newRow("a dead DISPLAY") << QList<Environment>{{"DISPLAY", ":8765"}}
                                    << "petshop: cannot open display \":8765\" (X11)\n"
                                    << no_display;
    QTest::newRow("wayland, no compositor")
        << QList<Environment>{{"QT_QPA_PLATFORM", "wayland"}}
        << QStringLiteral("petshop: no Wayland compositor at \"%1/wayland-0\" (no such socket)\n")
               .arg(runtime_.path())
        << QStringList{};
    QTest::newRow("wayland, a socket named but absent")
        << QList<Environment>{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "nowhere"}}
        << QStringLiteral("petshop: no Wayland compositor at \"%1/nowhere\" (no such socket)\n")
               .arg(runtime_.path())
        << QStringList{};
    // A compositor that ended and left its socket behind.
    QTest::newRow("wayland, a socket nobody listens on")
        << QList<Environment>{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "stale"}}
        << QStringLiteral(
               "petshop: the Wayland compositor at \"%1/stale\" refused the connection\n")
               .arg(runtime_.path())
        << QStringList{};
    QTest::newRow("wayland, then X11, neither there")
        << QList<Environment>{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":8765"}}
        << QStringLiteral(
               "petshop: no Wayland compositor at \"%1/wayland-0\" (no such socket); "
               "cannot open display \":8765\" (X11)\n")
               .arg(runtime_.path())
        << no_display;
    QTest::newRow("a platform plugin not installed")
        << QList<Environment>{{"QT_QPA_PLATFORM", "nosuch"}}
        << "petshop: the platform plugin \"nosuch\" is not installed\n"
        << QStringList{};
    // The framebuffer plugin starts without its device and has no screen.
    QTest::newRow("linuxfb, no framebuffer")
        << QList<Environment>{{"QT_QPA_PLATFORM", "linuxfb"}}
        << "petshop: no framebuffer: neither /dev/fb0 nor /dev/graphics/fb0 is there (linuxfb)\n"
        << QStringList{QStringLiteral("/dev/fb0"), QStringLiteral("/dev/graphics/fb0")};
    QTest::newRow("linuxfb, a device named but absent")
        << QList<Environment>{{"QT_QPA_PLATFORM", "linuxfb:fb=/dev/fb9:size=800x600"}}
        << "petshop: cannot open the framebuffer \"/dev/fb9\" (linuxfb)\n"
        << QStringList{QStringLiteral("/dev/fb9")};
  }

  void aMissingDisplayIsNamedInOneLine() {
    QFETCH(QList<Environment>, environment);
    QFETCH(QString, err);
    QFETCH(QStringList, absent);
    for (const QString& path : absent) {
      if (QFile::exists(path)) {
        QSKIP(qPrintable(path + QStringLiteral(" is there on this machine")));
      }
    }
    const Run run = Start({}, environment);
    QCOMPARE(run.exit, QProcess::NormalExit);  // not the toolkit's abort
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.status, 1);
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
