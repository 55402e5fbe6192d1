/*
 * Drives the completed-downloads tab and the file-report dialogs against scripted fakes, from byte
 * formatting up to a submitted report. The P2P and LAN fakes sit behind the real service classes,
 * so entries reach the tab through the same services and providers that a running app reads. Tests
 * script the fakes or the repository first, open the tab or dialog next, and then wait with QTRY
 * macros, because loads and submissions finish through the event loop. Dialog results come back
 * through a callback that stores its answer in an optional, so no answer and a false answer stay
 * distinct.
 */
#include "core/debug/keys/document_tools.h"
#include "core/debug/keys/support.h"
#include "core/utils/format_utils.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/support/presentation/completed_download_entries.h"
#include "features/support/ui/widgets/completed_downloads_tab.h"
#include "features/support/ui/widgets/file_report_dialog.h"
#include "features/support/ui/widgets/support_list_view.h"

#include "features/support/support_test_support.h"
#include "support/app_test.h"

#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// The parts tests reach, found among the view's children.
SupportListView *listView(const QWidget *view)
{
    // Searches the whole child tree and gives null if there is no list, so callers that
    // dereference the result rely on the tab having built one.
    return view->findChild<SupportListView *>();
}

// Builds a P2P entry whose file name is the id plus ".bin", so "t1" becomes "t1.bin". Peer ids go
// in exactly as given, with their blanks and duplicates, which lets tests feed unclean ids.
lanpb::P2PFileCompletedDownload completedDownload(const QString &transferId, qint64 completedAt,
                                                  const QStringList &peers)
{
    lanpb::P2PFileCompletedDownload item;
    item.set_transfer_id(transferId.toStdString());
    item.set_file_name((transferId + ".bin").toStdString());
    // 1536 / 1024 is 1.5, which is why failedReloadKeepsTheEntries looks for "1.5 KiB" in the row.
    item.set_size_bytes(1536);
    item.set_completed_at(completedAt);
    for (const QString &peer : peers)
        item.add_reportable_provider_peer_ids(peer.toStdString());
    return item;
}

// The LAN counterpart of completedDownload: it carries no peer ids, and its name ends in ".pdf".
lanpb::LANDeliveryReceipt deliveryReceipt(const QString &deliveryId, qint64 completedAt)
{
    lanpb::LANDeliveryReceipt item;
    // The first mutable_payload() call creates the payload. A default receipt that never gets this
    // call has none, and the tests use that as a case of its own.
    item.mutable_payload()->set_delivery_id(deliveryId.toStdString());
    item.mutable_payload()->set_file_name((deliveryId + ".pdf").toStdString());
    item.mutable_payload()->set_size_bytes(5242880);
    item.mutable_payload()->set_completed_at(completedAt);
    return item;
}

// P2P source whose answer and failure can be changed between loads. The fields are read at the
// time of the call, so a test must set them before it triggers the load.
class FakeDownloadsClient final : public P2PFileDownloadClient
{
public:
    QCoro::Task<QList<lanpb::P2PFileCompletedDownload>> listCompletedDownloads() override
    {
        // Counted before the failure check, so failed loads count too and tests can tell a retry
        // from the load before it.
        ++calls;
        // Thrown inside a coroutine, so the error travels in the task and surfaces where the task
        // is awaited, not at the call itself.
        if (fail)
            throw StateError(kNodeAgentUnavailableText);
        const QList<lanpb::P2PFileCompletedDownload> answer = downloads;
        co_return answer;
    }
    QList<lanpb::P2PFileCompletedDownload> downloads;
    bool fail = false;
    int calls = 0;
};

// LAN source that ignores the request and answers with every scripted receipt in a single
// response. It has no failure switch, so failed loads in these tests come from the P2P side.
class FakeDeliveriesClient final : public LanTransferClient
{
public:
    QCoro::Task<lanpb::ListCompletedLANDeliveriesResponse> listCompletedDeliveries(
        lanpb::ListCompletedLANDeliveriesRequest) override
    {
        lanpb::ListCompletedLANDeliveriesResponse page;
        for (const lanpb::LANDeliveryReceipt &receipt : deliveries)
            *page.add_receipts() = receipt;
        co_return page;
    }
    QList<lanpb::LANDeliveryReceipt> deliveries;
};

