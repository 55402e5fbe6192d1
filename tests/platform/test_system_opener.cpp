/*
 * Checks how the system opener turns down paths that do not exist and addresses it cannot use, and
 * which addresses it calls openable. Calls that could launch a program get bad targets
 * exclusively, and their tasks must answer false. Usable web addresses are put to canOpenUrl()
 * alone, which answers directly without a task.
 */
#include "platform/qt/qt_system_opener.h"

#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroTask>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// Only the answers that must come before anything is launched: a test must
// never open a real file manager or browser.
class TestSystemOpener final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingTargetsAnswerFalse();
    void malformedUrlsAnswerFalse_data();
    void malformedUrlsAnswerFalse();
    void canOpenWebAddresses_data();
    void canOpenWebAddresses();
};

void TestSystemOpener::missingTargetsAnswerFalse()
{
    QTemporaryDir dir;
    // The parent folder is missing too, so revealing the file has no existing folder to fall back
    // on.
    const QString missing = dir.filePath(QStringLiteral("missing/file.png"));
    QtSystemOpener opener;
    QCOMPARE(waitForTask(opener.revealInFileManager(missing)), false);
    QCOMPARE(waitForTask(opener.revealInFileManager(QString())), false);
    QCOMPARE(waitForTask(opener.openFile(missing)), false);
    QCOMPARE(waitForTask(opener.openDirectory(dir.filePath(QStringLiteral("missing")))), false);
}

void TestSystemOpener::malformedUrlsAnswerFalse_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("empty") << QUrl();
    // Without a scheme QUrl reads the whole text as a relative path, so "example.com" is not a
    // host here.
    QTest::newRow("no scheme") << QUrl(QStringLiteral("example.com/page"));
    // Strict parsing refuses the space in the host and leaves an invalid URL.
    QTest::newRow("invalid") << QUrl(QStringLiteral("http://exa mple.com"), QUrl::StrictMode);
}

void TestSystemOpener::malformedUrlsAnswerFalse()
{
    QFETCH(QUrl, url);
    QtSystemOpener opener;
    QCOMPARE(waitForTask(opener.openUrl(url)), false);
}

void TestSystemOpener::canOpenWebAddresses_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("openable");
    QTest::newRow("https") << QUrl(QStringLiteral("https://example.com/drivers")) << true;
    // QUrl turns the scheme into lower case while parsing, so "HTTP" is accepted like "http".
    QTest::newRow("http upper case") << QUrl(QStringLiteral("HTTP://example.com")) << true;
    QTest::newRow("empty") << QUrl() << false;
    // This URL is valid and has a web scheme, but its host is empty; a check of the scheme alone
    // would let it through.
    QTest::newRow("no host") << QUrl(QStringLiteral("https:///path")) << false;
    // Well-formed URLs with other schemes are refused as well: the scheme must be http or https.
    QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/passwd")) << false;
    QTest::newRow("other scheme") << QUrl(QStringLiteral("javascript:alert(1)")) << false;
    QTest::newRow("invalid") << QUrl(QStringLiteral("http://exa mple.com"), QUrl::StrictMode) << false;
}

void TestSystemOpener::canOpenWebAddresses()
{
    QFETCH(QUrl, url);
    QFETCH(bool, openable);
    QCOMPARE(QtSystemOpener().canOpenUrl(url), openable);
}

APP_TEST(TestSystemOpener)
#include "test_system_opener.moc"
