/*
 * Checks the text that a log event turns into: timestamp, level label, tag, colour sequences, the
 * extra lines for error type and stack trace, and the redaction of the message. Each event is
 * built in place and passed to log(), and the returned list is compared line by line. The level
 * rows are compared with their colour sequences, while the tagged line and the first error line
 * are stripped of them first, so that wording and spacing alone count. The events share fixedTime,
 * so no result depends on the clock.
 */
#include "core/log/safe_logback_printer.h"

#include "log_test_support.h"
#include "support/app_test.h"

#include <QtTest/QTest>

namespace {

// Hour, minute, second and millisecond are single digits so that lost zero padding shows: 7 ms has
// to come out as 007.
const QDateTime fixedTime(QDate(2026, 3, 7), QTime(9, 5, 4, 7));

} // namespace

class TestSafeLogbackPrinter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test, after calling the slot of the same name plus _data
    // for its rows.
    void timestamp_data();
    void timestamp();
    void levels_data();
    void levels();
    void taggedInfoLine();
    void untaggedErrorWithTypeAndStackTrace();
    void messageIsRedacted();
};

void TestSafeLogbackPrinter::timestamp_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << fixedTime << QStringLiteral("2026-03-07 09:05:04.007");
    QTest::newRow("year unpadded") << QDateTime(QDate(987, 12, 31), QTime(23, 59, 59, 999))
                                   << QStringLiteral("987-12-31 23:59:59.999");
}

void TestSafeLogbackPrinter::timestamp()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    QCOMPARE(SafeLogbackPrinter::formatTimestamp(time), expected);
}

void TestSafeLogbackPrinter::levels_data()
{
    QTest::addColumn<AppLogLevel>("level");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("levelColour");
    QTest::newRow("trace") << AppLogLevel::trace << QStringLiteral("TRACE") << 244;
    QTest::newRow("debug") << AppLogLevel::debug << QStringLiteral("DEBUG") << 244;
    // INFO and WARN carry a trailing space, which makes every label five characters wide.
    QTest::newRow("info") << AppLogLevel::info << QStringLiteral("INFO ") << 253;
    QTest::newRow("warning") << AppLogLevel::warning << QStringLiteral("WARN ") << 198;
    QTest::newRow("error") << AppLogLevel::error << QStringLiteral("ERROR") << 196;
    QTest::newRow("fatal") << AppLogLevel::fatal << QStringLiteral("FATAL") << 199;
}

void TestSafeLogbackPrinter::levels()
{
    QFETCH(AppLogLevel, level);
    QFETCH(QString, label);
    QFETCH(int, levelColour);
    // The error type is set for every level, INFO included, so two lines are expected even where
    // the level is no error.
    const QStringList lines = SafeLogbackPrinter().log(LogEvent{
        .level = level, .message = QStringLiteral("m"), .errorTypeName = QStringLiteral("E"), .time = fixedTime});
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), colour(246) + QStringLiteral("2026-03-07 09:05:04.007  ") + reset + colour(levelColour)
                              + label + u' ' + reset + colour(246) + QStringLiteral(" - ") + reset + u'm');
    QCOMPARE(lines.at(1), colour(levelColour) + QStringLiteral("error_type=E") + reset);
}

void TestSafeLogbackPrinter::taggedInfoLine()
{
    const QStringList lines =
        SafeLogbackPrinter(QStringLiteral("FileUtils"))
            .log(LogEvent{.message = QStringLiteral("已保存"), .errorTypeName = std::nullopt, .time = fixedTime});
    QCOMPARE(lines.size(), 1);
    // Of the three spaces after INFO, one pads the label, one ends the level part and one stands
    // before the tag.
    QCOMPARE(SafeLogbackPrinter::stripColours(lines.at(0)),
             QStringLiteral("2026-03-07 09:05:04.007  INFO   [FileUtils] - 已保存"));
}

void TestSafeLogbackPrinter::untaggedErrorWithTypeAndStackTrace()
{
    const QStringList lines = SafeLogbackPrinter().log(LogEvent{.level = AppLogLevel::error,
                                                                .message = QStringLiteral("失败"),
                                                                .errorTypeName = QStringLiteral("std::bad_alloc"),
                                                                .hasStackTrace = true,
                                                                .time = fixedTime});
    QCOMPARE(lines.size(), 3);
    QCOMPARE(SafeLogbackPrinter::stripColours(lines.at(0)), QStringLiteral("2026-03-07 09:05:04.007  ERROR  - 失败"));
    // The name std::bad_alloc comes out as UnknownError, whereas the plain E in levels() is
    // printed unchanged.
    QCOMPARE(lines.at(1), colour(196) + QStringLiteral("error_type=UnknownError") + reset);
    // This line has colour 244, not the 196 of the error level.
    QCOMPARE(lines.at(2), colour(244) + QStringLiteral("stack_trace=available") + reset);
}

void TestSafeLogbackPrinter::messageIsRedacted()
{
    const QStringList lines = SafeLogbackPrinter().log(LogEvent{.level = AppLogLevel::warning,
                                                                .message = QStringLiteral("token=abc at /Users/u/a"),
                                                                .errorTypeName = std::nullopt,
                                                                .time = fixedTime});
    // The reset in front ties the check to the start of the message, so nothing may stand before
    // "token".
    QVERIFY(lines.at(0).endsWith(reset + QStringLiteral("token=<redacted> at <path-redacted>")));
}

APP_TEST(TestSafeLogbackPrinter)
#include "test_safe_logback_printer.moc"
