/*
 * Fetches market pages one after another and merges them into one list without duplicates. Each
 * response passes the caller's inspector first, then the paging checks, and its entries are
 * compared with those already held. The list is returned only when its size equals the total
 * announced by the first page; a mismatch throws and discards what was collected.
 */
#include "features/plugin_manager/presentation/providers/market/catalog.h"

#include "base/errors.h"
#include "protocol/wire/encoding.h"

#include <QtCore/QHash>

#include <optional>

using tessaramundelion::client::plugins::management::ListMarketPluginsResponse;
using tessaramundelion::client::plugins::management::MarketPluginInfo;

QCoro::Task<QList<MarketPluginInfo>> collectMarketPluginPages(MarketPageFetcher fetchPage,
                                                              MarketResponseInspector inspect)
{
    QList<MarketPluginInfo> entries;
    QHash<QString, qsizetype> indexById;
    std::optional<int> expectedTotal;
    std::optional<QByteArray> previousStatus;
    for (int page = 1;; ++page) {
        auto fetch = fetchPage(page, kMarketPageSize);
        const ListMarketPluginsResponse response = co_await std::move(fetch);
        // Runs before the metadata checks, so a response the inspector rejects surfaces with the
        // inspector's own exception, not as invalid paging data.
        inspect(response);
        if (response.page() != page || response.page_size() <= 0 || response.total() < 0
            || !response.has_catalog_status())
            throw StateError(QStringLiteral("插件市场分页元数据无效"));
        if (!expectedTotal)
            expectedTotal = response.total();
        if (response.total() != *expectedTotal)
            throw StateError(QStringLiteral("插件市场分页期间总数漂移"));
        // Serialized deterministically so that equal statuses give equal bytes and a plain
        // comparison detects a changed catalogue.
        const QByteArray status = encodeDeterministic(response.catalog_status());
        if (previousStatus && status != *previousStatus)
            throw StateError(QStringLiteral("插件市场分页期间目录快照漂移"));
        const qsizetype before = entries.size();
        for (const MarketPluginInfo &entry : response.plugins()) {
            const QString id = QString::fromStdString(entry.info().plugin_id());
            if (id.isEmpty() || id != id.trimmed())
                throw StateError(QStringLiteral("插件市场返回非规范 canonical ID"));
            const auto held = indexById.constFind(id);
            if (held != indexById.constEnd()) {
                // A repeated id is tolerated only with identical content; it is then skipped and
                // does not count towards the total.
                if (encodeDeterministic(entries.at(*held)) != encodeDeterministic(entry))
                    throw StateError(QStringLiteral("插件市场同 ID 内容漂移：") + id);
                continue;
            }
            indexById.insert(id, entries.size());
            entries.append(entry);
        }
        // With a total of 250 and full pages, the size goes 100, 200, 250 and the third page ends
        // the loop.
        if (entries.size() < *expectedTotal) {
            // A page that adds nothing while entries are still due would otherwise let the loop
            // run forever.
            if (entries.size() == before)
                throw StateError(QStringLiteral("插件市场分页未前进"));
            previousStatus = status;
            continue;
        }
        if (entries.size() == *expectedTotal)
            co_return entries;
        throw StateError(QStringLiteral("插件市场完整目录数量不一致"));
    }
}