// The downloads tab over fake P2P and LAN lists.
struct DownloadsHarness
{
    // The overrides hold plain pointers to p2p and lan. Members are built in declaration order, so
    // both services exist before support receives their addresses.
    DownloadsHarness()
        : downloads(std::make_shared<FakeDownloadsClient>())
        , deliveries(std::make_shared<FakeDeliveriesClient>())
        , p2p(downloads)
        , lan(deliveries)
        , support({p2pFileDownloadServiceProvider.overrideWithValue(&p2p),
                   lanTransferGrpcServiceProvider.overrideWithValue(&lan)})
    {
    }
    // Script the fakes before calling this, since opening the tab starts its first load:
    // retryLoadsAgain counts one call without any click. The layout makes the tab a child of the
    // window, which then owns it.
    CompletedDownloadsTab *open()
    {
        tab = new CompletedDownloadsTab(support.scope, &support.repository, &support.window);
        support.window.layout()->addWidget(tab);
        support.window.show();
        return tab;
    }

    std::shared_ptr<FakeDownloadsClient> downloads;
    std::shared_ptr<FakeDeliveriesClient> deliveries;
    // Both services must stay declared above support. Destruction runs in reverse order, so the
    // scope and the window go away while the services they point to are still alive.
    P2PFileDownloadService p2p;
    LanTransferGrpcService lan;
    SupportHarness support;
    // Turns null when the window deletes the tab, so it can't dangle.
    QPointer<CompletedDownloadsTab> tab;
};

// Null means either no dialog or no such combo. Tests that expect a missing combo must therefore
// verify the dialog first, or the check would pass for the wrong reason.
QComboBox *downloadsDialogCombo(QDialog *dialog, const char *name)
{
    return dialog ? dialog->findChild<QComboBox *>(QLatin1String(name)) : nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. The class is declared in a source file, so the .moc include at the end is needed for
// its meta-object.
class TestSupportDownloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and each data row, even a failed one, so a dialog left open
    // can't be picked up by the next openDialog().
    void cleanup() { closeDialogs(); }
    void sizeText_data();
    void sizeText();
    void entriesAreNewestFirstAcrossKinds();
    void liteShowsTheGenericErrorWithRetry();
    void retryLoadsAgain();
    void emptyListsShowTheEmptyText();
    void failedReloadKeepsTheEntries();
    void entryReportsOpenTheirDialog();
    void providerIdsAreCleaned();
    void unusableReportsShowNothing_data();
    void unusableReportsShowNothing();
    void reportSubmission();
    void typedDetailsAskBeforeClosing();
};

// The rows sit on both sides of the unit steps. 1048575 bytes is one short of a MiB: the unit is
// chosen from the byte count, and 1023.999 KiB then rounds to "1024.0 KiB" instead of moving up to
// "1.0 MiB".
void TestSupportDownloads::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("512") << qint64(512) << "512 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KiB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KiB";
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KiB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MiB";
    QTest::newRow("5242880") << qint64(5242880) << "5.0 MiB";
    QTest::newRow("1073741824") << qint64(1073741824) << "1.0 GiB";
    QTest::newRow("3221225472") << qint64(3221225472) << "3.0 GiB";
}

void TestSupportDownloads::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // Plain bytes show no decimals and larger units show one, so 1023 gives "1023 B" and 1024
    // gives "1.0 KiB".
    QCOMPARE(formatBytes(bytes, byte_sizes::tenthsIec), text);
}

// Both lists are merged and sorted by completion time, newest first: 300, 200, 100, and then the
// bare receipt, whose time reads as 0.
void TestSupportDownloads::entriesAreNewestFirstAcrossKinds()
{
    // Has no payload, so its id, name, size and time are all read from protobuf defaults. It must
    // still yield an entry instead of being dropped.
    lanpb::LANDeliveryReceipt bare;
    const QList<CompletedDownloadEntry> entries =
        completedDownloadEntries({completedDownload("old", 100, {"a", "b"}), completedDownload("new", 300, {"a"})},
                                 {deliveryReceipt("lan", 200), bare});
    QStringList ids;
    for (const CompletedDownloadEntry &entry : entries)
        ids << entry.id;
    QCOMPARE(ids, (QStringList{"new", "lan", "old", ""}));
    // A receipt lists no provider peers, yet a LAN entry counts one provider. For P2P entries the
    // count follows the peer list, as "old" with its two peers shows.
    QCOMPARE(entries[1].providerCount, 1);
    QVERIFY(entries[1].isLan());
    QCOMPARE(entries[2].providerCount, 2);
    // A receipt without payload reads as an empty one.
    QCOMPARE(entries[3].sizeBytes, 0);
    QCOMPARE(entries[3].fileName, QString());
}

