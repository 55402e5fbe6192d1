#pragma once

#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QtCore/QString>

#include <optional>

// The host inside one address text (multiaddress, bracketed IPv6 with port,
// URL, host with port), or "" for a multiaddress without a host part.
QString hostFromLanAddress(const QString &address);

// The most useful LAN host of this node: private IPv4 first, then unique and
// link-local IPv6, then the rest; loopback and unspecified hosts never.
QString bestLocalLanHost(const std::optional<NetworkStatusInfo> &status);

// This node's LAN name (fallbackName when blank) with its best host in
// parentheses.
QString formatLocalLanNodeLabel(const QString &name, const std::optional<NetworkStatusInfo> &status,
                                const QString &fallbackName = QStringLiteral("本机"));

namespace lan_display_detail {
int hostRank(const QString &host);
bool isPrivateIpv4(const QString &host);
bool isUsableHost(const QString &host);
} // namespace lan_display_detail
