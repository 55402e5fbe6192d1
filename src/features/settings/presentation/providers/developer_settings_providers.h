#pragma once

#include "core/services/user_preference_store_provider.h"
#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <memory>

// The node agent's keys of the two user flags; "true" is on, anything else off.
inline const QString kDeveloperModeSettingKey = QStringLiteral("ui.developer_mode");
inline const QString kExperimentalFeaturesSettingKey = QStringLiteral("ui.experimental_features");

// On exactly when the stored text is "true"; a failed read is the error state.
extern const FutureProvider<bool> developerModeProvider;
extern const FutureProvider<bool> experimentalFeaturesProvider;

// Writes a flag, then makes its provider read the node agent again.
class DeveloperSettingsActions final
{
public:
    explicit DeveloperSettingsActions(ProviderContainer &container);

    // True when the store kept the value.
    QCoro::Task<bool> setDeveloperMode(bool enabled);
    QCoro::Task<bool> setExperimentalFeatures(bool enabled);

private:
    QCoro::Task<bool> setFlag(QString key, bool enabled, const FutureProvider<bool> *flag);

    ProviderContainer &m_container;
};

extern const Provider<std::shared_ptr<DeveloperSettingsActions>> developerSettingsActionsProvider;
