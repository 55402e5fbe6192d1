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

    void setBool(const QString &key, bool value);
    void setInt(const QString &key, int value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);

protected:
    // The stored value; an invalid QVariant for an absent key.
    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
};
