/*
 * Turns the facts held about LAN peers into labels, display text and yes-or-no answers. Views
 * borrow their labels from the capability table, so a wording is kept in one place. A peer's
 * display text is built in steps: the host is cut out of the address, a name is chosen, and the
 * two are joined; the search looks through those results as well as the raw fields. Nothing here
 * keeps state, so the calls need no order.
 */
#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QtCore/QHash>

LanLabel lanCapabilityLabel(LanServiceCapabilityType type)
{
    switch (type) {
    case LanServiceCapabilityType::channel:
        return {QStringLiteral("lan.capability.channel"), QStringLiteral("LAN 通道")};
    case LanServiceCapabilityType::fileSharing:
        return {QStringLiteral("lan.capability.file_sharing"), QStringLiteral("文件共享")};
    case LanServiceCapabilityType::compute:
        return {QStringLiteral("lan.capability.compute"), QStringLiteral("模型算力")};
    case LanServiceCapabilityType::kbSearch:
        return {QStringLiteral("lan.capability.kb_search"), QStringLiteral("知识检索")};
    case LanServiceCapabilityType::analysisAssetSync:
        return {QStringLiteral("lan.capability.analysis_asset_sync"), QStringLiteral("分析资产同步")};
    }
    // Reached only by a value outside the enumerators; the label then has neither key nor
    // fallback.
    return {};
}

LanLabel lanPeerViewLabel(LanPeerView view)
{
    switch (view) {
    case LanPeerView::all:
        return lanCapabilityLabel(LanServiceCapabilityType::channel);
    case LanPeerView::fileSharing:
        return lanCapabilityLabel(LanServiceCapabilityType::fileSharing);
    case LanPeerView::compute:
        return lanCapabilityLabel(LanServiceCapabilityType::compute);
    case LanPeerView::kbSearch:
        return lanCapabilityLabel(LanServiceCapabilityType::kbSearch);
    case LanPeerView::analysisAssetSync:
        return lanCapabilityLabel(LanServiceCapabilityType::analysisAssetSync);
    }
    return {};
}

QString lanHostFromAddress(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // For "[fe80::1]:50051" the closing bracket is at 8, so seven characters from index 1 give
        // "fe80::1". "[]" closes at 1 and an unclosed bracket gives -1; both come back whole.
        return close >= 2 ? text.mid(1, close - 1) : text;
    }
    if (text.count(QLatin1Char(':')) == 1 && !text.startsWith(QLatin1Char(':')))
        return text.left(text.indexOf(QLatin1Char(':')));
    return text;
}

QString LanPeerInfo::effectiveName() const
{
    if (!nickname.isEmpty())
        return nickname;
    if (!name.isEmpty())
        return name;
    return nodeId.left(8);
}

QString LanPeerInfo::hostLabel() const
{
    return lanHostFromAddress(address);
}

QString LanPeerInfo::displayNameWithAddress() const
{
    const QString host = hostLabel();
    return host.isEmpty() ? effectiveName() : effectiveName() + QStringLiteral(" (") + host + QLatin1Char(')');
}

bool LanPeerInfo::matchesSearch(const QString &query) const
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    for (const QString &text :
         {nodeId, name, nickname, address, hostLabel(), effectiveName(), displayNameWithAddress()}) {
        if (text.toLower().contains(needle))
            return true;
    }
    return false;
}

bool LanPeerInfo::hasServiceCapability(LanServiceCapabilityType type) const
{
    for (const LanServiceCapability &capability : capabilities) {
        if (capability.type == type && capability.status == LanServiceCapabilityStatus::available)
            return true;
    }
    return false;
}

QString lanServiceCapabilitiesText(const LanPeerInfo &peer, const std::function<QString(const LanLabel &)> &translate)
{
    QStringList labels;
    for (const LanServiceCapability &capability : peer.capabilities) {
        if (capability.status != LanServiceCapabilityStatus::available)
            continue;
        const QString label = translate(lanCapabilityLabel(capability.type));
        // Duplicates are judged by the translated text, so two types with the same wording show
        // once.
        if (!label.isEmpty() && !labels.contains(label))
            labels << label;
    }
    return labels.join(QStringLiteral(" · "));
}

size_t qHash(const LanPeerQuery &query, size_t seed) noexcept
{
    // Covers the same seven fields as the equality. A value hashed here but not compared there
    // would let equal keys hash apart and miss their cached page.
    return qHashMulti(seed, query.spaceId, static_cast<int>(query.view), query.query, query.includeOffline,
                      query.pageSize, query.pageToken, static_cast<int>(query.sort));
}
