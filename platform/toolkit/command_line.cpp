// SPDX-License-Identifier: MIT
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdio>
#include <span>

#include "platform/toolkit/startup.h"

namespace platform::detail {

// QCommandLineParser::parse reads a given list without an application
// object, so --help and --version need no display; process() and showHelp()
// would need a QCoreApplication and name the program after it.
std::optional<int> HandleCommandLine(const ProgramInfo& program, int argc, char** argv) {
  QStringList arguments;
  arguments.reserve(argc);
  for (const char* argument : std::span(argv, static_cast<std::size_t>(argc))) {
    arguments.append(QString::fromLocal8Bit(argument));
  }
  if (arguments.size() <= 1) {
    return std::nullopt;
  }
  const QString name = QString::fromUtf8(program.name);
  QCommandLineParser parser;
  // "-reverse" is one unknown option, not -r -e -v ...
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QString::fromUtf8(program.summary));
  // Not addHelpOption(): its --help-all lists the toolkit's options, which
  // this program does not take.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays help on commandline options."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();

  QString error;
  if (!parser.parse(arguments)) {
    error = parser.errorText();
  } else if (!parser.positionalArguments().isEmpty()) {
    error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
  }
  if (!error.isEmpty()) {
    std::fprintf(stderr, "%s: %s\n", program.name, qPrintable(error));
    return 1;
  }
  if (parser.isSet(help)) {
    // Without an application object the parser calls the program
    // "<executable_name>"; its name is known here.
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), name);
    std::fputs(qPrintable(text), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", program.name, program.version);
    return 0;
  }
  return std::nullopt;
}

}  // namespace platform::detail
