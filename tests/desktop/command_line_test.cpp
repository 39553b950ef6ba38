// SPDX-License-Identifier: MIT
// The program as started from a shell: the command line it takes, and a
// platform that cannot start. None of these cases opens a window or needs a
// display, so the program runs with no DISPLAY and no Wayland compositor.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/strict_warnings.h"

namespace {

struct Environment {
  QString name;
  QString value;  // empty: removed
};

}  // namespace

Q_DECLARE_METATYPE(QList<Environment>)

class CommandLineTest final : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir runtime_;  // an XDG_RUNTIME_DIR with no compositor in it

  struct Run {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QString out;
    QString err;
  };

  Run Start(const QStringList& arguments, const QList<Environment>& changes) {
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
  void initTestCase() { QVERIFY(runtime_.isValid()); }
  void init() { petshop_testing::FailOnUnexpectedWarnings(); }

  void optionsEndTheProgramWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString usage = QStringLiteral(
        "Usage: petshop [options]\n"
        "Pet Shop: records pets (name, animal type, breed, colour) and shows them one by one.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Displays help on commandline options.\n"
        "  -v, --version  Displays version information.\n");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "petshop 1.0.0\n" << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "petshop 1.0.0\n" << QString();
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 1 << QString()
                                    << "petshop: Unknown option 'frobnicate'.\n";
    QTest::newRow("unknown option before --help")
        << QStringList{"--frobnicate", "--help"} << 1 << QString()
        << "petshop: Unknown option 'frobnicate'.\n";
    QTest::newRow("toolkit title option") << QStringList{"-qwindowtitle", "Hello"} << 1 << QString()
                                          << "petshop: Unknown option 'qwindowtitle'.\n";
    QTest::newRow("toolkit mirroring option")
        << QStringList{"-reverse"} << 1 << QString() << "petshop: Unknown option 'reverse'.\n";
    QTest::newRow("toolkit platform option")
        << QStringList{"-platform", "offscreen"} << 1 << QString()
        << "petshop: Unknown option 'platform'.\n";
    QTest::newRow("an argument") << QStringList{"pets.txt"} << 1 << QString()
                                 << "petshop: Unexpected argument 'pets.txt'.\n";
  }

  void optionsEndTheProgramWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = Start(arguments, {});
    QCOMPARE(run.exit, QProcess::NormalExit);
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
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
        << QStringLiteral("petshop: cannot connect to a Wayland compositor at \"%1/wayland-0\"\n")
               .arg(runtime_.path())
        << QStringList{};
    QTest::newRow("wayland, a socket named but absent")
        << QList<Environment>{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "nowhere"}}
        << QStringLiteral("petshop: cannot connect to a Wayland compositor at \"%1/nowhere\"\n")
               .arg(runtime_.path())
        << QStringList{};
    QTest::newRow("wayland, then X11, neither there")
        << QList<Environment>{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":8765"}}
        << QStringLiteral(
               "petshop: cannot connect to a Wayland compositor at \"%1/wayland-0\"; "
               "cannot open display \":8765\" (X11)\n")
               .arg(runtime_.path())
        << no_display;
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
