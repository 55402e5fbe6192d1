/*
 * Keeps the telemetry switch, the installation seed and the event queue in the preference store.
 * Events are held as a list of Base64 strings, one serialized message each, which saveEvents()
 * replaces as a whole and loadEvents() decodes. Each access goes through store(), which throws
 * StateError when there is no preference store.
 */
#include "core/telemetry/telemetry_store.h"

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "protocol/wire/validating_decoder.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

using tessaramundelion::common::TelemetryEvent;

const QString SharedPreferencesTelemetryStore::enabledKey = QStringLiteral("telemetry.usage_enabled.v1");
const QString SharedPreferencesTelemetryStore::installationSeedKey = QStringLiteral("telemetry.installation_seed.v1");
const QString SharedPreferencesTelemetryStore::eventsKey = QStringLiteral("telemetry.events.v1");

namespace {

QByteArray parseSeed(const QString &text)
{
    // QUuid::fromString() returns a null UUID for text it cannot parse, so the form is checked
    // first; otherwise such seeds would all give the same hash.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (!pattern.match(text).hasMatch())
        throw FormatError(QStringLiteral("telemetry_installation_seed_invalid"));
    return QUuid::fromString(text).toRfc4122();
}

} // namespace

SharedPreferencesTelemetryStore::SharedPreferencesTelemetryStore(std::function<PreferenceStore *()> access)
    : m_access(std::move(access))
{
    // An empty function selects the platform's own store. It is looked up at each call, so it need
    // not exist yet when this object is constructed.
    if (!m_access)
        m_access = [] { return Platform::instance().preferences.get(); };
}

PreferenceStore &SharedPreferencesTelemetryStore::store() const
{
    PreferenceStore *preferences = m_access();
    if (!preferences)
        throw StateError(QStringLiteral("preference store unavailable"));
    return *preferences;
}

bool SharedPreferencesTelemetryStore::isEnabled() const
{
    return store().getBool(enabledKey).value_or(true);
}

QByteArray SharedPreferencesTelemetryStore::loadOrCreateInstallationHash()
{
    PreferenceStore &preferences = store();
    std::optional<QString> seed = preferences.getString(installationSeedKey);
    if (!seed) {
        const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces);
        preferences.throwUnlessKept(preferences.setString(installationSeedKey, created));
        seed = created;
    }
    // The hash covers the seed's 16 bytes, not its text, so upper-case and lower-case spellings of
    // one seed give the same result.
    return QCryptographicHash::hash(parseSeed(*seed), QCryptographicHash::Sha256);
}

std::vector<TelemetryEvent> SharedPreferencesTelemetryStore::loadEvents() const
{
    const QStringList entries = store().getStringList(eventsKey).value_or(QStringList());
    std::vector<TelemetryEvent> events;
    events.reserve(static_cast<std::size_t>(entries.size()));
    for (const QString &entry : entries) {
        const auto bytes = QByteArray::fromBase64Encoding(entry.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // An entry that does not decode is skipped and the others are kept, so one bad entry does
        // not cost the whole queue.
        if (!bytes)
            continue;
        if (auto event = decodeAs<TelemetryEvent>(*bytes))
            events.push_back(std::move(*event));
    }
    return events;
}

void SharedPreferencesTelemetryStore::saveEvents(const std::vector<TelemetryEvent> &events)
{
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(events.size()));
    // Serialized messages are binary; Base64 turns them into ASCII that a string list can hold.
    for (const TelemetryEvent &event : events)
        entries << QString::fromLatin1(QByteArray::fromStdString(event.SerializeAsString()).toBase64());
    PreferenceStore &preferences = store();
    preferences.throwUnlessKept(preferences.setStringList(eventsKey, entries));
}
