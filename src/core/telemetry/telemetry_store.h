#pragma once

#include "tessaramundelion/common/common.pb.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <vector>

class PreferenceStore;

// The telemetry switch, the installation seed and the persisted queue in the
// key-value preference store.
class SharedPreferencesTelemetryStore final
{
public:
    static const QString enabledKey;
    static const QString installationSeedKey;
    static const QString eventsKey;

    // Reaches the store through access (the platform's store by default).
    explicit SharedPreferencesTelemetryStore(std::function<PreferenceStore *()> access = {});

    // A missing switch means enabled.
    bool isEnabled() const;
    // SHA-256 of the seed UUID's 16 bytes; the seed is created on first need
    // and a seed the store did not keep throws its failure.
    QByteArray loadOrCreateInstallationHash();
    // Entries that are not Base64 or not an event are skipped.
    std::vector<tessaramundelion::common::TelemetryEvent> loadEvents() const;
    // A write the store did not keep throws its failure (the store's file and
    // the system's error).
    void saveEvents(const std::vector<tessaramundelion::common::TelemetryEvent> &events);

private:
    PreferenceStore &store() const;

    std::function<PreferenceStore *()> m_access;
};
