#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

// The key-value preference store. Keys are used exactly as given
// ("window_x", "telemetry.events.v1"). A typed getter answers nothing when the
// key is absent or its value does not read as that type.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;

    virtual bool contains(const QString &key) const = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;

    std::optional<bool> getBool(const QString &key) const;
    std::optional<int> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    // Each setter answers false when the store reports that the value was not kept.
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, int value);
    bool setDouble(const QString &key, double value);
    bool setString(const QString &key, const QString &value);
    bool setStringList(const QString &key, const QStringList &value);

protected:
    // The stored value; an invalid QVariant for an absent key.
    virtual QVariant value(const QString &key) const = 0;
    virtual bool setValue(const QString &key, const QVariant &value) = 0;
};
