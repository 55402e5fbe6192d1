#include "base/errors.h"
#include "core/log/app_log_service.h"
#include "core/log/log_preferences.h"
#include "core/log/log_redaction.h"
#include "core/log/rotating_file_log_output.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <stdexcept>

template <typename T>
struct WrappedError : std::exception
{
};

class TestLogRedaction final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sanitize_data();
    void sanitize();
    void lengthCut();
    void pathsAsThePattern();
    void errorTypeName_data();
    void errorTypeName();
    void errorTypeOfExceptions();
    void debugPrintGoesThroughTheLog();
};

void TestLogRedaction::sanitize_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const QString &input, const QString &expected) {
        QTest::newRow(name) << input << expected;
    };

    row("null", QString(), QString());
    row("plain chinese", QStringLiteral("图片压缩完成，共 3 张"), QStringLiteral("图片压缩完成，共 3 张"));

    row("private key block",
        QStringLiteral("key: -----BEGIN RSA PRIVATE KEY-----\nMIIabc\n-----END RSA PRIVATE KEY----- done"),
        QStringLiteral("key: <private-key-redacted> done"));
    row("private key lower case", QStringLiteral("-----begin private key-----\nx\n-----end private key-----"),
        QStringLiteral("<private-key-redacted>"));
    row("two key blocks end at the nearest marker",
        QStringLiteral("A -----BEGIN PRIVATE KEY-----x-----END PRIVATE KEY----- B "
                       "-----BEGIN EC PRIVATE KEY-----y-----END EC PRIVATE KEY----- C"),
        QStringLiteral("A <private-key-redacted> B <private-key-redacted> C"));
    row("key block without end marker", QStringLiteral("dump -----BEGIN PRIVATE KEY-----\nMIIabc\nMIIdef"),
        QStringLiteral("dump <private-key-redacted>"));

    row("authorization header", QStringLiteral("Authorization: Bearer abc.def-123"),
        QStringLiteral("Authorization=<redacted> <redacted>"));
    row("bearer keeps its spelling", QStringLiteral("using bearer   xyz="), QStringLiteral("using bearer <redacted>"));
    row("basic", QStringLiteral("Basic dXNlcjpwYXNz"), QStringLiteral("Basic <redacted>"));
    row("bearer after no-break space", QStringLiteral(u"Bearer\u00A0abc"), QStringLiteral("Bearer <redacted>"));

    row("access token", QStringLiteral("access_token=abc123&x"), QStringLiteral("access_token=<redacted>"));
    row("api key quoted, colon and spaces", QStringLiteral("API-KEY : 'my key' rest"),
        QStringLiteral("API-KEY=<redacted> rest"));
    row("password double quoted", QStringLiteral("password: \"p a s s\", next"),
        QStringLiteral("password=<redacted>, next"));
    row("client secret up to semicolon", QStringLiteral("clientsecret=x;y"),
        QStringLiteral("clientsecret=<redacted>;y"));
    row("passwd up to space", QStringLiteral("passwd=a b"), QStringLiteral("passwd=<redacted> b"));
    row("secret after tab", QStringLiteral("secret:\tvalue"), QStringLiteral("secret=<redacted>"));
    row("refresh-token", QStringLiteral("refresh-token=r1"), QStringLiteral("refresh-token=<redacted>"));
    row("private_key", QStringLiteral("private_key=k1"), QStringLiteral("private_key=<redacted>"));
    row("name inside a word", QStringLiteral("mypassword=abc"), QStringLiteral("mypassword=abc"));
    row("name without value", QStringLiteral("password= , x"), QStringLiteral("password= , x"));
    row("token", QStringLiteral("token=abc"), QStringLiteral("token=<redacted>"));
    row("session", QStringLiteral("Session: s1 ok"), QStringLiteral("Session=<redacted> ok"));
    row("cookie", QStringLiteral("Cookie: sid=abc; theme=dark"), QStringLiteral("Cookie=<redacted>; theme=dark"));
    row("x-api-key", QStringLiteral("x-api-key: k123"), QStringLiteral("x-api-key=<redacted>"));
    row("x_api_key", QStringLiteral("X_API_KEY=k"), QStringLiteral("X_API_KEY=<redacted>"));
    row("tokens is not a name", QStringLiteral("tokens=5"), QStringLiteral("tokens=5"));
    row("camel-case suffix", QStringLiteral("sessionId=abc123 next"), QStringLiteral("sessionId=<redacted> next"));
    row("camel-case token", QStringLiteral("accessToken: t1, rest"), QStringLiteral("accessToken=<redacted>, rest"));
    row("camel-case prefix", QStringLiteral("userPassword=hunter2"), QStringLiteral("userPassword=<redacted>"));
    row("prefixed header", QStringLiteral("X-Session-Token=abc; path=/"),
        QStringLiteral("X-Session-Token=<redacted>; path=/"));
    row("underscore suffix", QStringLiteral("session_id: s9 ok"), QStringLiteral("session_id=<redacted> ok"));
    row("prefixed header with colon", QStringLiteral("X-Auth-Token: \"v 1\" end"),
        QStringLiteral("X-Auth-Token=<redacted> end"));
    row("lower-case run is one word", QStringLiteral("sessionless=yes"), QStringLiteral("sessionless=yes"));

    row("secret key prefix", QStringLiteral("key sk_live_abcdef123"), QStringLiteral("key <credential-redacted>"));
    row("restricted key upper case", QStringLiteral("RK_LIVE_ABCDEF"), QStringLiteral("<credential-redacted>"));
    row("publishable key", QStringLiteral("pk_test_abcdef"), QStringLiteral("<credential-redacted>"));
    row("classic access token", QStringLiteral("ghp_ABCDEFabcdef012345 pushed"),
        QStringLiteral("<credential-redacted> pushed"));
    row("fine-grained access token", QStringLiteral("github_pat_11ABCDEFG_xyz"),
        QStringLiteral("<credential-redacted>"));
    row("chat token", QStringLiteral("(xoxb-1234-5678-abcdef)"), QStringLiteral("(<credential-redacted>)"));
    row("browser api key", QStringLiteral("AIzaSyA-abcdef123"), QStringLiteral("<credential-redacted>"));
    row("prefix with short rest", QStringLiteral("sk_abc"), QStringLiteral("sk_abc"));
    row("prefix inside a word", QStringLiteral("task_abcdefgh"), QStringLiteral("task_abcdefgh"));
    row("unknown chat kind", QStringLiteral("xoxz-123456"), QStringLiteral("xoxz-123456"));

    row("json web token", QStringLiteral("jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_-123 end"),
        QStringLiteral("jwt <token-redacted> end"));
    row("json web token is case-sensitive", QStringLiteral("EYJhbGciOiJIUzI1NiJ9.a.b"),
        QStringLiteral("EYJhbGciOiJIUzI1NiJ9.a.b"));
    row("json web token header too short", QStringLiteral("eyJabc.x.y"), QStringLiteral("eyJabc.x.y"));

    row("user path with spaces up to comma", QStringLiteral("打开 /Users/alice/My Documents/报告.pdf, 失败"),
        QStringLiteral("打开 <path-redacted>, 失败"));
    row("long s in a password name", QStringLiteral(u"pa\u017F\u017Fword=abc"),
        QStringLiteral(u"pa\u017F\u017Fword=<redacted>"));
    row("kelvin sign in a token name", QStringLiteral(u"to\u212Aen: abc"), QStringLiteral(u"to\u212Aen=<redacted>"));
    row("two paths on two lines", QStringLiteral("/tmp/a/b\n/home/c/d"),
        QStringLiteral("<path-redacted>\n<path-redacted>"));
    row("path after no-break space", QStringLiteral(u"in\u00A0/mnt/x/y"), QStringLiteral(u"in\u00A0<path-redacted>"));
    row("file uri with another folder", QStringLiteral("file:///opt/a/b"), QStringLiteral("file:///opt/a/b"));
    row("path with an empty folder", QStringLiteral("at /data//x"), QStringLiteral("at <path-redacted>"));
    row("path ends at bracket", QStringLiteral("at /root/a]b /var/c"),
        QStringLiteral("at <path-redacted>]b <path-redacted>"));
    row("path in parentheses", QStringLiteral("(/home/bob/a.txt) ok"), QStringLiteral("(<path-redacted>) ok"));
    row("path inside a word", QStringLiteral("abc/home/bob/x"), QStringLiteral("abc/home/bob/x"));
    row("path at text start", QStringLiteral("/tmp/x/y\nnext"), QStringLiteral("<path-redacted>\nnext"));
    row("path at line start", QStringLiteral("a\n/var/log/x"), QStringLiteral("a\n<path-redacted>"));
    row("file uri", QStringLiteral("file:///Users/a/b.png; ok"), QStringLiteral("<path-redacted>; ok"));
    row("other first component", QStringLiteral("see /homework/x"), QStringLiteral("see /homework/x"));
    row("folder only", QStringLiteral("in /home/"), QStringLiteral("in /home/"));
    row("path after equals", QStringLiteral("path=/Users/a/b"), QStringLiteral("path=<path-redacted>"));
    row("path after colon", QStringLiteral("file:/home/u/x"), QStringLiteral("file:<path-redacted>"));
    row("path in double quotes", QStringLiteral("\"/Users/a/b.txt\""), QStringLiteral("\"<path-redacted>"));
    row("path in single quotes", QStringLiteral("'/home/u/x'"), QStringLiteral("'<path-redacted>"));
    row("path in brackets", QStringLiteral("[/tmp/a/b]"), QStringLiteral("[<path-redacted>]"));
    row("path in braces", QStringLiteral("{/mnt/d/x}"), QStringLiteral("{<path-redacted>}"));
    row("path after markup", QStringLiteral("<f>/home/alice/x</f>"), QStringLiteral("<f><path-redacted>"));
    row("path after markup up to comma", QStringLiteral("<p>/Users/a/b.txt</p>, done"),
        QStringLiteral("<p><path-redacted>, done"));

    row("drive path up to semicolon", QStringLiteral("saved C:\\Users\\bob\\a.txt; done"),
        QStringLiteral("saved <path-redacted>; done"));
    row("drive letter inside a word", QStringLiteral("xC:\\a"), QStringLiteral("xC:\\a"));

    row("control characters",
        QStringLiteral("a\x01"
                       "b\x1f"
                       "c\td\ne\rf\x0b\x0cg")
            + QChar(0) + u'h',
        QStringLiteral("abc\td\ne\rfgh"));
    row("lone surrogate does not stop redaction", QStringLiteral("password=abc") + QChar(0xD800),
        QStringLiteral("password=<redacted>"));

    row("already redacted", QStringLiteral("Authorization=<redacted> <redacted> <path-redacted> <token-redacted>"),
        QStringLiteral("Authorization=<redacted> <redacted> <path-redacted> <token-redacted>"));
    row("already redacted key", QStringLiteral("private_key: <private-key-redacted>"),
        QStringLiteral("private_key=<redacted>"));

    row("5000 characters", QString(5000, u'x'), QString(2048, u'x') + QStringLiteral(u"\u2026<truncated>"));
    row("exactly 2048", QString(2048, u'y'), QString(2048, u'y'));
    row("cut before a surrogate pair", QString(2047, u'x') + QStringLiteral(u"\U0001F600yyyy"),
        QString(2047, u'x') + QStringLiteral(u"\u2026<truncated>"));
}

