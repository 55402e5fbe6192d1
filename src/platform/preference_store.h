#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <mutex>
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

    // Told once, with the file, the first time the store cannot keep a change
    // (a folder where its file should be, a read-only disk); at once when
    // that happened before the listener came. Called on the writing thread.
    using WriteFailureListener = std::function<void(const QString &file)>;
    void setWriteFailureListener(WriteFailureListener listener);

    // For a setter's answer, where a change must be kept: one that was not
    // throws a FileSystemError with the store's file and the system's error
    // of its last failed write (0 when the store cannot tell them).
    void throwUnlessKept(bool kept) const;

protected:
    // For stores: a change was not kept (osError says why when it is known);
    // only the first report is passed on.
    void reportWriteFailure(const QString &file, int osError = 0);

    // The stored value; an invalid QVariant for an absent key.
    virtual QVariant value(const QString &key) const = 0;
    virtual bool setValue(const QString &key, const QVariant &value) = 0;

private:
    mutable std::mutex m_failureMutex;
    std::optional<QString> m_failedFile;
    QString m_lastFailedFile;
    int m_lastOsError = 0;
    WriteFailureListener m_failureListener;
};
