/*
 * Holds the calculations behind the peers screen: card and header sizes, the key of a query scope,
 * and paging. A list of page tokens becomes one query per page, and mergePeerPages() joins the
 * answers in the same order into one list with its loading and error flags.
 */
#include "features/lan_sharing/presentation/screens/peers/lan_peer_paging.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

double capabilityMetricWidth(double width)
{
    if (!std::isfinite(width) || width <= 0)
        return 190;
    const int columns = width >= 980 ? 5 : width >= 760 ? 4 : width >= 540 ? 3 : width >= 360 ? 2 : 1;
    // Shares the width left after 10-pixel gaps: 800 gives 4 columns and (800 - 30) / 4 = 192.5.
    // The clamp can exceed the space, as a width of 100 still gives 150.
    return std::clamp((width - (columns - 1) * 10.0) / columns, 150.0, 240.0);
}

std::optional<double> lanPeerHeaderMaxHeight(double height)
{
    if (!std::isfinite(height))
        return std::nullopt;
    // A height of 700 gives 520, while 250 would leave 70 and is raised to 120.
    return std::max(height - 180, 120.0);
}

namespace {

QString viewName(LanPeerView view)
{
    switch (view) {
    case LanPeerView::all:
        return QStringLiteral("all");
    case LanPeerView::fileSharing:
        return QStringLiteral("fileSharing");
    case LanPeerView::compute:
        return QStringLiteral("compute");
    case LanPeerView::kbSearch:
        return QStringLiteral("kbSearch");
    case LanPeerView::analysisAssetSync:
        return QStringLiteral("analysisAssetSync");
    }
    return {};
}

} // namespace

QString buildPeerQueryScopeKey(const QString &spaceId, LanPeerView view, const QString &filterText)
{
    // Trimming makes "abc" and "abc " share one key, for example s1|compute|abc.
    return spaceId + QLatin1Char('|') + viewName(view) + QLatin1Char('|') + filterText.trimmed();
}

int countPeersWithCapability(const QList<LanPeerInfo> &peers, LanServiceCapabilityType type)
{
    return int(std::count_if(peers.begin(), peers.end(),
                             [type](const LanPeerInfo &peer) { return peer.hasServiceCapability(type); }));
}

void appendPeerPageToken(QStringList &tokens, const QString &token)
{
    // A token already listed would request the same page twice; an empty one adds no page.
    if (!token.isEmpty() && !tokens.contains(token))
        tokens << token;
}

QList<LanPeerQuery> peerPageQueries(const QString &spaceId, LanPeerView view, const QString &filterText,
                                    const QStringList &tokens)
{
    QList<LanPeerQuery> queries;
    for (const QString &token : tokens) {
        LanPeerQuery query;
        query.spaceId = spaceId;
        query.view = view;
        query.query = filterText;
        query.includeOffline = true;
        query.pageSize = 50;
        query.pageToken = token;
        query.sort = LanPeerSort::defaultSort;
        queries << query;
    }
    return queries;
}

PeerPagedResult mergePeerPages(const QList<AsyncValue<LanPeerQueryResult>> &pages)
{
    PeerPagedResult merged;
    // Maps a node id to its index in merged.items; an index stays valid when the list grows and
    // reallocates.
    QHash<QString, qsizetype> places;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const AsyncValue<LanPeerQueryResult> &page = pages.at(i);
        if (const LanPeerQueryResult *value = page.valueOrNull()) {
            // Later pages overwrite both fields, so they come from the last page that has a value.
            merged.totalCount = value->totalCount;
            merged.nextPageToken = value->nextPageToken;
            for (const LanPeerListItem &item : value->items) {
                const auto known = places.constFind(item.peer.nodeId);
                if (known != places.constEnd()) {
                    // A repeated peer keeps its place but takes the later data: [A, B] followed by
                    // [B2, C] gives [A, B2, C].
                    merged.items[*known] = item;
                } else {
                    places.insert(item.peer.nodeId, merged.items.size());
                    merged.items << item;
                }
            }
            // A page that still holds a value while reloading or failed counts as loaded and
            // raises no flag.
            continue;
        }
        if (page.isLoading())
            (i == 0 ? merged.isInitialLoading : merged.isLoadingMore) = true;
        else if (page.hasError())
            (i == 0 ? merged.initialError : merged.loadMoreError) = page.error();
    }
    return merged;
}