void TestLogRedaction::sanitize()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);

    const QString once = sanitizeLogText(input);
    QCOMPARE(once, expected);
    QVERIFY(!once.isNull());
    QCOMPARE(sanitizeLogText(once), once);
    QCOMPARE(sanitizeLogText(expected), expected);
}

void TestLogRedaction::lengthCut()
{
    // Cuts that land inside a replaced secret or a pair must still settle in one pass.
    for (int filler = 2020; filler <= 2048; ++filler) {
        for (const QString &tail : {QStringLiteral(" password=abcdefghijkl"), QStringLiteral(u" \U0001F600\U0001F600"),
                                    QStringLiteral(" /home/u/a b c d e f g h")}) {
            const QString input = QString(filler, u'x') + tail + QString(30, u'z');
            const QString once = sanitizeLogText(input);
            QVERIFY2(once.size() <= 2048 + 12, qPrintable(QString::number(filler)));
            QCOMPARE(sanitizeLogText(once), once);
            for (qsizetype i = 0; i < once.size(); ++i) {
                if (once.at(i).isHighSurrogate())
                    QVERIFY(i + 1 < once.size() && once.at(i + 1).isLowSurrogate());
            }
        }
    }
}

// User paths are found without a pattern; the pattern they stand for, on
// texts made of the pieces that matter to it.
void TestLogRedaction::pathsAsThePattern()
{
    const QString space = QStringLiteral(
        "\\t\\n\\x0B\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    const QRegularExpression pattern(
        QStringLiteral("((?<![^\\r\\n\\x{2028}\\x{2029}])|[(") + space
        + QStringLiteral("=:\"'\\[{>])(?:file://)?/(?:Users|home|private|var|tmp|Volumes|mnt|data|root)"
                         "(?:/[^\\r\\n,;)}\\]]+)+"));
    QVERIFY(pattern.isValid());
    const QStringList pieces{QStringLiteral("/"),     QStringLiteral("home"),    QStringLiteral("tmp"),
                             QStringLiteral("Users"), QStringLiteral("file://"), QStringLiteral("f"),
                             QStringLiteral("x"),     QStringLiteral(" "),       QStringLiteral("\n"),
                             QStringLiteral(","),     QStringLiteral("]"),       QStringLiteral("="),
                             QStringLiteral(">"),     QStringLiteral(u"\u2028"), QStringLiteral(u"\u3000"),
                             QStringLiteral("a"),     QStringLiteral("("),       QStringLiteral(")")};
    quint32 seed = 7;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        for (int n = int(seed % 12) + 1; n > 0; --n) {
            seed = seed * 1664525u + 1013904223u;
            text += pieces.at(int((seed >> 16) % pieces.size()));
        }
        QString expected = text;
        expected.replace(pattern, QStringLiteral("\\1<path-redacted>"));
        QCOMPARE(sanitizeLogText(text), sanitizeLogText(expected));
        QCOMPARE(sanitizeLogText(text).contains(QStringLiteral("<path-redacted>")),
                 expected.contains(QStringLiteral("<path-redacted>")));
    }
}

