// SPDX-License-Identifier: MIT
// Warnings in the tests and benchmarks. One known, harmless message of the
// toolkit is dropped: the offscreen platform has no window manager to pass a
// window's size limits to, and says so each time a window's size is fixed
// (hundreds of lines a run, which buried the failures). Any other warning
// fails the test function that printed it, unless the test expects it with
// QTest::ignoreMessage.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QtGlobal>

namespace petshop_testing {

inline bool IsKnownToolkitNoise(QtMsgType type, const QString& message) {
  return type == QtWarningMsg &&
         message == QLatin1String("This plugin does not support propagateSizeHints()");
}

// Drops the known message and passes every other one to the handler that
// was in place. The toolkit's logging rules cannot do it: the message has
// no category of its own (it is the "default" category's, with everything
// else), and a rule cannot match a message's text.
inline void SilenceKnownToolkitNoise() {
  static QtMessageHandler previous = nullptr;
  if (previous != nullptr) {
    return;
  }
  previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!IsKnownToolkitNoise(type, message)) {
          previous(type, context, message);
        }
      });
}

// For a test's init(): Qt Test forgets its failing patterns after each test
// function (each row of a table). The handler is installed over Qt Test's
// own, which exists only once the test run has started.
inline void FailOnUnexpectedWarnings() {
  SilenceKnownToolkitNoise();
  QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
}

}  // namespace petshop_testing