// Uses the bare SupportHarness without the two fake services, so the tab meets whatever the
// harness itself provides and must end on the error face with a retry button.
void TestSupportDownloads::liteShowsTheGenericErrorWithRetry()
{
    SupportHarness h;
    auto *tab = new CompletedDownloadsTab(h.scope, &h.repository, &h.window);
    h.window.layout()->addWidget(tab);
    h.window.show();
    QTRY_VERIFY(!tab->isLoading());
    QCOMPARE(listView(tab)->face(), SupportListView::Face::error);
    QVERIFY2(tab->errorText().contains(QStringLiteral("QX-2000")), qPrintable(tab->errorText()));
    auto *retry = tab->findChild<QPushButton *>(MCPDebugKeys::supportDownloadsRetry());
    QCOMPARE(retry->text(), h.t("support.retry"));
}

// A retry has to issue a new load each time, whether that load fails again or succeeds.
void TestSupportDownloads::retryLoadsAgain()
{
    DownloadsHarness h;
    h.downloads->fail = true;
    CompletedDownloadsTab *tab = h.open();
    QTRY_COMPARE(listView(tab)->face(), SupportListView::Face::error);
    QCOMPARE(h.downloads->calls, 1);
    tab->findChild<QPushButton *>(MCPDebugKeys::supportDownloadsRetry())->click();
    // The error face is already showing, so waiting for it would pass at once. The call count
    // proves that the second load began, and the wait for isLoading() proves that it ended.
    QTRY_COMPARE(h.downloads->calls, 2);
    QTRY_VERIFY(!tab->isLoading());
    QCOMPARE(listView(tab)->face(), SupportListView::Face::error);
    // The fake is switched to success while no load is running, so the next click reads the new
    // answer as a whole.
    h.downloads->fail = false;
    h.downloads->downloads = {completedDownload("t1", 10, {"p1"})};
    tab->findChild<QPushButton *>(MCPDebugKeys::supportDownloadsRetry())->click();
    QTRY_COMPARE(listView(tab)->face(), SupportListView::Face::rows);
}

void TestSupportDownloads::emptyListsShowTheEmptyText()
{
    DownloadsHarness h;
    CompletedDownloadsTab *tab = h.open();
    QTRY_VERIFY(!tab->isLoading());
    // Two empty answers count as a successful load: the list shows its empty face, not the error
    // face.
    QCOMPARE(listView(tab)->face(), SupportListView::Face::empty);
    QCOMPARE(tab->findChild<QLabel *>(MCPDebugKeys::supportDownloadsEmpty())->text(),
             h.support.t("support.downloads.empty"));
}

// An error replaces the list only when there is nothing to show. Once entries are loaded, a failed
// reload leaves them and the rows face in place.
void TestSupportDownloads::failedReloadKeepsTheEntries()
{
    DownloadsHarness h;
    h.downloads->downloads = {completedDownload("t1", 10, {"p1", "p2"})};
    h.deliveries->deliveries = {deliveryReceipt("d1", 20)};
    CompletedDownloadsTab *tab = h.open();
    QTRY_COMPARE(tab->entries().size(), 2);
    auto *row = tab->findChild<SupportListRow *>(MCPDebugKeys::completedDownloadT1());
    QVERIFY(row);
    QCOMPARE(row->title(), QStringLiteral("t1.bin"));
    // The digit 2 matches the two peers given to t1. The size text "1.5 KiB" doesn't contain that
    // digit, so it can't satisfy the check by itself.
    QVERIFY2(row->subtitle().contains(QStringLiteral("1.5 KiB")) && row->subtitle().contains(QLatin1Char('2')),
             qPrintable(row->subtitle()));
    QVERIFY(tab->findChild<QToolButton *>(MCPDebugKeys::fileReportEntryD1()));

    h.downloads->fail = true;
    QTest::keyClick(tab, Qt::Key_F5);
    // Wait for the second call before looking at isLoading(), which is already false after the
    // first load and would otherwise let the test run ahead of the reload.
    QTRY_COMPARE(h.downloads->calls, 2);
    QTRY_VERIFY(!tab->isLoading());
    QCOMPARE(tab->entries().size(), 2);
    QCOMPARE(listView(tab)->face(), SupportListView::Face::rows);
}

