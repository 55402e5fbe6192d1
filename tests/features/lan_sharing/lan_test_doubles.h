/*
 * Replaces the LAN clients, the share service and the rule repository with versions that answer
 * from memory, so that services and pages can run without a node agent. The fakes of the clients
 * share FakeFailures, whose record() logs an operation and then throws the status set for it; the
 * share service and the repository use their own flags instead. Where a fake keeps the arguments
 * of a call, it stores them before it raises a failure, so refused calls can be inspected too.
 * Held operations wait on PendingReplies until the test answers them.
 */
#pragma once

#include "core/async/stream.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "features/lan_sharing/data/services/lan_global_config_grpc_service.h"
#include "features/lan_sharing/data/services/lan_nodes_grpc_service.h"
#include "features/lan_sharing/data/services/lan_peer_access_control_service.h"
#include "features/lan_sharing/data/services/lan_remote_browser_grpc_service.h"
#include "features/lan_sharing/data/services/lan_share_path_grpc_service.h"
#include "features/lan_sharing/data/services/lan_transfer_grpc_service.h"

#include "support/pending_replies.h"
#include "support/wait_for_task.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

// The public failure's text, or "state: " and the text of a StateError.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    // A task that succeeds gives "no failure" and its value is dropped. An exception of another
    // kind is not caught here and reaches the test.
    try {
        waitForTask(std::move(task));
    } catch (const GrpcPublicFailure &failure) {
        return failure.message();
    } catch (const StateError &error) {
        return QStringLiteral("state: ") + error.message();
    }
    return QStringLiteral("no failure");
}

// Fails an operation with a transport status when the test asked for it.
class FakeFailures
{
public:
    QHash<QString, int> failures; // operation -> transport status
    QStringList calls;

    // Counts exact matches of the operation name, failed calls included, since they are logged
    // before the throw.
    int count(const QString &operation) const { return int(calls.count(operation)); }

protected:
    // Called from a coroutine, the throw is kept in the returned task and appears when that task
    // is awaited, not at the call itself. A status stays set until the test removes it, so each
    // later call of the operation fails as well.
    void record(const QString &operation)
    {
        calls << operation;
        if (failures.contains(operation))
            throw GrpcTransportError(failures.value(operation));
    }
};

// The channel record the node agent would keep; each call can be held back.
class FakeLanGlobalConfigClient final : public LanGlobalConfigClient, public FakeFailures
{
public:
    // Returned by loads and by updates that are not held. No method here changes it: a test that
    // wants an update or a new password to show must edit it itself.
    LanGlobalConfig stored;
    QList<tessaramundelion::facade::lan_share::UpdateLANConfigRequest> updates;
    QStringList passwords;
    bool holdUpdates = false;
    PendingReplies<LanGlobalConfig> updateReplies;

    QCoro::Task<LanGlobalConfig> loadConfig(tessaramundelion::facade::lan_share::GetLANConfigRequest) override
    {
        record(QStringLiteral("loadConfig"));
        co_return LanGlobalConfig(stored);
    }
    QCoro::Task<LanGlobalConfig> updateConfig(
        tessaramundelion::facade::lan_share::UpdateLANConfigRequest request) override
    {
        // Kept before the hold and the failure, so updates.size() counts each attempt.
        updates << request;
        if (holdUpdates) {
            // A held call is logged by hand because record() could throw; while holdUpdates is
            // set, an entry in failures for this operation has no effect and the outcome comes
            // from updateReplies.
            calls << QStringLiteral("updateConfig");
            auto reply = updateReplies.wait();
            co_return co_await reply;
        }
        record(QStringLiteral("updateConfig"));
        co_return LanGlobalConfig(stored);
    }
    QCoro::Task<> setPassword(QString password) override
    {
        passwords << password;
        record(QStringLiteral("setPassword"));
        co_return;
    }
    QList<QPair<QString, QString>> nicknames;
    QCoro::Task<> setPeerNickname(QString peerId, QString nickname) override
    {
        // Only the pair is kept; no peer is renamed in any list.
        nicknames << qMakePair(peerId, nickname);
        record(QStringLiteral("setPeerNickname"));
        co_return;
    }
};

