#pragma once

#include "features/lan_sharing/presentation/providers/lan_compute_providers.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

// Fetches one page of receipts; the one place pages come from, so tests script it.
using LanComputeReceiptPageLoader = std::function<QCoro::Task<LanComputeReceiptAuditPage>(LanComputeReceiptQuery)>;
extern const Provider<LanComputeReceiptPageLoader> lanComputeReceiptPageLoaderProvider;

// The receipts loaded so far, in the order received.
struct LanComputeAuditState
{
    QString spaceId;
    QList<LanComputeReceiptAuditRecord> records;
    bool hasMore = false;
    bool isLoadingMore = false;
    QString loadMoreError;

    struct Changes
    {
        std::optional<QString> spaceId;
        std::optional<QList<LanComputeReceiptAuditRecord>> records;
        std::optional<bool> hasMore;
    };
    LanComputeAuditState copyWith(bool loadingMore, QString moreError, Changes changes = {}) const;

    bool operator==(const LanComputeAuditState &) const = default;
};

// Pages the receipts. Every first-page load takes a new generation, and a
// further page is applied only under the generation it started in, so a page
// that finishes after a refresh never lands on the refreshed list.
class LanComputeAuditNotifier final : public AsyncNotifier<LanComputeAuditState>
{
public:
    static constexpr int kPageSize = 50;

    QCoro::Task<LanComputeAuditState> build() override;
    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();

private:
    QCoro::Task<LanComputeAuditState> loadFirstPage();

    quint64 m_generation = 0;
};

// Kept while the process runs, so the list outlives the page.
extern const AsyncNotifierProvider<LanComputeAuditNotifier> lanComputeAuditProvider;

enum class LanComputeAuditOutcome { all, succeeded, failed };

// The outcome, then the trimmed, lower-cased query in the ids, the model and
// the devices (the consumer's uid, the space and the failure code are not searched).
bool lanComputeAuditMatches(const LanComputeReceiptAuditRecord &record, LanComputeAuditOutcome outcome,
                            const QString &query);
