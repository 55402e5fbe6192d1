#pragma once

#include "platform/preference_store.h"

#include <memory>

class QSettings;

// QSettings-backed preferences in the application's settings file format
// (settingsFileFormat). Every change is flushed at once: the quit item ends
// the process without the usual shutdown.
class QtPreferenceStore final : public PreferenceStore
{
public:
    // The application's own settings (organisation and application name).
    QtPreferenceStore();
    // A settings file at filePath (tests, tools).
    explicit QtPreferenceStore(const QString &filePath);
    ~QtPreferenceStore() override;

    bool contains(const QString &key) const override;
    void remove(const QString &key) override;
    QStringList keys() const override;

protected:
    QVariant value(const QString &key) const override;
    bool setValue(const QString &key, const QVariant &value) override;

private:
    std::unique_ptr<QSettings> m_settings;
};
