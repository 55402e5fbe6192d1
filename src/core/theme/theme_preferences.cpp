#include "core/theme/theme_preferences.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <atomic>
#include <mutex>

namespace {

// The member of a one-member object, or undefined.
QJsonValue memberOf(const QByteArray &json, const QString &name)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return document.object().value(name);
}

// True for an integer written without fraction or exponent.
bool isPlainInteger(const QByteArray &json, const QString &member, qint64 *value)
{
    const QJsonValue v = memberOf(json, member);
    if (!v.isDouble())
        return false;
    // QJsonValue cannot tell 2 from 2.0, so look at the literal itself.
    const QByteArray key = "\"" + member.toUtf8() + "\"";
    const qsizetype keyAt = json.indexOf(key);
    if (keyAt < 0)
        return false;
    qsizetype at = json.indexOf(':', keyAt + key.size());
    if (at < 0)
        return false;
    ++at;
    while (at < json.size() && QByteArrayView(" \t\r\n").contains(json.at(at)))
        ++at;
    qsizetype end = at;
    if (end < json.size() && json.at(end) == '-')
        ++end;
    while (end < json.size() && json.at(end) >= '0' && json.at(end) <= '9')
        ++end;
    if (end < json.size() && QByteArrayView(".eE").contains(json.at(end)))
        return false;
    bool ok = false;
    *value = json.mid(at, end - at).toLongLong(&ok);
    return ok;
}

} // namespace

ThemeMode decodeThemeMode(const QByteArray &json)
{
    qint64 value = -1;
    if (!isPlainInteger(json, QStringLiteral("theme_mode"), &value))
        return ThemeMode::system;
    switch (value) {
    case 1:
        return ThemeMode::light;
    case 2:
        return ThemeMode::dark;
    default:
        return ThemeMode::system;
    }
}

AppThemeFamily decodeThemeFamily(const QByteArray &json)
{
    const QJsonValue v = memberOf(json, QStringLiteral("theme_family"));
    if (v.isString() && v.toString() == appThemeFamilyName(AppThemeFamily::aiCore))
        return AppThemeFamily::aiCore;
    return AppThemeFamily::minimal;
}

QByteArray encodeThemeMode(ThemeMode mode)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("theme_mode"), static_cast<int>(mode)}})
        .toJson(QJsonDocument::Compact);
}

QByteArray encodeThemeFamily(AppThemeFamily family)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("theme_family"), appThemeFamilyName(family)}})
        .toJson(QJsonDocument::Compact);
}

struct PreferenceFileWriter::Shared
{
    std::mutex mutex;
    std::atomic<quint64> requested = 0;
    quint64 written = 0;   // under mutex
};

PreferenceFileWriter::PreferenceFileWriter()
    : m_shared(std::make_shared<Shared>())
{
}

quint64 PreferenceFileWriter::takeTicket()
{
    return ++m_shared->requested;
}

bool PreferenceFileWriter::write(quint64 ticket, const QString &path, const QByteArray &bytes) const
{
    std::lock_guard lock(m_shared->mutex);
    if (ticket < m_shared->written || path.isEmpty())
        return false;
    m_shared->written = ticket;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readPreferenceFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString preferenceFilePath(const SupportDirectoryResolver &resolver, const QString &fileName)
{
    if (!resolver)
        return {};
    try {
        const QString dir = resolver();
        return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
    } catch (...) {
        return {};
    }
}
