#pragma once

#include <QtCore/QString>

#include <memory>
#include <optional>

class QSettings;

// The slice of the key-value preference store that the log settings need.
// Getters give nothing for a missing key or a value of another type.
class LogPreferences
{
public:
    virtual ~LogPreferences() = default;

    virtual std::optional<bool> getBool(const QString &key) const = 0;
    virtual std::optional<int> getInt(const QString &key) const = 0;
    virtual std::optional<QString> getString(const QString &key) const = 0;

    virtual void setBool(const QString &key, bool value) = 0;
    virtual void setInt(const QString &key, int value) = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
};

// The default store: the application's settings file (settingsFileFormat), or
// the QSettings given. Setters sync and throw FileSystemError when the store
// cannot be written.
class QSettingsLogPreferences final : public LogPreferences
{
public:
    QSettingsLogPreferences();
    explicit QSettingsLogPreferences(std::unique_ptr<QSettings> settings);
    ~QSettingsLogPreferences() override;

    std::optional<bool> getBool(const QString &key) const override;
    std::optional<int> getInt(const QString &key) const override;
    std::optional<QString> getString(const QString &key) const override;

    void setBool(const QString &key, bool value) override;
    void setInt(const QString &key, int value) override;
    void setString(const QString &key, const QString &value) override;

private:
    std::unique_ptr<QSettings> m_settings;
};
