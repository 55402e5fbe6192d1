/*
 * Puts typed getters and setters on top of the untyped value and setValue that a concrete store
 * supplies, and keeps the record of failed writes. A getter fetches the QVariant, checks its type
 * and answers nullopt when it does not fit. A store calls reportWriteFailure when a change is
 * lost; that feeds both the listener, told of the first failure, and throwUnlessKept, which uses
 * the latest one. The failure fields are guarded by m_failureMutex, and the listener runs only
 * after the lock is released.
 */
#include "platform/preference_store.h"

#include "base/errors.h"

// Values come back from a settings file as text, so the getters convert
// strictly from text as well as from typed values.

std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Only these exact spellings count: "True" or "1" reads as nothing.
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<int> PreferenceStore::getInt(const QString &key) const
{
    const QVariant v = value(key);
    // A stored double is refused rather than rounded; the text "12" gives 12, while "12.5" fails
    // to convert and gives nothing.
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int result = v.toInt(&ok);
        if (ok)
            return result;
    }
    return std::nullopt;
}

std::optional<double> PreferenceStore::getDouble(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
        || v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double result = v.toDouble(&ok);
        if (ok)
            return result;
    }
    return std::nullopt;
}

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    // A settings file writes a one-element list as plain text and an empty
    // list as no value at all.
    if (v.typeId() == QMetaType::QString)
        return QStringList{v.toString()};
    // An absent key gives an invalid QVariant too, so contains() has to tell it from a stored
    // empty list.
    if (!v.isValid() && contains(key))
        return QStringList{};
    return std::nullopt;
}

bool PreferenceStore::setBool(const QString &key, bool value)
{
    return setValue(key, value);
}
bool PreferenceStore::setInt(const QString &key, int value)
{
    return setValue(key, value);
}
bool PreferenceStore::setDouble(const QString &key, double value)
{
    return setValue(key, value);
}
bool PreferenceStore::setString(const QString &key, const QString &value)
{
    return setValue(key, value);
}
bool PreferenceStore::setStringList(const QString &key, const QStringList &value)
{
    return setValue(key, value);
}

void PreferenceStore::setWriteFailureListener(WriteFailureListener listener)
{
    std::optional<QString> failed;
    {
        // Storing the listener and reading the earlier failure under one lock means a failure on
        // another thread is neither missed nor told twice to this listener.
        const std::lock_guard lock(m_failureMutex);
        m_failureListener = listener;
        failed = m_failedFile;
    }
    if (failed && listener)
        listener(*failed);
}

void PreferenceStore::throwUnlessKept(bool kept) const
{
    if (kept)
        return;
    QString file;
    int osError = 0;
    {
        // This is the store's latest reported failure, not one tied to the caller's key. With none
        // reported, the file stays empty and the error 0.
        const std::lock_guard lock(m_failureMutex);
        file = m_lastFailedFile;
        osError = m_lastOsError;
    }
    QString message = QStringLiteral("偏好设置未写入");
    if (osError != 0)
        message += QStringLiteral("：") + qt_error_string(osError);
    throw FileSystemError(message, file, osError);
}

void PreferenceStore::reportWriteFailure(const QString &file, int osError)
{
    WriteFailureListener listener;
    {
        const std::lock_guard lock(m_failureMutex);
        m_lastFailedFile = file;
        m_lastOsError = osError;
        // The last-failure fields are updated before this return: after failures on a and then b,
        // m_failedFile stays a while throwUnlessKept names b.
        if (m_failedFile)
            return;
        m_failedFile = file;
        listener = m_failureListener;
    }
    if (listener)
        listener(file);
}
