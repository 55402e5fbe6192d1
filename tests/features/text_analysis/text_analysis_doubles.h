#pragma once

#include "features/text_analysis/data/services/lan_analysis_asset_sync_service.h"
#include "support/pending_replies.h"

#include <QtCore/QList>

#include <exception>
#include <optional>
#include <vector>

// Only the asset id is required. The checksum and entry count are the same for every view, so two
// views differ only in what the arguments set.
inline AnalysisAssetManifestView assetView(const QString &assetId, int type = 1, const QString &name = {},
                                           qint64 size = 512, const QString &language = QStringLiteral("zh"),
                                           const QString &space = QStringLiteral("space-1"))
{
    AnalysisAssetManifestView view;
    // The key belongs to the manifest and is created on this first access, so nothing here frees
    // it.
    auto *key = view.manifest.mutable_key();
    key->set_space_id(space.toStdString());
    key->set_type(static_cast<AnalysisAssetTypeValue>(type));
    key->set_language(language.toStdString());
    key->set_asset_id(assetId.toStdString());
    view.manifest.set_size_bytes(size);
    view.manifest.set_sha256("0123456789abcdef0123");
    view.manifest.set_display_name(name.toStdString());
    view.manifest.set_entry_count(42);
    return view;
}

// Records each call; diffs and pulls answer at once unless held.
class FakeAssetSyncClient final : public LanAnalysisAssetSyncClient
{
public:
    struct SyncCall
    {
        bool allEligible = false;
        std::vector<AnalysisAssetTypeValue> types;
        int concurrency = 0;
        QString language;
        QStringList peerIds;
        AnalysisSyncPolicy policy = AnalysisSyncPolicy::mergeAppendOnly;
        QString spaceId;
    };
    struct PullCall
    {
        AnalysisAssetManifestView asset;
        QString peerId;
        AnalysisSyncPolicy policy = AnalysisSyncPolicy::mergeAppendOnly;
    };

    QList<SyncCall> syncs;
    QList<PullCall> pulls;
    QList<QString> diffs;
    AnalysisAssetDiffView diff;
    // A null pointer means success. A failure is not cleared once thrown, so later calls keep
    // failing until the test resets it.
    std::exception_ptr diffFailure;
    std::exception_ptr syncFailure;
    std::exception_ptr pullFailure;
    // Answers pulls that are not held; a held pull takes its answer from pullReplies instead.
    bool accepted = true;
    bool holdPulls = false;
    PendingReplies<bool> pullReplies;

    QCoro::Task<> syncWithPeers(bool allEligible, std::vector<AnalysisAssetTypeValue> types, int concurrency,
                                QString language, QStringList peerIds, AnalysisSyncPolicy policy,
                                QString spaceId) override
    {
        syncs << SyncCall{allEligible, types, concurrency, language, peerIds, policy, spaceId};
        if (syncFailure)
            std::rethrow_exception(syncFailure);
        co_return;
    }
    // Only the peer id is recorded; the unnamed arguments are dropped.
    QCoro::Task<AnalysisAssetDiffView> diffWithPeer(std::vector<AnalysisAssetTypeValue>, QString, QString peerId,
                                                    QString) override
    {
        diffs << peerId;
        if (diffFailure)
            std::rethrow_exception(diffFailure);
        // Hands out a copy, so the configured diff stays in place for later calls.
        co_return AnalysisAssetDiffView(diff);
    }
    QCoro::Task<AnalysisAssetApplyResult> pullFromPeer(AnalysisAssetManifestView asset, QString peerId,
                                                       AnalysisSyncPolicy policy) override
    {
        pulls << PullCall{asset, peerId, policy};
        // Checked before pullFailure, so a held pull ignores both that field and accepted.
        if (holdPulls) {
            auto reply = pullReplies.wait();
            const bool ok = co_await reply;
            co_return AnalysisAssetApplyResult{ok};
        }
        if (pullFailure)
            std::rethrow_exception(pullFailure);
        co_return AnalysisAssetApplyResult{accepted};
    }
};

// The node agent's side: keeps the requests, answers as told.
class FakeAssetSyncTransport final : public LanAnalysisAssetSyncTransport
{
public:
    QList<tessaramundelion::facade::lan_share::SyncAnalysisAssetsWithPeersRequest> syncs;
    QList<tessaramundelion::facade::lan_share::AnalysisAssetFilter> filters;
    QList<tessaramundelion::facade::lan_share::AnalysisSyncConflictPolicy> pullPolicies;
    // Shared by sync, diff and pull: setting it makes all three throw.
    std::exception_ptr failure;

    QCoro::Task<> sync(tessaramundelion::facade::lan_share::SyncAnalysisAssetsWithPeersRequest request) override
    {
        syncs << request;
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    QCoro::Task<AnalysisAssetDiffView> diff(tessaramundelion::facade::lan_share::AnalysisAssetFilter filter,
                                            QString) override
    {
        filters << filter;
        if (failure)
            std::rethrow_exception(failure);
        co_return AnalysisAssetDiffView{};
    }
    // Keeps only the conflict policy; the manifest and peer go unrecorded.
    QCoro::Task<AnalysisAssetApplyResult> pull(
        AnalysisAssetManifestView, QString,
        tessaramundelion::facade::lan_share::AnalysisSyncConflictPolicy policy) override
    {
        pullPolicies << policy;
        if (failure)
            std::rethrow_exception(failure);
        co_return AnalysisAssetApplyResult{true};
    }
};
