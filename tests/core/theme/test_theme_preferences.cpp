/*
 * Checks how theme preferences are turned into JSON and back, and how they reach the disk. The
 * decoding tables feed well-formed, odd and broken input to the decoders and expect a default,
 * system mode or the minimal family, wherever the member is not exactly right. The writer cases
 * take tickets first and write afterwards, since the ticket order, not the order of the writes,
 * decides which content stays. Failures show up as empty results or false, not as exceptions.
 */
#include "core/theme/theme_preferences.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class TestThemePreferences final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A mode of 0 is both the stored value for system and the fallback, so each rejected input
    // expects 0.
    void decodesMode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("mode");
        QTest::newRow("1") << QByteArray(R"({"theme_mode":1})") << 1;
        QTest::newRow("2") << QByteArray(R"({"theme_mode": 2})") << 2;
        QTest::newRow("0") << QByteArray(R"({"theme_mode":0})") << 0;
        QTest::newRow("3") << QByteArray(R"({"theme_mode":3})") << 0;
        QTest::newRow("-1") << QByteArray(R"({"theme_mode":-1})") << 0;
        // The number must be written as a plain integer: 2.0 and 2e0 equal 2 in value but are
        // refused for their spelling.
        QTest::newRow("2.0") << QByteArray(R"({"theme_mode":2.0})") << 0;
        QTest::newRow("2e0") << QByteArray(R"({"theme_mode":2e0})") << 0;
        QTest::newRow("text 2") << QByteArray(R"({"theme_mode":"2"})") << 0;
        QTest::newRow("dark") << QByteArray(R"({"theme_mode":"dark"})") << 0;
        QTest::newRow("bool") << QByteArray(R"({"theme_mode":true})") << 0;
        QTest::newRow("null") << QByteArray(R"({"theme_mode":null})") << 0;
        QTest::newRow("missing") << QByteArray(R"({})") << 0;
        // Valid JSON is not enough: the top level must be an object.
        QTest::newRow("array") << QByteArray(R"([2])") << 0;
        QTest::newRow("plain text") << QByteArray("dark please") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        // The member itself decides, never the same bytes elsewhere.
        QTest::newRow("name as a value") << QByteArray(R"({"k":"theme_mode","n":2,"theme_mode":0})") << 0;
        // Here the name also appears as a value, followed by n with 0. A search for the bytes
        // could end up at that 0, while reading the real member gives 2.
        QTest::newRow("name as a value first") << QByteArray(R"({"k":"theme_mode","n":0,"theme_mode":2})") << 2;
        QTest::newRow("inside a nested object") << QByteArray(R"({"x":{"theme_mode":2}})") << 0;
        QTest::newRow("inside a string") << QByteArray("{\"x\":\"\\\"theme_mode\\\":2\"}") << 0;
        QTest::newRow("twice") << QByteArray(R"({"theme_mode":2,"theme_mode":2})") << 0;
        QTest::newRow("twice, one escaped") << QByteArray(R"({"theme_mode":1,"theme\u005fmode":2})") << 0;
        QTest::newRow("escaped name") << QByteArray(R"({"theme\u005fmode":2})") << 2;
        QTest::newRow("beside others") << QByteArray(" { \"a\" : [1,{\"b\":\"}\"}] , \"theme_mode\" : 1 } ") << 1;
        // The value is readable, but the object has no closing brace, so the whole text is
        // refused.
        QTest::newRow("not closed") << QByteArray("{\"theme_mode\":2") << 0;
    }
    void decodesMode()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, mode);
        QCOMPARE(static_cast<int>(decodeThemeMode(json)), mode);
    }

    void decodesFamily_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("aiCore");
        QTest::newRow("aiCore") << QByteArray(R"({"theme_family":"aiCore"})") << true;
        QTest::newRow("minimal") << QByteArray(R"({"theme_family":"minimal"})") << false;
        // The stored name must match exactly, including case; neither a different spelling nor an
        // index is accepted.
        QTest::newRow("ai_core") << QByteArray(R"({"theme_family":"ai_core"})") << false;
        QTest::newRow("AiCore") << QByteArray(R"({"theme_family":"AiCore"})") << false;
        QTest::newRow("empty") << QByteArray(R"({"theme_family":""})") << false;
        QTest::newRow("number") << QByteArray(R"({"theme_family":1})") << false;
        QTest::newRow("array") << QByteArray(R"(["aiCore"])") << false;
        QTest::newRow("text") << QByteArray("aiCore") << false;
        QTest::newRow("twice") << QByteArray(R"({"theme_family":"aiCore","theme_family":"minimal"})") << false;
        QTest::newRow("name as a value") << QByteArray(R"({"k":"theme_family","theme_family":"aiCore"})") << true;
    }
    void decodesFamily()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, aiCore);
        // Comparing against aiCore reduces the result to a bool, so each false row means the
        // minimal fallback or, in one row, a stored minimal.
        QCOMPARE(decodeThemeFamily(json) == AppThemeFamily::aiCore, aiCore);
    }

    void encodesCompactOneMemberObjects()
    {
        // The bytes are pinned without spaces, because other cases compare whole file contents
        // with such literals.
        QCOMPARE(encodeThemeMode(ThemeMode::dark), QByteArray(R"({"theme_mode":2})"));
        QCOMPARE(encodeThemeFamily(AppThemeFamily::aiCore), QByteArray(R"({"theme_family":"aiCore"})"));
        QCOMPARE(decodeThemeMode(encodeThemeMode(ThemeMode::light)), ThemeMode::light);
    }

    void savesInTicketOrderLeaveTheLatest()
    {
        QTemporaryDir dir;
        // The folder comes from a callable, not a string, so finding it may fail;
        // unknownFolderReadsNothingAndWritesNothing covers an empty callable and one that throws.
        const QString path = preferenceFilePath([&] { return dir.path(); }, kThemePrefsFileName);
        QCOMPARE(path, dir.path() + QStringLiteral("/theme_prefs.json"));
        QVERIFY(!QFile::exists(path));
        PreferenceFileWriter writer;
        // Tickets are taken when a save is requested, before any writing, which lets the writer
        // tell an outdated save from a newer one.
        const quint64 first = writer.takeTicket();
        const quint64 second = writer.takeTicket();
        // The later save finishes first: the earlier one must not overwrite it.
        QVERIFY(writer.write(second, path, encodeThemeMode(ThemeMode::dark)));
        // False here means that the save was skipped as outdated; the file keeps dark.
        QVERIFY(!writer.write(first, path, encodeThemeMode(ThemeMode::light)));
        QCOMPARE(decodeThemeMode(readPreferenceFile(path)), ThemeMode::dark);
        // A ticket taken after the skipped write is newer than both, so it goes through.
        QVERIFY(writer.write(writer.takeTicket(), path, encodeThemeMode(ThemeMode::light)));
        QCOMPARE(readPreferenceFile(path), QByteArray(R"({"theme_mode":1})"));
    }

    void unknownFolderReadsNothingAndWritesNothing()
    {
        QCOMPARE(preferenceFilePath({}, kThemePrefsFileName), QString());
        // An exception from the folder lookup is turned into an empty path and does not reach the
        // caller.
        QCOMPARE(preferenceFilePath([]() -> QString { throw std::runtime_error("no folder"); }, kThemePrefsFileName),
                 QString());
        QVERIFY(readPreferenceFile(QStringLiteral("/nonexistent/dir/theme_prefs.json")).isEmpty());
        PreferenceFileWriter writer;
        // The writer does not create the missing folder; the write reports false.
        QVERIFY(!writer.write(writer.takeTicket(), QStringLiteral("/nonexistent/dir/theme_prefs.json"), "{}"));
    }
};

APP_TEST(TestThemePreferences)
#include "test_theme_preferences.moc"