// Peers, pages and the search; listPeers waits for the test when held.
class FakeLanNodesClient final : public LanNodesClient, public FakeFailures
{
public:
    // Read when listPeers starts. Clearing it later does not release calls that already wait;
    // those need a reply through listReplies.
    bool holdLists = false;
    PendingReplies<QList<LanPeerInfo>> listReplies;
    QList<LanPeerInfo> peers;
    // When set, the watch opens on this controller; otherwise opening fails.
    std::shared_ptr<StreamController<QList<LanPeerInfo>>> watch;
    // Counts attempts to open the watch, the failed ones included.
    int watchOpens = 0;
    QList<LanPeerQuery> queries;
    LanPeerQueryResult page;
    // Pages by token; a token missing here gets `page`.
    QHash<QString, LanPeerQueryResult> pages;
    // Tokens whose page fails with this transport status.
    QHash<QString, int> failingTokens;
    struct Search
    {
        PeerSearchMode mode;
        QString nodeId;
        QString address;
    };
    QList<Search> searches;
    // When set, each search waits for the test.
    bool holdSearches = false;
    PendingReplies<PeerSearchResult> searchReplies;

    QCoro::Task<QList<LanPeerInfo>> listPeers(tessaramundelion::facade::lan_share::ListPeersRequest request) override
    {
        // A request that leaves out offline peers is refused before it is logged or held, so
        // count("listPeers") stays unchanged and the caller sees status 3.
        if (!request.include_offline())
            throw GrpcTransportError(3);
        if (holdLists) {
            calls << QStringLiteral("listPeers");
            auto reply = listReplies.wait();
            co_return co_await reply;
        }
        record(QStringLiteral("listPeers"));
        // Answers with a copy of the list, so a test may change peers afterwards without touching
        // an answer already given.
        co_return QList<LanPeerInfo>(peers);
    }
    QCoro::Task<LanPeerQueryResult> queryPeers(LanPeerQuery query) override
    {
        // Two failures can apply: one set for "queryPeers" hits each query, while failingTokens
        // hits just the page it names. With "p2" in failingTokens the first page still loads and
        // the request for "p2" fails, which suits tests of loading more.
        queries << query;
        record(QStringLiteral("queryPeers"));
        if (failingTokens.contains(query.pageToken))
            throw GrpcTransportError(failingTokens.value(query.pageToken));
        // If pages holds only "p2", a query for "p2" gets that entry and a query with another
        // token gets page.
        co_return LanPeerQueryResult(pages.value(query.pageToken, page));
    }
    QCoro::Task<PeerSearchResult> searchPeers(PeerSearchMode mode, QString nodeId, QString address) override
    {
        // The mode and both targets are kept as passed, so a test can check which of them the
        // caller filled in.
        searches << Search{mode, nodeId, address};
        if (holdSearches) {
            calls << QStringLiteral("searchPeers");
            auto reply = searchReplies.wait();
            co_return co_await reply;
        }
        record(QStringLiteral("searchPeers"));
        // The result is the whole peers list; mode, node id and address do not filter it.
        co_return PeerSearchResult{QList<LanPeerInfo>(peers)};
    }
    Stream<QList<LanPeerInfo>> watchPeers() override
    {
        // Not a coroutine, so the throw reaches the caller straight from the call rather than
        // through a task. It bypasses record() too: calls and failures play no part here, and
        // watch alone decides.
        ++watchOpens;
        if (!watch)
            throw GrpcTransportError(14);
        return watch->stream();
    }
};

class FakeNetworkStatusClient final : public NetworkStatusClient, public FakeFailures
{
public:
    NetworkStatusInfo status;

