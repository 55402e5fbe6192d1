#pragma once

#include "protocol/lan_share/lan_share_requests.h"

#include <QtCore/QString>

#include <optional>

// The node's one LAN channel: whether it is open, its password state and the
// capabilities this node offers on it. The default (all off) stands in
// whenever the real record cannot be had.
struct LanGlobalConfig
{
    bool enabled = false;
    QString displayName;
    bool shareCompute = false;
    bool allowApiKeySharing = false;
    bool shareKnowledge = false;
    bool shareAnalysisAssetSync = false;
    // Reported by the node agent; no screen reads them.
    qint64 reportedNumberA = 0;
    qint64 reportedNumberB = 0;
    bool hasPassword = false;
    QString reportedTextA;
    QString reportedTextB;

    struct Changes
    {
        std::optional<bool> enabled;
        std::optional<bool> shareCompute;
        std::optional<bool> allowApiKeySharing;
        std::optional<bool> shareKnowledge;
        std::optional<bool> shareAnalysisAssetSync;
        std::optional<bool> hasPassword;
    };
    // The name and the reported values are always kept.
    LanGlobalConfig copyWith(const Changes &changes) const;

    bool operator==(const LanGlobalConfig &) const = default;
};

// The five channel switches, addressed by their text keys.
enum class LanConfigSwitch { enabled, shareCompute, allowApiKeySharing, shareKnowledge, shareAnalysisAssetSync };

// "enabled", "share_compute", "allow_api_key_sharing", "share_knowledge",
// "share_analysis_asset_sync"; nothing for any other key.
std::optional<LanConfigSwitch> lanConfigSwitchForKey(const QString &key);
bool lanConfigSwitchValue(const LanGlobalConfig &config, LanConfigSwitch which);
LanGlobalConfig withLanConfigSwitch(const LanGlobalConfig &config, LanConfigSwitch which, bool value);
// The update that turns only this switch.
LanConfigChange lanConfigChangeFor(LanConfigSwitch which, bool value);
