// SPDX-License-Identifier: MIT
#include "platform/toolkit/command_line/command_line.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/toolkit/command_line/toolkit_translation.h"

namespace platform {

namespace {

QString ParserText(const char* text) {
  return QCoreApplication::translate("QCommandLineParser", text);
}

#if defined(Q_OS_WIN)
// A program of Windows' GUI subsystem has no console of its own, and cmd or
// PowerShell do not lend it theirs: what it prints goes nowhere unless its
// output was redirected (a pipe, a file). Without either, the text is shown
// in a message box, as QCommandLineParser's showHelp() and showVersion() do
// on Windows (not used: they end the process with exit()).
bool NowhereToPrint() {
  if (GetConsoleWindow() != nullptr) {
    return false;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESTDHANDLES) == 0U;
}
#endif

// Prints `text` on `stream`, or on Windows shows it when there is nowhere
// to print it: an information box for help and version, an error box for an
// error.
void Tell(std::FILE* stream, const QString& text) {
#if defined(Q_OS_WIN)
  if (NowhereToPrint()) {
    const UINT icon = stream == stderr ? MB_ICONERROR : MB_ICONINFORMATION;
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()),
                reinterpret_cast<const wchar_t*>(QCoreApplication::applicationName().utf16()),
                MB_OK | MB_TOPMOST | MB_SETFOREGROUND | icon);
    return;
  }
#endif
  std::fputs(qPrintable(text), stream);
}

// The status after --help or --version: 0 once what they print is out, else
// 1 after a line that says why it is not (a full disk, a closed pipe).
int Written(const ProgramInfo& program) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
    return 0;
  }
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program.name,
               std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

// The parser's own messages are printed here rather than by process(),
// showHelp() or showVersion(): those call exit() with the application object
// still alive, and --version also prints the copyright and the licence.
int Parse(const ProgramInfo& program) {
  QCommandLineParser parser;
  // "-reverse" is one unknown option, not -r -e -v ...
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QString::fromUtf8(program.summary));
  // Not addHelpOption(): its --help-all lists the toolkit's options, which
  // this program does not take. The toolkit's own description, so that its
  // translation applies.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                ParserText("Displays help on commandline options."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();

  QString error;
  if (!parser.parse(QCoreApplication::arguments())) {
    error = parser.errorText();
  } else if (!parser.positionalArguments().isEmpty()) {
    // The toolkit has no text for this one: it stays in English.
    error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
  }
  if (!error.isEmpty()) {
    // GNU's second line points at --help; this one is built from the
    // toolkit's texts so that it is in the same language as the first.
    Tell(stderr, QStringLiteral("%1: %2\n%1 --help: %3\n")
                     .arg(QString::fromUtf8(program.name), error, help.description()));
    return 1;
  }
  if (parser.isSet(help)) {
    Tell(stdout, parser.helpText());
    return Written(program);
  }
  if (parser.isSet(version)) {
    Tell(stdout,
         QStringLiteral("%1 %2\n%3\n%4\n")
             .arg(QString::fromUtf8(program.name), QString::fromUtf8(program.version),
                  QString::fromUtf8(program.copyright), QString::fromUtf8(program.license)));
    return Written(program);
  }
  return -1;  // nothing asked: "--" alone
}

}  // namespace

std::optional<int> HandleCommandLine(const ProgramInfo& program, int argc, char** argv) {
  if (argc <= 1) {
    return std::nullopt;
  }
  // An application object of the core only, which needs no display: the
  // toolkit's translations are installed into it, and the parser's usage
  // line names argv[0], here the program's name rather than its path.
  QByteArray name(program.name);
  const std::span given(argv, static_cast<std::size_t>(argc));
  std::vector<char*> arguments(given.begin(), given.end());
  arguments.front() = name.data();
  arguments.push_back(nullptr);  // argv[argc], as main() has it
  int core_argc = argc;
  const QCoreApplication core(core_argc, arguments.data());
  InstallToolkitTranslation();
  const int status = Parse(program);
  return status >= 0 ? std::optional<int>(status) : std::nullopt;
}

}  // namespace platform
