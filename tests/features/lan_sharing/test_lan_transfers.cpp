/*
 * Drives the LAN transfer service against a scripted client and checks what it sends, what it
 * returns and how it reports failures. A test fills the fake client first, builds a service over
 * it, waits for the task and then compares the requests the client recorded. Downloads go through
 * the actions object read from a provider container, while delivery listings call the service
 * directly. Failure cases check both the public message given to the caller and the log line
 * written for it. The last test uses the shared service instances instead of a fake and expects
 * one common failure text from each call.
 */
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "features/lan_sharing/data/services/lan_global_config_grpc_service.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"

#include "features/lan_sharing/lan_test_doubles.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

// Builds one scripted reply. Only the receipt id is filled in, since the tests compare nothing
// else of a receipt; an empty nextToken marks the last page.
lanpb::ListCompletedLANDeliveriesResponse pageOf(const QStringList &receiptIds, const QString &nextToken)
{
    lanpb::ListCompletedLANDeliveriesResponse page;
    for (const QString &id : receiptIds)
        page.add_receipts()->mutable_payload()->set_receipt_id(id.toStdString());
    page.set_next_page_token(nextToken.toStdString());
    return page;
}

// Reduces receipts to their ids in the order received, so a single comparison covers content, page
// order and duplicates.
QStringList receiptIds(const QList<lanpb::LANDeliveryReceipt> &receipts)
{
    QStringList ids;
    for (const lanpb::LANDeliveryReceipt &receipt : receipts)
        ids << QString::fromStdString(receipt.payload().receipt_id());
    return ids;
}

} // namespace

