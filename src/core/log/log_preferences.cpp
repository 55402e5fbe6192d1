/*
 * Keeps the log settings in a QSettings store, with typed reads and checked writes. A read gives
 * an empty optional when the key is missing or its value does not fit the type, which leaves the
 * default to the caller. The setters share one helper that writes through at once and throws on
 * failure.
 */
#include "core/log/log_preferences.h"

#include "base/errors.h"
#include "base/settings_file_format.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>

namespace {

// Waits until the value is stored; a store that cannot be written fails the write.
void store(QSettings &settings, const QString &key, const QVariant &value)
{
    settings.setValue(key, value);
    // setValue reports no result and may only change memory; sync forces the write, so that the
    // status below can reflect it.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw FileSystemError(QStringLiteral("无法保存日志设置"), settings.fileName());
}

} // namespace

// The names are read here, so they must be set on the application before this object is built.
QSettingsLogPreferences::QSettingsLogPreferences()
    : m_settings(std::make_unique<QSettings>(settingsFileFormat(), QSettings::UserScope,
                                             QCoreApplication::organizationName(), QCoreApplication::applicationName()))
{
}

// Takes ownership. The pointer must not be null, as the getters and setters use it unchecked.
QSettingsLogPreferences::QSettingsLogPreferences(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
}

QSettingsLogPreferences::~QSettingsLogPreferences() = default;

// Text-based formats (INI) read every value back as a string, so typed reads
// accept the textual form of their type as well.
std::optional<bool> QSettingsLogPreferences::getBool(const QString &key) const
{
    // A missing key gives an invalid variant, which matches neither type below.
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Only the exact lower-case words count; "True" or "1" is treated as unset.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1StringView("true"))
            return true;
        if (text == QLatin1StringView("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<int> QSettingsLogPreferences::getInt(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
        || value.typeId() == QMetaType::QString) {
        // Text may not be a number: "12" gives 12, while "abc" or digits beyond the int range
        // clear ok and count as unset.
        bool ok = false;
        const int number = value.toInt(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

std::optional<QString> QSettingsLogPreferences::getString(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

void QSettingsLogPreferences::setBool(const QString &key, bool value)
{
    store(*m_settings, key, value);
}

void QSettingsLogPreferences::setInt(const QString &key, int value)
{
    store(*m_settings, key, value);
}

void QSettingsLogPreferences::setString(const QString &key, const QString &value)
{
    store(*m_settings, key, value);
}
