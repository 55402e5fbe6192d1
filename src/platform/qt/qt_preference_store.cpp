#include "platform/qt/qt_preference_store.h"

#include "base/settings_file_format.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>

QtPreferenceStore::QtPreferenceStore()
    : m_settings(std::make_unique<QSettings>(settingsFileFormat(), QSettings::UserScope,
                                             QCoreApplication::organizationName(), QCoreApplication::applicationName()))
{
}

QtPreferenceStore::QtPreferenceStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, settingsFileFormat()))
{
}

QtPreferenceStore::~QtPreferenceStore() = default;

bool QtPreferenceStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void QtPreferenceStore::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        reportWriteFailure(m_settings->fileName());
}

QStringList QtPreferenceStore::keys() const
{
    return m_settings->allKeys();
}

QVariant QtPreferenceStore::value(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    // Kept for the next write only: to the typed getters it is absent.
    if (stored.metaType() == QMetaType::fromType<SettingsUnreadValue>())
        return {};
    return stored;
}

bool QtPreferenceStore::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    reportWriteFailure(m_settings->fileName());
    return false;
}
