/*
 * Follows plugin notices from the list a service gives to the text a dialog shows. The choice of
 * the main document is tested as a plain function; the other tests open the licenses page through
 * the settings harness and look at its notices card. The fake service supplies bundles and one
 * scripted reply, and puts that reply through readPluginNoticeText on a background thread, so
 * results are polled for. The fake is declared before the harness in each test that uses one,
 * because the harness's containers keep a pointer to it.
 */
#include "core/async/background.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/settings.h"
#include "core/debug/mcp_debug_keys.h"
#include "features/settings/data/services/plugin_notice_service.h"
#include "features/settings/ui/pages/licenses_page.h"
#include "features/settings/ui/widgets/plugin_notices_card.h"
#include "protocol/plugins/plugin_notice_reader.h"

#include "features/settings/settings_test_support.h"
#include "support/app_test.h"

#include <QtCore/QCryptographicHash>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace mgmt = tessaramundelion::client::plugins::management;

namespace {

// toHex() writes lower-case digits. The case matters here: the same digest in capitals is refused
// in openChecksTheDocument.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Each document's digest is the hash of its own path, so a reply whose bytes are the path matches
// the listing. A test can produce sound content without storing any.
InstalledPluginNoticeBundleView bundle(const QString &id, const QString &subject, const QStringList &paths)
{
    InstalledPluginNoticeBundleView view{id, subject, {}};
    for (const QString &path : paths)
        view.documents.append({path, sha256(path.toUtf8())});
    return view;
}

// Lists what the test gives; a read answers with the scripted reply and
// checks it the way the node agent's client does.
class FakeNoticeService final : public PluginNoticeService
{
public:
    QCoro::Task<QList<InstalledPluginNoticeBundleView>> listNotices() override
    {
        if (failList)
            throw StateError(kPluginManagementUnavailableText);
        const QList<InstalledPluginNoticeBundleView> answer = bundles;
        co_return answer;
    }
    // The path is noted before the check starts, so an entry in read shows that a read was asked
    // for, not that it has ended. The digest checked against is the one of the listed document,
    // not the one the reply reports.
    QCoro::Task<QString> readNotice(InstalledPluginNoticeBundleView,
                                    InstalledPluginNoticeDocumentView document) override
    {
        read << document.relativePath;
        // The background thread works on copies of the reply and the digest, so it never touches
        // the fake's members while the test may be using them.
        const mgmt::ReadInstalledPluginNoticeResponse response = reply;
        auto check =
            runInBackground([response, digest = document.digest] { return readPluginNoticeText(response, digest); });
        const QString text = co_await std::move(check);
        co_return text;
    }

    QList<InstalledPluginNoticeBundleView> bundles;
    bool failList = false;
    mgmt::ReadInstalledPluginNoticeResponse reply;
    QStringList read;
};

} // namespace

class TestPluginNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each data row as well as after each test function, so a dialog left
    // by one row cannot be taken for the next row's.
    void cleanup() { SettingsHarness::closeDialogs(); }
    void primaryDocument_data();
    void primaryDocument();
    void liteCardCannotVerify();
    void bundleTiles();
    void openChecksTheDocument_data();
    void openChecksTheDocument();
};

// The rows go down the order of preference, and the first two put a lesser candidate ahead of the
// expected one, so being first in the list is not enough to win.
void TestPluginNotices::primaryDocument_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("primary");
    QTest::newRow("the named notice wins")
        << QStringList{"LICENSE.txt", "NOTES.MD", "THIRD-PARTY-NOTICES-NVIDIA.md"} << "THIRD-PARTY-NOTICES-NVIDIA.md";
    // NOTES.MD shows two things: the ending is matched whatever its case, and of two Markdown
    // files the earlier one is taken.
    QTest::newRow("else the first Markdown file") << QStringList{"LICENSE.txt", "NOTES.MD", "b.md"} << "NOTES.MD";
    QTest::newRow("else the first document") << QStringList{"a.txt", "b.txt"} << "a.txt";
    QTest::newRow("none") << QStringList{} << "";
}

void TestPluginNotices::primaryDocument()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, primary);
    const auto document = primaryNoticeDocument(bundle("p", "s", paths));
    // An empty list gives no document. It is compared as a null QString, which Qt treats as equal
    // to the row's empty string.
    QCOMPARE(document ? document->relativePath : QString(), primary);
}

// No notice service is overridden, so the card meets whatever the provider gives by default. It
// has to say that this edition has no plugins and offer nothing to open.
void TestPluginNotices::liteCardCannotVerify()
{
    SettingsHarness h;
    h.page->openLicenses();
    auto *page = qobject_cast<OpenSourceLicensesPage *>(h.navigator->top());
    QVERIFY(page);
    auto *card = page->findChild<PluginNoticesCard *>(MCPDebugKeys::pluginNoticesCard());
    QVERIFY(card);
    QTRY_VERIFY(card->isUnavailable());
    QCOMPARE(card->findChild<QLabel *>(MCPDebugKeys::pluginNoticesState())->text(),
             QStringLiteral("本版本不含插件，没有需要核验的插件许可证通知；本应用所用组件的许可见下方列表。"));
    QVERIFY(card->findChildren<QPushButton *>().isEmpty());
}

