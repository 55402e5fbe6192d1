#pragma once

#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

// The last component of a local path: after the last "/", then after the
// last "\" (paths of either kind of system).
QString lanLastPathComponent(const QString &path);
// A file name's extension with its dot ("v1.2.tar" → ".tar"), empty without a dot.
QString lanFileSuffix(const QString &name);

// "yyyy-MM-dd HH:mm" in the time's own zone.
QString lanFormatDateTime(const QDateTime &time);
// "yyyy-MM-dd" of the stored date, without conversion.
QString lanFormatDate(const QDateTime &time);

// "ID：" with the first 8 characters of the node id and "...".
QString lanShortNodeId(const QString &nodeId);

// How long ago a rule changed: "just now" (also for a future time), minutes,
// hours, days (below 7), else the date.
struct LanRelativeTime
{
    LanLabel label;
    qint64 count = 0;
    // Set for 7 days or more: the "yyyy-MM-dd" date, and label is empty.
    QString date;
};
LanRelativeTime lanRelativeTime(const QDateTime &time, const QDateTime &now);

// A textual IPv4 address (four dotted decimal parts of 0 … 255) or IPv6
// address in its standard forms; surrounding blanks are ignored.
bool lanIsValidIpAddress(const QString &text);