// The entry's kind decides which dialog opens: a P2P entry offers a choice of provider, a LAN
// entry does not.
void TestSupportDownloads::entryReportsOpenTheirDialog()
{
    DownloadsHarness h;
    h.downloads->downloads = {completedDownload("t1", 10, {" p1 ", "p2", "p1"})};
    h.deliveries->deliveries = {deliveryReceipt("d1", 20)};
    CompletedDownloadsTab *tab = h.open();
    QTRY_COMPARE(tab->entries().size(), 2);
    tab->findChild<QToolButton *>(MCPDebugKeys::fileReportEntryT1())->click();
    QDialog *dialog = openDialog(MCPDebugKeys::fileReportDialog());
    QVERIFY(dialog);
    QComboBox *providers = downloadsDialogCombo(dialog, MCPDebugKeys::text::fileReportProvider);
    // " p1 " and "p1" are the same peer after trimming, so three raw ids leave two choices, with
    // p1 still first.
    QCOMPARE(providers->count(), 2);
    QCOMPARE(providers->itemText(0), QStringLiteral("p1"));
    // The first dialog must be gone before the second opens, because both carry the same object
    // name and openDialog() looks them up by it.
    closeDialogs();
    tab->findChild<QToolButton *>(MCPDebugKeys::fileReportEntryD1())->click();
    dialog = openDialog(MCPDebugKeys::fileReportDialog());
    QVERIFY(dialog);
    QVERIFY(!downloadsDialogCombo(dialog, MCPDebugKeys::text::fileReportProvider));
    // Malware is preselected, so a user who never touches the combo still sends a definite reason.
    QCOMPARE(downloadsDialogCombo(dialog, MCPDebugKeys::text::fileReportReason)->currentData().toInt(),
             int(supportpb::FILE_REPORT_REASON_MALWARE));
    QCOMPARE(downloadsDialogCombo(dialog, MCPDebugKeys::text::fileReportReason)->count(), 7);
}

// Ids are trimmed, blanks dropped and duplicates removed in order of first appearance. Here " b"
// repeats "b" after trimming, which leaves "b", "a" without any sorting.
void TestSupportDownloads::providerIdsAreCleaned()
{
    QCOMPARE(cleanProviderPeerIds({"b", " a ", " b", "", "  "}), (QStringList{"b", "a"}));
    SupportHarness h;
    h.window.show();
    // The dialog does its own cleaning, so a direct caller may pass duplicates. The empty argument
    // is the callback, which may be left out.
    ResponsiveDialog *dialog = showFileReportDialog(h.scope, &h.window, {"b", "a", "b"}, "t1", {}, &h.repository);
    QVERIFY(dialog);
    QComboBox *providers = downloadsDialogCombo(dialog, MCPDebugKeys::text::fileReportProvider);
    QCOMPARE(providers->count(), 2);
    QCOMPARE(providers->itemText(0), QStringLiteral("b"));
    QCOMPARE(providers->itemText(1), QStringLiteral("a"));
    QCOMPARE(providers->currentText(), QStringLiteral("b"));
}

// The two "lan" kinds build their receipt in the test body and use neither the transfer id nor the
// peers, so those columns are only fillers there.
void TestSupportDownloads::unusableReportsShowNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("transferId");
    QTest::addColumn<QStringList>("peers");
    // clang-format off
    QTest::newRow("blank transfer id") << "p2p" << "   " << QStringList{"p1"};
    // Both ids vanish when cleaned, so a list that isn't empty can still leave nobody to report.
    QTest::newRow("no usable peer") << "p2p" << "t1" << QStringList{" ", ""};
    QTest::newRow("receipt without payload") << "lan-bare" << "" << QStringList{};
    QTest::newRow("blank delivery id") << "lan-blank" << "" << QStringList{};
    // clang-format on
}

// A report without a usable target opens no dialog: the function returns null and answers false
// through the callback.
void TestSupportDownloads::unusableReportsShowNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, transferId);
    QFETCH(QStringList, peers);
    SupportHarness h;
    h.window.show();
    // Starts empty, so a callback that never ran differs from one that answered false.
    std::optional<bool> result;
    const FileReportDone done = [&result](bool submitted) { result = submitted; };
    ResponsiveDialog *dialog = nullptr;
    if (kind == QLatin1String("p2p"))
        dialog = showFileReportDialog(h.scope, &h.window, peers, transferId, done, &h.repository);
    else
        dialog = showLANFileReportDialog(h.scope, &h.window,
                                         kind == QLatin1String("lan-bare") ? lanpb::LANDeliveryReceipt()
                                                                           : deliveryReceipt(QStringLiteral("  "), 1),
                                         &h.repository, done);
    QVERIFY(!dialog);
    // Compared without waiting, so the callback must have run before the show function returned.
    QCOMPARE(result, std::optional<bool>(false));
    QVERIFY(!openDialog());
}