void TestLogRedaction::errorTypeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QStringLiteral("FileSystemError") << QStringLiteral("FileSystemError");
    QTest::newRow("type arguments") << QStringLiteral("Result<Foo, Bar.Baz>") << QStringLiteral("Result<Foo, Bar.Baz>");
    QTest::newRow("scope") << QStringLiteral("std::runtime_error") << QStringLiteral("UnknownError");
    QTest::newRow("empty") << QString() << QStringLiteral("UnknownError");
    QTest::newRow("160") << QString(160, u'A') << QString(160, u'A');
    QTest::newRow("161") << QString(161, u'A') << QStringLiteral("UnknownError");
    QTest::newRow("non ascii") << QStringLiteral("错误") << QStringLiteral("UnknownError");
    QTest::newRow("hyphen") << QStringLiteral("a-b") << QStringLiteral("UnknownError");
    QTest::newRow("trailing line feed") << QStringLiteral("Error\n") << QStringLiteral("UnknownError");
}

void TestLogRedaction::errorTypeName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(safeLogErrorTypeName(name), expected);
}

void TestLogRedaction::errorTypeOfExceptions()
{
    QCOMPARE(safeLogErrorType(FileSystemError(QStringLiteral("/home/u/secret"), QStringLiteral("/home/u"))),
             QStringLiteral("FileSystemError"));
    QCOMPARE(safeLogErrorType(WrappedError<int>()), QStringLiteral("WrappedError<int>"));
    QCOMPARE(safeLogErrorType(std::runtime_error("x")), QStringLiteral("UnknownError"));
    QCOMPARE(safeLogErrorType(std::make_exception_ptr(42)), QStringLiteral("int"));
    QCOMPARE(safeLogErrorType(std::exception_ptr()), QStringLiteral("UnknownError"));
}

void TestLogRedaction::debugPrintGoesThroughTheLog()
{
    auto lines = std::make_shared<QStringList>();
    auto mutex = std::make_shared<QMutex>();
    QTemporaryDir dir;
    AppLogService &service = AppLogService::instance();
    service.setPreferences(std::make_unique<QSettingsLogPreferences>(
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)));
    service.output().setConsoleSink([lines, mutex](const QStringList &printed) {
        const QMutexLocker lock(mutex.get());
        *lines += printed;
    });

    installSafeDebugPrint();
    installSafeDebugPrint(); // a second install must not print twice
    qDebug("at info level this is dropped");
    QVERIFY(lines->isEmpty());

    waitForTask(service.updateConfig(AppLogConfig{.level = AppLogLevel::debug}));
    qDebug("upload password=hunter2 to /Users/me/x");
    QCOMPARE(lines->size(), 1);
    QVERIFY2(lines->first().endsWith(QStringLiteral("[debugPrint] upload password=<redacted> to <path-redacted>")),
             qPrintable(lines->first()));
    QVERIFY(lines->first().contains(QStringLiteral("DEBUG ")));
    service.output().setConsoleSink({});
}

APP_TEST(TestLogRedaction)
#include "test_log_redaction.moc"
