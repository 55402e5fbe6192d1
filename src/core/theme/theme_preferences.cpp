/*
 * Converts the two theme choices to and from small JSON files, and orders overlapping saves.
 * Decoding first lets Qt check the document, then scans the raw bytes, so that the exact spelling
 * of a value and repeated keys can be seen; whatever does not fit gives the default. Saving takes
 * a ticket from PreferenceFileWriter and later calls write with it, which drops tickets older than
 * the last one accepted. An empty path stands for an unknown folder, and both reading and writing
 * give up on it.
 */
#include "core/theme/theme_preferences.h"

#include "core/log/log.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <atomic>
#include <mutex>
#include <optional>

namespace {

// These four are the only whitespace characters JSON allows between tokens.
constexpr QByteArrayView kSpace(" \t\r\n");

qsizetype skipSpace(const QByteArray &json, qsizetype at)
{
    while (at < json.size() && kSpace.contains(json.at(at)))
        ++at;
    return at;
}

// The end of the string token opening at `at` (one past its closing quote).
qsizetype skipString(const QByteArray &json, qsizetype at)
{
    for (++at; at < json.size(); ++at) {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        if (json.at(at) == '\\')
            ++at;
        else if (json.at(at) == '"')
            return at + 1;
    }
    return at;
}

// The end of the value opening at `at`, nested arrays and objects included.
qsizetype skipValue(const QByteArray &json, qsizetype at)
{
    // Counts open brackets, so a comma inside a nested value does not end it. For [1,[2]] the
    // depth goes 1, 2, 1, 0 and the end is just past the last bracket.
    int depth = 0;
    while (at < json.size()) {
        const char c = json.at(at);
        if (c == '"') {
            at = skipString(json, at);
            if (depth == 0)
                return at;
            // skipString already moved past the closing quote, so the step at the bottom of the
            // loop must not run.
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // At depth 0 this bracket closes the enclosing object, so it ends a bare value such as
            // the 1 in {"a":1} and is left for the caller.
            if (depth == 0)
                return at;
            if (--depth == 0)
                return at + 1;
        } else if (depth == 0 && (c == ',' || kSpace.contains(c))) {
            return at;
        }
        ++at;
    }
    return at;
}

// The literal text of each member of a JSON object, or nothing when the bytes
// are not one well-formed object or name a member twice (a reader taking
// either occurrence would guess).
std::optional<QHash<QString, QByteArray>> membersOf(const QByteArray &json)
{
    QJsonParseError error{};
    // The scan below does little checking of its own and relies on this parse having accepted the
    // bytes. The parsed document is not used for the values, since it would lose the difference
    // between 2 and 2.0.
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, QByteArray> members;
    qsizetype at = skipSpace(json, 0) + 1; // past the opening brace
    while (true) {
        at = skipSpace(json, at);
        if (at >= json.size() || json.at(at) == '}')
            return members;
        const qsizetype keyEnd = skipString(json, at);
        // Wrapping the token in an array lets Qt resolve its escapes, so two spellings of the same
        // key count as a duplicate.
        const QString key = QJsonDocument::fromJson("[" + json.mid(at, keyEnd - at) + "]").array().at(0).toString();
        at = skipSpace(json, keyEnd) + 1; // past the colon
        const qsizetype valueAt = skipSpace(json, at);
        at = skipValue(json, valueAt);
        if (members.contains(key))
            return std::nullopt;
        members.insert(key, json.mid(valueAt, at - valueAt));
        at = skipSpace(json, at);
        if (at < json.size() && json.at(at) == ',')
            ++at;
    }
}

// True for an integer written without fraction or exponent.
bool isPlainInteger(const QByteArray &literal, qint64 *value)
{
    const qsizetype digits = literal.startsWith('-') ? 1 : 0;
    // Refuses a lone minus sign, and also the empty literal that a missing member yields.
    if (literal.size() == digits)
        return false;
    for (qsizetype i = digits; i < literal.size(); ++i) {
        if (literal.at(i) < '0' || literal.at(i) > '9')
            return false;
    }
    bool ok = false;
    *value = literal.toLongLong(&ok);
    // False when the digits do not fit in 64 bits.
    return ok;
}

} // namespace

ThemeMode decodeThemeMode(const QByteArray &json)
{
    const std::optional<QHash<QString, QByteArray>> members = membersOf(json);
    qint64 value = -1;
    // The number must be written plainly: 2 selects dark, but 2.0, 2e0 and "2" all give system.
    if (!members || !isPlainInteger(members->value(QStringLiteral("theme_mode")), &value))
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
    const std::optional<QHash<QString, QByteArray>> members = membersOf(json);
    if (!members)
        return AppThemeFamily::minimal;
    // A missing member leaves an empty literal, so the array below has no element and the result
    // is minimal.
    const QByteArray literal = members->value(QStringLiteral("theme_family"));
    const QJsonValue v = QJsonDocument::fromJson("[" + literal + "]").array().at(0);
    if (v.isString() && v.toString() == appThemeFamilyName(AppThemeFamily::aiCore))
        return AppThemeFamily::aiCore;
    return AppThemeFamily::minimal;
}

QByteArray encodeThemeMode(ThemeMode mode)
{
    // The enum's numeric value is what gets stored, so it must stay in step with the 1 and 2 that
    // decodeThemeMode accepts.
    return QJsonDocument(QJsonObject{{QStringLiteral("theme_mode"), static_cast<int>(mode)}})
        .toJson(QJsonDocument::Compact);
}

QByteArray encodeThemeFamily(AppThemeFamily family)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("theme_family"), appThemeFamilyName(family)}})
        .toJson(QJsonDocument::Compact);
}

// Copies of a writer point to this one block, so a copy moved to a worker still shares the lock
// and the counters.
struct PreferenceFileWriter::Shared
{
    std::mutex mutex;
    // Atomic because takeTicket increments it without the mutex.
    std::atomic<quint64> requested = 0;
    quint64 written = 0; // under mutex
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
    // Held until the file is written, so two saves cannot mix their bytes.
    std::lock_guard lock(m_shared->mutex);
    // If ticket 2 is written first, ticket 1 arrives later, is less than 2 and is skipped.
    if (ticket < m_shared->written || path.isEmpty())
        return false;
    // Recorded before the file is opened, so even a failed write keeps older tickets out.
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
    // An exception from the resolver stops here and becomes an empty path, which callers handle
    // like an unknown folder.
    try {
        const QString dir = resolver();
        return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
    } catch (...) {
        // No support folder: no file to read or write.
        Log::w(QStringLiteral("主题设置找不到数据文件夹"), LogError(std::current_exception()));
        return {};
    }
}