// The three bundles have two, no and one document. That gives three summaries, two dividers
// between them, and two open buttons, since a bundle without documents has nothing to open.
void TestPluginNotices::bundleTiles()
{
    FakeNoticeService service;
    // The summary shows the first 12 characters of a subject: 64 letters are cut to 12, while
    // 123456789012 is exactly 12 long and stays whole.
    const QString longSubject = QString(64, QLatin1Char('a'));
    service.bundles = {bundle("cuda-runtime", longSubject, {"LICENSE.txt", "THIRD-PARTY-NOTICES-NVIDIA.md"}),
                       bundle("ocr", "123456789012", {}), bundle("asr", "s", {"a.txt"})};
    SettingsHarness h({pluginNoticeServiceProvider.overrideWithValue(static_cast<PluginNoticeService *>(&service))});
    h.page->openLicenses();
    auto *card = h.navigator->top()->findChild<PluginNoticesCard *>(MCPDebugKeys::pluginNoticesCard());
    QTRY_COMPARE(card->bundles().size(), 3);
    QCOMPARE(card->findChildren<QFrame *>(MCPDebugKeys::pluginNoticesDivider()).size(), 2);
    const QList<QLabel *> summaries = card->findChildren<QLabel *>(MCPDebugKeys::pluginNoticeSummary());
    QCOMPARE(summaries.size(), 3);
    QCOMPARE(summaries[0]->text(), QStringLiteral("审核主体 aaaaaaaaaaaa · 2 份文档"));
    QCOMPARE(summaries[1]->text(), QStringLiteral("审核主体 123456789012 · 0 份文档"));
    QVERIFY(card->findChild<QPushButton *>(MCPDebugKeys::pluginNoticeOpen("cuda-runtime", longSubject)));
    // The button's key keeps the whole subject, so two bundles whose subjects share their first 12
    // characters still have different keys.
    QVERIFY(MCPDebugKeys::pluginNoticeOpen("cuda-runtime", longSubject).endsWith(longSubject));
    QVERIFY(!card->findChild<QPushButton *>(MCPDebugKeys::pluginNoticeOpen("ocr", "123456789012")));
    QCOMPARE(card->findChildren<QPushButton *>().size(), 2);
    QVERIFY(Screens::shoot(&h.window, QStringLiteral("settings_licenses_notices_zh_CN.png")));
    // The tiles are rebuilt on a theme change, which Qt delivers while it
    // walks every widget.
    Screens::applyLook(true);
    Screens::applyLook(false);
    // The old labels must be gone as soon as the look has changed. Any left under the card would
    // push the count above three.
    QCOMPARE(card->findChildren<QLabel *>(MCPDebugKeys::pluginNoticeSummary()).size(), 3);
}

// The content column holds the bytes the service sends, and each refused row breaks one thing
// only. The capitals row has the right bytes and a digest of equal value, so it fails on spelling
// alone; the changed bytes come with the listed digest, so only hashing them reveals the
// difference.
void TestPluginNotices::openChecksTheDocument_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("upperReported");
    QTest::addColumn<bool>("shown");
    QTest::newRow("verified") << QByteArray("THIRD-PARTY-NOTICES-NVIDIA.md") << false << true;
    QTest::newRow("reported digest in capitals") << QByteArray("THIRD-PARTY-NOTICES-NVIDIA.md") << true << false;
    QTest::newRow("bytes that hash otherwise") << QByteArray("changed") << false << false;
    QTest::newRow("malformed UTF-8") << QByteArray("\xff\xfe") << false << false;
}

void TestPluginNotices::openChecksTheDocument()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, upperReported);
    QFETCH(bool, shown);
    FakeNoticeService service;
    service.bundles = {bundle("cuda", "subject", {"THIRD-PARTY-NOTICES-NVIDIA.md"})};
    const QString listed = service.bundles[0].documents[0].digest;
    // The reply vouches for the listed digest; only its bytes may differ.
    service.reply.set_sha256((upperReported ? listed.toUpper() : listed).toStdString());
    service.reply.set_utf8_content(content.toStdString());
    // This row's listing is made to match its bytes, so every digest agrees and only the decoding
    // as UTF-8 can fail. It has to happen before the licenses page opens and asks for the list.
    if (content == "\xff\xfe") {
        service.bundles[0].documents[0].digest = sha256(content);
        service.reply.set_sha256(sha256(content).toStdString());
    }
    SettingsHarness h({pluginNoticeServiceProvider.overrideWithValue(static_cast<PluginNoticeService *>(&service))});
    h.page->openLicenses();
    auto *card = h.navigator->top()->findChild<PluginNoticesCard *>(MCPDebugKeys::pluginNoticesCard());
    QTRY_COMPARE(card->bundles().size(), 1);
    card->findChild<QPushButton *>(MCPDebugKeys::pluginNoticeOpen("cuda", "subject"))->click();
    // The read has been asked for at this point but its check may still be running, so the dialog
    // or the error is polled for separately.
    QTRY_COMPARE(service.read.size(), 1);
    if (shown) {
        QTRY_VERIFY(SettingsHarness::openDialog());
        QCOMPARE(SettingsHarness::openDialog()
                     ->findChild<QPlainTextEdit *>(MCPDebugKeys::pluginNoticeDocument())
                     ->toPlainText(),
                 QString::fromUtf8(content));
        QVERIFY(
            SettingsHarness::openDialog()->findChild<QLabel *>(MCPDebugKeys::dialogTitle())->text().startsWith("CUDA"));
        // A document that opens raises no feedback of any kind.
        QVERIFY(h.feedback.empty());
        return;
    }
    QTRY_VERIFY(h.last(AppFeedbackSeverity::error).has_value());
    // All three refused rows end in this one message, whichever part of the check failed.
    QCOMPARE(h.last(AppFeedbackSeverity::error)->message, QStringLiteral("无法验证或读取第三方许可证通知"));
    // Looked at only after the error has arrived. Earlier, a missing dialog could just mean that
    // the read was unfinished.
    QVERIFY(!SettingsHarness::openDialog());
}

APP_TEST(TestPluginNotices)
#include "test_plugin_notices.moc"