class TestLanTransfers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers the success path first and then a failure on the same client, so both runs use the
    // same service and the same actions object.
    void startDownload()
    {
        auto client = std::make_shared<FakeLanTransferClient>();
        client->jobId = QStringLiteral("job-42");
        LanTransferGrpcService service(client);
        // The container holds a bare pointer to the service, so the service is declared before it
        // and is destroyed after it.
        ProviderContainer container({lanTransferGrpcServiceProvider.overrideWithValue(&service)});
        const std::shared_ptr<LanDownloadActions> actions = container.read(lanDownloadActionsProvider);
        // A second read must give the same shared pointer, which shows that the provider keeps one
        // actions object rather than building one per read.
        QCOMPARE(container.read(lanDownloadActionsProvider), actions);
        const QString jobId = waitForTask(
            actions->startDownload(QStringLiteral("/home/ann/Downloads"), QStringLiteral("peer-1"),
                                   QStringLiteral("Studio"), true, QStringLiteral("/docs"), QStringLiteral("share-1")));
        QCOMPARE(jobId, QStringLiteral("job-42"));
        const DownloadJobRequest expected{QStringLiteral("/home/ann/Downloads"),
                                          QStringLiteral("peer-1"),
                                          QStringLiteral("Studio"),
                                          true,
                                          QStringLiteral("/docs"),
                                          QStringLiteral("share-1")};
        // Comparing the whole list checks two things at once: exactly one job was requested, and
        // each argument arrived in its own field.
        QCOMPARE(client->jobs, QList<DownloadJobRequest>{expected});

        // From here on the call named createDownloadJob fails with gRPC status 14, which is
        // UNAVAILABLE.
        client->failures.insert(QStringLiteral("createDownloadJob"), 14);
        // Capture starts after the successful call, so the count below concerns the failing call
        // alone.
        LogCapture log;
        // The caller gets the public message for the status, while the status name itself is
        // expected in the log line.
        QCOMPARE(failureOf(actions->startDownload({}, QStringLiteral("peer-1"), {}, false, {}, {})),
                 GrpcPublicFailure::forStatus(14).message());
        const QStringList lines = log.settledLinesWith(QStringLiteral("createDownloadJob 失败"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("[LanTransferGrpc] - createDownloadJob 失败: code=UNAVAILABLE")),
                 qPrintable(lines.first()));
    }

    // Two pages are scripted: r1 and r2 with next token t2, then r3 with an empty token. The
    // service must ask twice and join the pages in order.
    void completedDeliveries()
    {
        auto client = std::make_shared<FakeLanTransferClient>();
        client->deliveryPages = {pageOf({QStringLiteral("r1"), QStringLiteral("r2")}, QStringLiteral("t2")),
                                 pageOf({QStringLiteral("r3")}, QString())};
        LanTransferGrpcService service(client);
        const QList<lanpb::LANDeliveryReceipt> receipts = waitForTask(service.listCompletedDeliveries());
        QCOMPARE(receiptIds(receipts), (QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}));
        QCOMPARE(client->deliveryRequests.size(), 2);
        const lanpb::ListCompletedLANDeliveriesRequest &first = client->deliveryRequests.first();
        QCOMPARE(first.page_size(), 100);
        // The first request has to carry the token field explicitly, although its value is empty;
        // the presence check and the emptiness check are separate for that reason.
        QVERIFY(first.has_page_token());
        QVERIFY(first.page_token().empty());
        // Pins the serialized form as well. A token field left unset would be missing from these
        // bytes, even though reading it would still give an empty string.
        QCOMPARE(QByteArray::fromStdString(first.SerializeAsString()).toHex(), QByteArray("08641200"));
        QCOMPARE(client->deliveryRequests.last().page_token(), std::string("t2"));
    }

    // The only scripted page names "again" as its next token. Two requests and two receipts are
    // expected: the listing follows the token once, keeps what that second reply holds, and stops
    // when the same token comes back instead of looping forever.
    void repeatedTokenEnds()
    {
        auto client = std::make_shared<FakeLanTransferClient>();
        client->deliveryPages = {pageOf({QStringLiteral("r1")}, QStringLiteral("again"))};
        LanTransferGrpcService service(client);
        const QList<lanpb::LANDeliveryReceipt> receipts = waitForTask(service.listCompletedDeliveries());
        QCOMPARE(client->deliveryRequests.size(), 2);
        QCOMPARE(receipts.size(), 2);
    }

    // Status 16 is UNAUTHENTICATED. The failure must reach the caller as the public message and be
    // logged exactly once.
    void deliveriesFailure()
    {
        auto client = std::make_shared<FakeLanTransferClient>();
        client->failures.insert(QStringLiteral("listCompletedDeliveries"), 16);
        LanTransferGrpcService service(client);
        LogCapture log;
        QCOMPARE(failureOf(service.listCompletedDeliveries()), GrpcPublicFailure::forStatus(16).message());
        QCOMPARE(log.settledLinesWith(QStringLiteral("listCompletedDeliveries 失败: code=UNAUTHENTICATED")).size(), 1);
    }

    // Uses the real singletons with no client injected. Each call must fail with the node agent
    // unavailable text, whichever service or arguments are used.
    void liteWiring()
    {
        LogCapture log;
        const QString lite = QStringLiteral("state: ") + kNodeAgentUnavailableText;
        LanTransferGrpcService &transfers = LanTransferGrpcService::instance();
        QCOMPARE(failureOf(transfers.listCompletedDeliveries()), lite);
        QCOMPARE(failureOf(transfers.createDownloadJob({}, QStringLiteral("p"), {}, false, {}, {})), lite);
        LanGlobalConfigGrpcService &config = LanGlobalConfigGrpcService::instance();
        QCOMPARE(failureOf(config.loadConfig()), lite);
        LanConfigChange change;
        change.enabled = true;
        QCOMPARE(failureOf(config.updateConfig(change)), lite);
        QCOMPARE(failureOf(config.setPassword(QStringLiteral("password1"))), lite);
        QCOMPARE(failureOf(config.setPeerNickname(QStringLiteral("p"), QStringLiteral("Desk"))), lite);
        // These failures are expected to stay out of the log, unlike the status failures in the
        // tests above, which write a line containing this marker.
        QVERIFY(log.settledLinesWith(QStringLiteral("失败")).isEmpty());
    }
};

APP_TEST(TestLanTransfers)

#include "test_lan_transfers.moc"