    QCoro::Task<NetworkStatusInfo> getNetworkStatus(
        tessaramundelion::facade::lan_share::GetNetworkStatusRequest) override
    {
        // With no failure set, the answer is a copy of status, which a test may change between
        // calls.
        record(QStringLiteral("getNetworkStatus"));
        co_return NetworkStatusInfo(status);
    }
};

class FakeLanTransferClient final : public LanTransferClient, public FakeFailures
{
public:
    QList<tessaramundelion::facade::lan_share::ListCompletedLANDeliveriesRequest> deliveryRequests;
    // One reply per request, in order; the last repeats.
    QList<tessaramundelion::facade::lan_share::ListCompletedLANDeliveriesResponse> deliveryPages{{}};
    QList<DownloadJobRequest> jobs;
    QString jobId = QStringLiteral("job-1");

    QCoro::Task<tessaramundelion::facade::lan_share::ListCompletedLANDeliveriesResponse> listCompletedDeliveries(
        tessaramundelion::facade::lan_share::ListCompletedLANDeliveriesRequest request) override
    {
        deliveryRequests << request;
        record(QStringLiteral("listCompletedDeliveries"));
        co_return tessaramundelion::facade::lan_share::ListCompletedLANDeliveriesResponse(
            deliveryPages.at(std::min<qsizetype>(deliveryRequests.size() - 1, deliveryPages.size() - 1)));
    }
    QCoro::Task<DownloadJobResult> createDownloadJob(DownloadJobRequest request) override
    {
        jobs << request;
        record(QStringLiteral("createDownloadJob"));
        // Each job gets the same id, unlike FakeDownloadClient, which numbers them.
        co_return DownloadJobResult{QString(jobId)};
    }
};

// Listings by (share id, path); a key missing here fails with `failure` when
// that is set, else answers an empty listing.
class FakeRemoteBrowserClient final : public LanRemoteBrowserClient, public FakeFailures
{
public:
    QHash<QString, RemoteDirectoryResult> listings;
    QList<tessaramundelion::facade::lan_share::ListRemoteDirectoryRequest> requests;
    std::optional<QString> failure;

    // Tests must build the keys of listings with this: share "s1" and path "docs" give "s1|docs".
    static QString keyOf(const QString &shareId, const QString &path) { return shareId + QLatin1Char('|') + path; }

    QCoro::Task<RemoteDirectoryResult> listDirectory(
        tessaramundelion::facade::lan_share::ListRemoteDirectoryRequest request) override
    {
        requests << request;
        // A status set for "listDirectory" comes first and hits known keys too, whereas failure
        // spares the keys that are in listings.
        record(QStringLiteral("listDirectory"));
        const QString key = keyOf(QString::fromStdString(request.directory().share_id()),
                                  QString::fromStdString(request.directory().remote_path()));
        if (!listings.contains(key) && failure)
            throw StateError(*failure);
        co_return RemoteDirectoryResult(listings.value(key));
    }
};

// Download jobs that fail for the remote paths named in failingPaths.
class FakeDownloadClient final : public LanTransferClient, public FakeFailures
{
public:
    QList<DownloadJobRequest> jobs;
    QStringList failingPaths;

    QCoro::Task<DownloadJobResult> createDownloadJob(DownloadJobRequest request) override
    {
        jobs << request;
        record(QStringLiteral("createDownloadJob"));
        if (failingPaths.contains(request.remotePath))
            throw GrpcTransportError(14);
        // Numbered by requests, not by successes: if the first path fails, the next job is
        // "job-2".
        co_return DownloadJobResult{QStringLiteral("job-") + QString::number(jobs.size())};
    }
};

// The node's shares kept in memory; creations of the paths in failingPaths fail.
class FakeSharePathService final : public LanSharePathService
{
public:
    QList<SharePathEntry> shares;
    // Holds each attempted creation, including the failed ones, while shares holds only those that
    // succeeded.
    QList<SharePathEntry> created;
    QStringList deleted;
    QStringList failingPaths;
    bool failList = false;
    bool failDelete = false;
    int lists = 0;

