/*
 * Chooses one host to show for this node from the addresses in its network status. Each address
 * text is reduced to a bare host, unusable hosts and duplicates are dropped, and a stable sort by
 * rank brings the best one to the front, which the label function then appends to the node's name.
 * The helpers in lan_display_detail expect bare hosts, so an address has to go through
 * hostFromLanAddress first.
 */
#include "features/lan_sharing/presentation/utils/lan_display_utils.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace lan_display_detail {

bool isPrivateIpv4(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toInt(&ok);
        // Four dotted parts can also be a host name such as "a.b.c.d"; a part that is no number
        // rules it out.
        if (!ok)
            return false;
    }
    return numbers[0] == 10 || (numbers[0] == 172 && numbers[1] >= 16 && numbers[1] <= 31)
           || (numbers[0] == 192 && numbers[1] == 168);
}

int hostRank(const QString &host)
{
    if (isPrivateIpv4(host))
        return 0;
    // Lower-cased so that "FE80::1" ranks like "fe80::1".
    const QString lower = host.toLower();
    if (lower.startsWith(QStringLiteral("fd")) || lower.startsWith(QStringLiteral("fe80")))
        return 1;
    return 2;
}

bool isUsableHost(const QString &host)
{
    // Loopback and unspecified addresses mean nothing to another machine, so they are refused
    // whatever their case or surrounding blanks.
    const QString value = host.trimmed().toLower();
    return !value.isEmpty() && value != QStringLiteral("localhost") && value != QStringLiteral("0.0.0.0")
           && value != QStringLiteral("::") && value != QStringLiteral("::1")
           && !value.startsWith(QStringLiteral("127."));
}

} // namespace lan_display_detail

QString hostFromLanAddress(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1Char('/'))) {
        static const QStringList markers{QStringLiteral("ip4"), QStringLiteral("ip6"), QStringLiteral("dns"),
                                         QStringLiteral("dns4"), QStringLiteral("dns6")};
        const QStringList parts = text.split(QLatin1Char('/'));
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            if (markers.contains(parts.at(i)))
                return parts.at(i + 1).trimmed();
        }
    }
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // "[fe80::1]:80" has its bracket at 8, so 7 characters from index 1 give "fe80::1". An
        // empty "[]" has it at 1 and is not taken.
        if (close >= 2)
            return text.mid(1, close - 1);
    }
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    // A multiaddress without a host marker, such as "/p2p/x", gets here with its slash at 0 and so
    // becomes empty.
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        text = text.left(slash);
    // Exactly one colon means host and port. A bare IPv6 address has at least two and must stay
    // whole.
    if (text.count(QLatin1Char(':')) == 1)
        text = text.left(text.indexOf(QLatin1Char(':')));
    return text.trimmed();
}

QString bestLocalLanHost(const std::optional<NetworkStatusInfo> &status)
{
    if (!status)
        return {};
    QStringList candidates;
    const auto consider = [&candidates](const QString &address) {
        const QString host = hostFromLanAddress(address);
        if (lan_display_detail::isUsableHost(host) && !candidates.contains(host))
            candidates << host;
    };
    // The order of these three steps breaks ties: the sort below is stable, so of two hosts with
    // equal rank the one considered first wins.
    for (const QString &address : status->addresses)
        consider(address);
    for (const QString &address : status->otherAddresses)
        consider(address);
    consider(status->address);
    std::stable_sort(candidates.begin(), candidates.end(), [](const QString &a, const QString &b) {
        return lan_display_detail::hostRank(a) < lan_display_detail::hostRank(b);
    });
    return candidates.isEmpty() ? QString() : candidates.first();
}

QString formatLocalLanNodeLabel(const QString &name, const std::optional<NetworkStatusInfo> &status,
                                const QString &fallbackName)
{
    const QString trimmed = name.trimmed();
    const QString label = trimmed.isEmpty() ? fallbackName : trimmed;
    const QString host = bestLocalLanHost(status);
    return host.isEmpty() ? label : label + QStringLiteral(" (") + host + QLatin1Char(')');
}
