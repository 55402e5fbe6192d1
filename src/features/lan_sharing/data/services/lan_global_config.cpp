/*
 * Changes LAN settings as values and maps their switches between text keys, enum values and
 * fields. A single switch is changed by building a change with one field assigned and merging it
 * into a copy through copyWith, so the config passed in stays as it was. A new switch has to be
 * added to each of these functions.
 */
#include "features/lan_sharing/data/services/lan_global_config.h"

LanGlobalConfig LanGlobalConfig::copyWith(const Changes &changes) const
{
    LanGlobalConfig next = *this;
    // An empty optional keeps the current value, while false counts as given: enabled true with a
    // change of false becomes false.
    next.enabled = changes.enabled.value_or(enabled);
    next.shareCompute = changes.shareCompute.value_or(shareCompute);
    next.allowApiKeySharing = changes.allowApiKeySharing.value_or(allowApiKeySharing);
    next.shareKnowledge = changes.shareKnowledge.value_or(shareKnowledge);
    next.shareAnalysisAssetSync = changes.shareAnalysisAssetSync.value_or(shareAnalysisAssetSync);
    next.hasPassword = changes.hasPassword.value_or(hasPassword);
    return next;
}

// Keys must match exactly, including case; an unknown or empty key gives nullopt.
std::optional<LanConfigSwitch> lanConfigSwitchForKey(const QString &key)
{
    if (key == QLatin1String("enabled"))
        return LanConfigSwitch::enabled;
    if (key == QLatin1String("share_compute"))
        return LanConfigSwitch::shareCompute;
    if (key == QLatin1String("allow_api_key_sharing"))
        return LanConfigSwitch::allowApiKeySharing;
    if (key == QLatin1String("share_knowledge"))
        return LanConfigSwitch::shareKnowledge;
    if (key == QLatin1String("share_analysis_asset_sync"))
        return LanConfigSwitch::shareAnalysisAssetSync;
    return std::nullopt;
}

bool lanConfigSwitchValue(const LanGlobalConfig &config, LanConfigSwitch which)
{
    switch (which) {
    case LanConfigSwitch::enabled:
        return config.enabled;
    case LanConfigSwitch::shareCompute:
        return config.shareCompute;
    case LanConfigSwitch::allowApiKeySharing:
        return config.allowApiKeySharing;
    case LanConfigSwitch::shareKnowledge:
        return config.shareKnowledge;
    case LanConfigSwitch::shareAnalysisAssetSync:
        return config.shareAnalysisAssetSync;
    }
    // Reached only for a value outside the listed enumerators, which then reads as off.
    return false;
}

LanGlobalConfig withLanConfigSwitch(const LanGlobalConfig &config, LanConfigSwitch which, bool value)
{
    const LanConfigChange change = lanConfigChangeFor(which, value);
    // hasPassword is not passed, so this path can't alter it. Designated initialisers must follow
    // the declaration order of Changes.
    return config.copyWith({.enabled = change.enabled,
                            .shareCompute = change.shareCompute,
                            .allowApiKeySharing = change.allowApiKeySharing,
                            .shareKnowledge = change.shareKnowledge,
                            .shareAnalysisAssetSync = change.shareAnalysisAssetSync});
}

// Assigns only the field chosen by which; the others stay as LanConfigChange initialises them.
LanConfigChange lanConfigChangeFor(LanConfigSwitch which, bool value)
{
    LanConfigChange change;
    switch (which) {
    case LanConfigSwitch::enabled:
        change.enabled = value;
        break;
    case LanConfigSwitch::shareCompute:
        change.shareCompute = value;
        break;
    case LanConfigSwitch::allowApiKeySharing:
        change.allowApiKeySharing = value;
        break;
    case LanConfigSwitch::shareKnowledge:
        change.shareKnowledge = value;
        break;
    case LanConfigSwitch::shareAnalysisAssetSync:
        change.shareAnalysisAssetSync = value;
        break;
    }
    return change;
}