    QCoro::Task<QList<SharePathEntry>> listSharePaths() override
    {
        ++lists;
        if (failList)
            throw GrpcTransportError(14);
        co_return QList<SharePathEntry>(shares);
    }
    QCoro::Task<> createSharePath(bool isFile, QString path, QString name, QString suffix) override
    {
        // The number comes from created, which never shrinks here, so ids made by this fake do not
        // repeat. If the first creation fails, the second gets "s2" and is then the only new entry
        // in shares. Shares put in by a test should avoid these ids.
        SharePathEntry entry{QStringLiteral("s") + QString::number(created.size() + 1), name, path, isFile, suffix};
        created << entry;
        if (failingPaths.contains(path))
            throw GrpcTransportError(3);
        shares << entry;
        co_return;
    }
    QCoro::Task<> deleteSharePath(QString id) override
    {
        deleted << id;
        if (failDelete)
            throw GrpcTransportError(14);
        // An unknown id removes nothing and still succeeds.
        shares.removeIf([&](const SharePathEntry &e) { return e.id == id; });
        co_return;
    }
};

// Rules kept in memory; each operation can fail with a StateError of its own text.
class FakeAccessControlRepository final : public PeerAccessControlRepository
{
public:
    QList<PeerAccessControlRecord> rules;
    // What callers asked to save. Saving does not change rules, so a reload after a save lists
    // what the test put there.
    QList<PeerAccessControlRecord> saved;
    QStringList finds;
    QStringList removed;
    std::optional<QString> listFailure;
    std::optional<QString> findFailure;
    std::optional<QString> saveFailure;
    std::optional<QString> removeFailure;
    // When set, each save waits for the test.
    bool holdSaves = false;
    PendingReplies<PeerAccessControlRecord> saveReplies;
    int lists = 0;

    QCoro::Task<QList<PeerAccessControlRecord>> list() override
    {
        ++lists;
        if (listFailure)
            throw StateError(*listFailure);
        co_return QList<PeerAccessControlRecord>(rules);
    }
    QCoro::Task<std::optional<PeerAccessControlRecord>> find(QString nodeId) override
    {
        finds << nodeId;
        if (findFailure)
            throw StateError(*findFailure);
        // The first rule with this node id wins; the address of a rule is not considered.
        for (const PeerAccessControlRecord &rule : rules) {
            if (rule.nodeId == nodeId)
                co_return rule;
        }
        co_return std::nullopt;
    }
    QCoro::Task<PeerAccessControlRecord> save(PeerAccessControlRecord record) override
    {
        saved << record;
        // Checked before saveFailure, so a held save ends only as saveReplies says, even when
        // saveFailure is set.
        if (holdSaves) {
            auto reply = saveReplies.wait();
            co_return co_await reply;
        }
        if (saveFailure)
            throw StateError(*saveFailure);
        co_return record;
    }
    QCoro::Task<> remove(QString id) override
    {
        // Noted before the failure, so a refused removal still shows in removed while the rule
        // stays in rules.
        removed << id;
        if (removeFailure)
            throw StateError(*removeFailure);
        rules.removeIf([&](const PeerAccessControlRecord &r) { return r.id == id; });
        co_return;
    }
};

// The access-control client whose operations fail with transport errors.
class FakePeerAccessControlClient final : public PeerAccessControlClient, public FakeFailures
{
public:
    QList<tessaramundelion::facade::lan_share::GetPeerAccessControlRequest> lookups;

    QCoro::Task<std::optional<PeerAccessControlRecord>> find(
        tessaramundelion::facade::lan_share::GetPeerAccessControlRequest request) override
    {
        lookups << request;
        record(QStringLiteral("find"));
        // A lookup that does not fail finds no rule; tests check the request in lookups instead.
        co_return std::nullopt;
    }
};
