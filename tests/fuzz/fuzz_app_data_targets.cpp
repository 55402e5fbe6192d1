#include "fuzz/fuzz_targets.h"

#include "base/errors.h"
#include "base/settings_file_format.h"
#include "core/log/app_log_service.h"
#include "core/log/log_preferences.h"
#include "core/telemetry/telemetry_store.h"
#include "core/update/update_models.h"
#include "core/utils/macos_bookmark_service.h"
#include "fuzz/fuzz_support.h"
#include "platform/method_channel.h"
#include "platform/qt/qt_preference_store.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

namespace {

using Fuzz::FileOf;
using Fuzz::require;

// The helpers print JSON that the services read back as text first.
QJsonDocument helperJson(QByteArrayView bytes)
{
    return QJsonDocument::fromJson(QString::fromUtf8(bytes.data(), bytes.size()).toUtf8());
}

// The updater's "check" and "status" output.
void updateStatus(QByteArrayView bytes)
{
    const QJsonDocument document = helperJson(bytes);
    const QJsonValue status = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    require(!installedVersionFromStatus(status).trimmed().isEmpty(), "the installed version is never blank");
    if (!document.isObject())
        return;
    for (ClientComponent component : {ClientComponent::ui, ClientComponent::nodeAgent}) {
        try {
            const ComponentUpdateCheck check =
                ComponentUpdateCheck::fromUpdaterJson(document.object(), component, QStringLiteral("1.0.0"));
            require(check.component == component && check.currentVersion == QLatin1String("1.0.0"),
                    "a check answers for the component asked");
        } catch (const FormatError &) {
        }
    }
}

// The node agent's background service "status" output: what is read writes
// back and reads the same.
void agentStatus(QByteArrayView bytes)
{
    const QJsonDocument document = helperJson(bytes);
    if (!document.isObject())
        return;
    const NodeAgentBackgroundServiceStatus status = NodeAgentBackgroundServiceStatus::fromJson(document.object());
    const QJsonObject written{{QStringLiteral("manager"), QStringLiteral("fuzz")},
                              {QStringLiteral("installed"), status.installed},
                              {QStringLiteral("running"), status.running}};
    require(NodeAgentBackgroundServiceStatus::fromJson(written) == status, "a service status reads back");
}

// The persisted telemetry queue, one stored entry per line (the first byte
// chooses whether the lines are stored as they are or as Base64 of their
// bytes, so the fuzzer reaches the event decoder): what loads saves and
// loads again the same.
void telemetryQueue(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const bool encode = bytes[0] & 1;
    QStringList entries;
    for (const QByteArray &line : Fuzz::copyOf(bytes.sliced(1)).split('\n'))
        entries << (encode ? QString::fromLatin1(line.toBase64()) : QString::fromLatin1(line));
    const FileOf file({}, "ini");
    QtPreferenceStore preferences(file.path());
    preferences.setStringList(SharedPreferencesTelemetryStore::eventsKey, entries);
    SharedPreferencesTelemetryStore store([&preferences] { return &preferences; });
    const auto loaded = store.loadEvents();
    store.saveEvents(loaded);
    const auto again = store.loadEvents();
    bool same = again.size() == loaded.size();
    for (size_t i = 0; same && i < loaded.size(); ++i)
        same = again[i].SerializeAsString() == loaded[i].SerializeAsString();
    require(same, "a saved queue loads the same");
}

// The stored preferences file (INI): every typed read answers or gives
// nothing, and a text stored over it reads back from a fresh store.
void storedPreferences(QByteArrayView bytes)
{
    const FileOf file(bytes, "ini");
    QString last;
    {
        QtPreferenceStore preferences(file.path());
        for (const QString &key : preferences.keys()) {
            preferences.getBool(key);
            preferences.getInt(key);
            preferences.getDouble(key);
            preferences.getStringList(key);
            if (const std::optional<QString> text = preferences.getString(key))
                last = *text;
        }
        preferences.setString(QStringLiteral("fuzz.value"), last);
    }
    // QSettings keeps what it wrote for the same path: a copy is read afresh.
    QFile written(file.path());
    if (!written.open(QIODevice::ReadOnly))
        qFatal("cannot read the stored preferences");
    const FileOf copy(written.readAll(), "ini");
    const QtPreferenceStore reread(copy.path());
    require(reread.getString(QStringLiteral("fuzz.value")) == last, "a stored text reads back");
}

// The log settings in the preferences file: what the service reads is what
// its "logging.json" mirror says.
void logSettings(QByteArrayView bytes)
{
    const FileOf file(bytes, "ini");
    AppLogService service;
    service.setPreferences(
        std::make_unique<QSettingsLogPreferences>(std::make_unique<QSettings>(file.path(), settingsFileFormat())));
    waitForTask(service.initialize(std::nullopt));
    const AppLogConfig &config = service.config();
    const QJsonObject mirror = QJsonDocument::fromJson(config.toMirrorJson().toUtf8()).object();
    require(mirror.value(QStringLiteral("enabled")) == config.fileLoggingEnabled
                && mirror.value(QStringLiteral("level")) == appLogLevelName(config.level)
                && mirror.value(QStringLiteral("maxFileSizeMb")) == config.maxFileSizeMb
                && mirror.value(QStringLiteral("retainedFiles")) == config.retainedFiles
                && mirror.value(QStringLiteral("retentionDays")) == config.retentionDays,
            "the mirror holds the settings read");
    require(appLogLevelFromName(appLogLevelName(config.level)) == config.level, "a level reads back by its name");
}

// The bookmark cache: a new bookmark keeps every one the file held, and a
// file that does not read is never replaced.
void bookmarkCache(QByteArrayView bytes)
{
    const QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString cache = *MacosBookmarkService::cacheFilePath();
    QDir().mkpath(QFileInfo(cache).absolutePath());
    {
        QFile file(cache);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size())
            qFatal("cannot write the bookmark cache");
    }
    MethodChannelRegistry registry;
    registry.setHandler(MacosBookmarkService::channelName, [](const MethodCall &) -> QCoro::Task<MethodResult> {
        co_return MethodResult::success(QStringLiteral("bookmark"));
    });
    MacosBookmarkService service(&registry);
    waitForTask(service.createAndSave(QStringLiteral("/picked")));
    QFile file(cache);
    const QByteArray after = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    qputenv("HOME", previousHome);

    QJsonParseError error;
    const QJsonDocument before = QJsonDocument::fromJson(Fuzz::copyOf(bytes), &error);
    bool readable = error.error == QJsonParseError::NoError && before.isObject();
    for (const QJsonValue &value : before.object())
        readable = readable && value.isString();
    if (!readable) {
        require(after == bytes, "an unreadable cache stays as it was");
        return;
    }
    const QJsonObject written = QJsonDocument::fromJson(after).object();
    bool kept = written.value(QStringLiteral("/picked")) == QLatin1String("bookmark");
    const QJsonObject old = before.object();
    for (auto it = old.begin(); kept && it != old.end(); ++it)
        kept = it.key() == QLatin1String("/picked") || written.value(it.key()) == it.value();
    require(kept, "a new bookmark keeps the old ones");
}

} // namespace

namespace Fuzz {

const std::vector<Target> &appDataTargets()
{
    static const std::vector<Target> all{{"update_status", updateStatus},     {"agent_status", agentStatus},
                                         {"telemetry_queue", telemetryQueue}, {"stored_preferences", storedPreferences},
                                         {"log_settings", logSettings},       {"bookmark_cache", bookmarkCache}};
    return all;
}

} // namespace Fuzz
