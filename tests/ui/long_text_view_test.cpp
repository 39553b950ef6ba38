/*
 * Builds the view at a fixed width and checks its line breaking through the lines it reports: each
 * fits, together they restore the text, and wraps fall after blanks where words fit.
 */
#include "long_text_view.h"

#include <QFontMetrics>
#include <QTest>

class LongTextViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void breaksIntoLinesThatFitAndLoseNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("own line breaks") << QStringLiteral("a\n\nb\n");
    QTest::newRow("one long run") << QString(20000, QLatin1Char('x'));
    QTest::newRow("words") << QStringLiteral("lorem ipsum dolor sit amet ").repeated(300);
    // repeated() applies to the last literal only, giving one 5000-character run and then twenty
    // short paragraphs.
    QTest::newRow("runs and words")
        << QStringLiteral("Pet Name: ") + QString(5000, QLatin1Char('n')) +
               QStringLiteral("\n\nAnimal Type: a cat of some kind ").repeated(20);
    // Each repeat is three QChars, as the first character needs a surrogate pair.
    QTest::newRow("beyond the basic plane") << QString::fromUtf8("\U0001F408\u00e9").repeated(3000);
  }
  void breaksIntoLinesThatFitAndLoseNothing() {
    QFETCH(QString, text);
    constexpr int kWidth = 300;
    const LongTextView view(text, kWidth);
    const QFontMetrics metrics(view.font());
    QString joined;
    for (qsizetype i = 0; i < view.LineCount(); ++i) {
      const QString line = view.LineText(i);
      // Blanks at the end of a wrapped line may hang past the edge.
      QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= kWidth, qPrintable(line.left(40)));
      joined += line;
      // A line's text leaves out its own line break, so it is put back here; a wrap adds nothing.
      // "a\n\nb\n" therefore needs four lines, the last one empty.
      if (i + 1 < view.LineCount() && text.at(joined.size()) == QLatin1Char('\n')) {
        joined += QLatin1Char('\n');
      }
    }
    QCOMPARE(joined, text);
    QCOMPARE(view.sizeHint().width(), kWidth);
    // Empty text still takes one line's height.
    QCOMPARE(view.sizeHint().height(),
             std::max<qsizetype>(1, view.LineCount()) * metrics.lineSpacing());
  }

  void wrapsAtWordsWhereTheyFit() {
    const LongTextView view(QStringLiteral("alpha beta gamma delta ").repeated(40), 200);
    QVERIFY(view.LineCount() > 1);
    for (qsizetype i = 0; i + 1 < view.LineCount(); ++i) {
      QVERIFY2(view.LineText(i).endsWith(QLatin1Char(' ')), qPrintable(view.LineText(i)));
    }
  }
};

QTEST_MAIN(LongTextViewTest)
#include "long_text_view_test.moc"