// Takes one dialog through blank details, a failed submission and a successful one, then checks
// Cancel on a fresh dialog.
void TestSupportDownloads::reportSubmission()
{
    SupportHarness h;
    h.window.show();
    std::optional<bool> result;
    ResponsiveDialog *dialog = showLANFileReportDialog(h.scope, &h.window, deliveryReceipt("d1", 1), &h.repository,
                                                       [&result](bool submitted) { result = submitted; });
    QVERIFY(dialog);
    auto *details = dialog->findChild<QPlainTextEdit *>(MCPDebugKeys::fileReportDetails());
    auto *submit = dialog->findChild<QPushButton *>(MCPDebugKeys::fileReportSubmit());
    details->setPlainText("   ");
    submit->click();
    // Lets queued work run first, so the empty call list means that nothing was sent, not that it
    // hadn't been sent yet.
    QCoreApplication::processEvents();
    QVERIFY(h.repository.calls.isEmpty());

    // This edition's failure: the notice, and the dialog keeps its inputs.
    details->setPlainText(" a virus ");
    // Index 4 is a position in the combo, while the recorded call holds the reason's own value,
    // which is 5 for this row.
    downloadsDialogCombo(dialog, MCPDebugKeys::text::fileReportReason)->setCurrentIndex(4);
    submit->click();
    QTRY_VERIFY(h.last(AppFeedbackSeverity::error).has_value());
    QVERIFY(h.last(AppFeedbackSeverity::error)->message.contains(QStringLiteral("QX-2000")));
    // The details are trimmed only in what is sent. The editor keeps " a virus " with its spaces,
    // as checked below.
    QCOMPARE(h.repository.calls.last(), QStringLiteral("lan-report:d1:5:a virus"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(details->toPlainText(), QStringLiteral(" a virus "));
    // The button must be enabled again before the next click, since a click on a disabled button
    // does nothing.
    QTRY_VERIFY(submit->isEnabled());
    // A failed submission doesn't answer the callback, because the dialog is still open and the
    // user may try again.
    QVERIFY(!result.has_value());

    h.repository.failSubmissions = false;
    submit->click();
    QTRY_COMPARE(result, std::optional<bool>(true));
    QCOMPARE(h.last(AppFeedbackSeverity::success)->message, h.t("support.report.success"));
    // Two ids for two real submissions: the blank attempt made none, and the resubmission got a
    // fresh id although its inputs were unchanged.
    QCOMPARE(h.repository.requestIds.size(), 2);
    QVERIFY(h.repository.requestIds[0] != h.repository.requestIds[1]);

    // Cancel answers false.
    result.reset();
    dialog = showFileReportDialog(
        h.scope, &h.window, {"p1"}, "t1", [&result](bool submitted) { result = submitted; }, &h.repository);
    // Nothing was typed here, so Cancel closes without a question and the answer is there as soon
    // as click() returns.
    dialog->findChild<QPushButton *>(MCPDebugKeys::fileReportCancel())->click();
    QCOMPARE(result, std::optional<bool>(false));
}

// Cancel, Escape or a tap outside would lose typed details: the dialog asks
// first, stays on "cancel" and closes once the details are given up.
void TestSupportDownloads::typedDetailsAskBeforeClosing()
{
    SupportHarness h;
    h.window.show();
    std::optional<bool> result;
    ResponsiveDialog *dialog = showFileReportDialog(
        h.scope, &h.window, {"p1"}, "t1", [&result](bool submitted) { result = submitted; }, &h.repository);
    QVERIFY(dialog);
    // Closing may delete the dialog, so later checks go through this guarded pointer and not
    // through the raw one.
    QPointer<ResponsiveDialog> shown(dialog);
    dialog->findChild<QPlainTextEdit *>(MCPDebugKeys::fileReportDetails())->setPlainText(QStringLiteral("odd file"));
    dialog->findChild<QPushButton *>(MCPDebugKeys::fileReportCancel())->click();
    QPushButton *keep = nullptr;
    // The assignment sits inside the condition, so each retry searches again and keep holds the
    // button once the wait succeeds.
    QTRY_VERIFY((keep = h.window.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesCancel())));
    keep->click();
    // The first question must be gone before Escape is pressed, or the next search could find its
    // leftover buttons.
    QTRY_VERIFY(!h.window.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesCancel()));
    QVERIFY(shown && shown->isVisible());
    QVERIFY(!result.has_value());

    // Takes the second way out, to show that Escape asks the same question as Cancel.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QPushButton *discard = nullptr;
    QTRY_VERIFY((discard = h.window.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesDiscard())));
    discard->click();
    QTRY_COMPARE(result, std::optional<bool>(false));
    // Accepts a hidden dialog as well as a deleted one, since the answer can arrive before the
    // dialog is destroyed.
    QTRY_VERIFY(!shown || !shown->isVisible());
}

APP_TEST(TestSupportDownloads)
#include "test_support_downloads.moc"
