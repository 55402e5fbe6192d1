/*
 * Small text helpers for the LAN pages: path and id shortening, date formats, relative time and an
 * address check. They keep no state, and the current time is passed in rather than read here, so
 * the same arguments give the same relative time.
 */
#include "features/lan_sharing/presentation/utils/lan_text_utils.h"

#include <QtCore/QStringList>
#include <QtNetwork/QHostAddress>

QString lanLastPathComponent(const QString &path)
{
    // Without a slash lastIndexOf gives -1, and the + 1 turns that into 0, which keeps the whole
    // text. The next line relies on the same.
    const QString afterSlash = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return afterSlash.mid(afterSlash.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString lanFileSuffix(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name with its only dot in front, such as ".profile", is returned whole.
    return dot < 0 ? QString() : name.mid(dot);
}

QString lanFormatDateTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString lanFormatDate(const QDateTime &time)
{
    return time.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString lanShortNodeId(const QString &nodeId)
{
    // The dots are added even when the id has 8 characters or fewer and nothing was cut.
    return QStringLiteral("ID：") + (nodeId.size() > 8 ? nodeId.left(8) : nodeId) + QStringLiteral("...");
}

LanRelativeTime lanRelativeTime(const QDateTime &time, const QDateTime &now)
{
    // Negative for a future time, which the first branch takes. The divisions below round down:
    // 3599 seconds give 59 minutes, 86399 give 23 hours. The "{count}" in the labels is left for
    // the caller to fill.
    const qint64 seconds = time.secsTo(now);
    LanRelativeTime result;
    if (seconds < 60) {
        result.label = {QStringLiteral("lan.just_now"), QStringLiteral("刚刚")};
    } else if (seconds < 3600) {
        result.label = {QStringLiteral("lan.minutes_ago"), QStringLiteral("{count} 分钟前")};
        result.count = seconds / 60;
    } else if (seconds < 86400) {
        result.label = {QStringLiteral("lan.hours_ago"), QStringLiteral("{count} 小时前")};
        result.count = seconds / 3600;
    } else if (seconds < 7 * 86400) {
        result.label = {QStringLiteral("lan.days_ago"), QStringLiteral("{count} 天前")};
        result.count = seconds / 86400;
    } else {
        result.date = time.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    return result;
}

namespace {

bool isIpv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        // At most three digits, so the toInt below cannot overflow; an empty part comes from text
        // like "1..2.3".
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

bool lanIsValidIpAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Text without a colon cannot be IPv6, so the strict dotted check alone decides it.
    if (!trimmed.contains(QLatin1Char(':')))
        return isIpv4(trimmed);
    QHostAddress address;
    return address.setAddress(trimmed) && address.protocol() == QAbstractSocket::IPv6Protocol;
}
