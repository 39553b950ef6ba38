// SPDX-License-Identifier: MIT
// The cost of the prompt's character rectangles as a screen reader's review
// asks for them: the accessible text's characterRect for every character of
// a long pet's prompt (300 words and its fields, as the Orca test shows),
// shown in its box and scrolled to the end, line by line as the toolkit's
// accessibility bridge unites them into a line's or a word's extents.
// Prints the time per character and per pass over the whole text, the
// median of the rounds. Runs offscreen as well as on an X server.
//   prompt_rects_bench [ROUNDS]

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/toolkit/message_box/message_box_dialog.h"
#include "platform/toolkit/message_box/prompt_text.h"
#include "platform/toolkit/message_box/prompt_view.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const int rounds = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 20;
  QString words;
  for (int i = 0; i < 300; ++i) {
    words += QStringLiteral("Rex%1 ").arg(i, 4, 10, QLatin1Char('0'));
  }
  const QString text = QStringLiteral("Name: %1\nAnimal Type: Dog\nBreed: Beagle\nColor: Brown")
                           .arg(words.trimmed());
  platform::MessageBoxDialog box(nullptr, QStringLiteral("Pet Shop"),
                                 platform::PreparePrompt(text.toStdString()));
  box.show();
  if (!QTest::qWaitForWindowExposed(&box, 20000)) {
    std::fprintf(stderr, "prompt rects bench: the box was not shown\n");
    return 1;
  }
  auto* view = box.findChild<platform::PromptView*>();
  QAccessibleInterface* accessible =
      view != nullptr ? QAccessible::queryAccessibleInterface(view) : nullptr;
  QAccessibleTextInterface* rects = accessible != nullptr ? accessible->textInterface() : nullptr;
  if (rects == nullptr) {
    std::fprintf(stderr, "prompt rects bench: no accessible text in the box\n");
    return 1;
  }
  view->ScrollToEnd();
  const int size = rects->characterCount();
  std::vector<double> pass_ms;
  long long area = 0;  // used, so that no call is left out
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer clock;
    clock.start();
    for (qsizetype line = 0; line < view->LineCount(); ++line) {
      const auto start = static_cast<int>(view->LineStart(line));
      const auto end = start + static_cast<int>(view->LineLength(line));
      QRect extents;
      for (int offset = start; offset < end; ++offset) {
        extents |= rects->characterRect(offset);
      }
      area += static_cast<long long>(extents.width()) * extents.height();
    }
    pass_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(pass_ms.begin(), pass_ms.end());
  const double median = pass_ms[pass_ms.size() / 2];
  std::printf(
      "%d characters, %lld lines, %d rounds: %.2f ms a pass (%.2f-%.2f), %.2f us a character%s\n",
      size, static_cast<long long>(view->LineCount()), rounds, median, pass_ms.front(),
      pass_ms.back(), median * 1000.0 / std::max(1, size), area > 0 ? "" : " (no area)");
  return 0;
}
