/*
 * Stores the first-task flags as preferences and publishes them as controller state. A load or a
 * mark opens the store, migrates old keys and then reads all flags back, so the answer is what the
 * store holds and not a cached copy. The controller takes its first state from load() and replaces
 * it with the snapshot a mark returns. Storage failures travel as exceptions; markWith() logs
 * them, while those of build() reach whoever awaits it.
 */
#include "core/onboarding/first_task_progress.h"

#include "base/errors.h"
#include "core/log/log.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

namespace {

constexpr int kSchemaVersion = 2;

struct LegacyKey
{
    QString current;
    QString legacy;
};

// The saved-result flag has no version-1 key, so it reads false until it is marked.
const LegacyKey kLegacyKeys[] = {
    {kFirstTaskImportSubmittedKey, QStringLiteral("onboarding.first_task.v1.import_submitted")},
    {kFirstTaskSearchSucceededKey, QStringLiteral("onboarding.first_task.v1.search_succeeded")},
    {kFirstTaskAiAnswerSucceededKey, QStringLiteral("onboarding.first_task.v1.ai_answer_succeeded")},
};

// Turns a refused write into an exception, so migrate() stops before it records the new version.
void writeBoolOrThrow(FirstTaskPreferenceStore &store, const QString &key, bool value)
{
    if (!store.writeBool(key, value))
        throw StateError(QStringLiteral("首次任务偏好布尔值写入失败：") + key);
}

} // namespace

SharedPreferencesFirstTaskStore::SharedPreferencesFirstTaskStore(PreferenceStore &store)
    : m_store(store)
{
}

std::optional<bool> SharedPreferencesFirstTaskStore::readBool(const QString &key) const
{
    return m_store.getBool(key);
}

bool SharedPreferencesFirstTaskStore::writeBool(const QString &key, bool value)
{
    // A failed write leaves by exception, so the true below is the one value this method returns.
    m_store.throwUnlessKept(m_store.setBool(key, value));
    return true;
}

std::optional<int> SharedPreferencesFirstTaskStore::readInt(const QString &key) const
{
    return m_store.getInt(key);
}

bool SharedPreferencesFirstTaskStore::writeInt(const QString &key, int value)
{
    m_store.throwUnlessKept(m_store.setInt(key, value));
    return true;
}

bool SharedPreferencesFirstTaskStore::containsKey(const QString &key) const
{
    return m_store.contains(key);
}

SharedPreferencesFirstTaskPreferences::SharedPreferencesFirstTaskPreferences(FirstTaskStoreOpener opener)
    : m_opener(std::move(opener))
{
}

FirstTaskStoreOpener SharedPreferencesFirstTaskPreferences::defaultOpener()
{
    return []() -> std::shared_ptr<FirstTaskPreferenceStore> {
        // Looked up when the opener runs, not when it is made, so the preferences object may be
        // built before the platform's store exists.
        PreferenceStore *store = Platform::instance().preferences.get();
        if (!store)
            throw StateError(QStringLiteral("偏好存储不可用"));
        return std::make_shared<SharedPreferencesFirstTaskStore>(*store);
    };
}

void SharedPreferencesFirstTaskPreferences::migrate(FirstTaskPreferenceStore &store)
{
    // A missing version counts as 1. A fresh install therefore passes through the loop once, finds
    // nothing to copy and gets version 2; later calls return here.
    if (store.readInt(kFirstTaskSchemaVersionKey).value_or(1) >= kSchemaVersion)
        return;
    for (const LegacyKey &key : kLegacyKeys) {
        // Presence decides, not the value: with a version-2 key stored as false and its old key as
        // true, false stays. This also lets an interrupted migration run again without overwriting
        // newer values.
        if (store.containsKey(key.current))
            continue;
        if (const std::optional<bool> legacy = store.readBool(key.legacy))
            writeBoolOrThrow(store, key.current, *legacy);
    }
    // Written last: if a copy above throws, the old version stays and the next call tries again.
    if (!store.writeInt(kFirstTaskSchemaVersionKey, kSchemaVersion))
        throw StateError(QStringLiteral("首次任务偏好整数值写入失败：onboarding.first_task.schema_version"));
}

FirstTaskProgress SharedPreferencesFirstTaskPreferences::snapshot(const FirstTaskPreferenceStore &store)
{
    return FirstTaskProgress{
        .importSubmitted = store.readBool(kFirstTaskImportSubmittedKey).value_or(false),
        .searchSucceeded = store.readBool(kFirstTaskSearchSucceededKey).value_or(false),
        .aiAnswerSucceeded = store.readBool(kFirstTaskAiAnswerSucceededKey).value_or(false),
        .resultSaved = store.readBool(kFirstTaskResultSavedKey).value_or(false),
    };
}

// The shared path of both marks. The snapshot follows the write, so it holds the new flag together
// with the migrated ones. Marking a flag twice gives the same result.
FirstTaskProgress SharedPreferencesFirstTaskPreferences::mark(const QString &key)
{
    const std::shared_ptr<FirstTaskPreferenceStore> store = m_opener();
    migrate(*store);
    writeBoolOrThrow(*store, key, true);
    return snapshot(*store);
}

QCoro::Task<FirstTaskProgress> SharedPreferencesFirstTaskPreferences::load()
{
    const std::shared_ptr<FirstTaskPreferenceStore> store = m_opener();
    migrate(*store);
    co_return snapshot(*store);
}

QCoro::Task<FirstTaskProgress> SharedPreferencesFirstTaskPreferences::markAiAnswerSucceeded()
{
    co_return mark(kFirstTaskAiAnswerSucceededKey);
}

QCoro::Task<FirstTaskProgress> SharedPreferencesFirstTaskPreferences::markResultSaved()
{
    co_return mark(kFirstTaskResultSavedKey);
}

QCoro::Task<FirstTaskProgress> FirstTaskProgressController::build()
{
    // This local pointer keeps the preferences object alive while its load() coroutine is
    // suspended.
    const std::shared_ptr<FirstTaskPreferences> preferences = ref().watch(firstTaskPreferencesProvider);
    QCoro::Task<FirstTaskProgress> load = preferences->load();
    co_return co_await load;
}

QCoro::Task<> FirstTaskProgressController::markAiAnswerSucceeded()
{
    QCoro::Task<> mark = markWith(true);
    co_await mark;
}

QCoro::Task<> FirstTaskProgressController::markResultSaved()
{
    QCoro::Task<> mark = markWith(false);
    co_await mark;
}

// Both marks share this path and its error handling; aiAnswer picks the flag and the log text.
QCoro::Task<> FirstTaskProgressController::markWith(bool aiAnswer)
{
    auto self = retain();
    try {
        const std::shared_ptr<FirstTaskPreferences> preferences = ref().read(firstTaskPreferencesProvider);
        QCoro::Task<FirstTaskProgress> mark = aiAnswer ? preferences->markAiAnswerSucceeded()
                                                       : preferences->markResultSaved();
        const FirstTaskProgress progress = co_await mark;
        // The controller may have been unmounted during the await; the flag is stored by then, so
        // just the state update is skipped.
        if (mounted())
            setState(AsyncValue<FirstTaskProgress>::data(progress));
    } catch (const std::exception &error) {
        // setState() was not reached for a failed save, so the previous progress stays visible.
        Log::w(aiAnswer ? QStringLiteral("保存首次 AI 回答进度失败") : QStringLiteral("保存首次结果文件进度失败"),
               LogError(error, true));
    }
}

const Provider<std::shared_ptr<FirstTaskPreferences>> firstTaskPreferencesProvider{
    [](Ref &) -> std::shared_ptr<FirstTaskPreferences> {
        return std::make_shared<SharedPreferencesFirstTaskPreferences>();
    }};
const AsyncNotifierProvider<FirstTaskProgressController> firstTaskProgressControllerProvider{
    {.dependencies = {&firstTaskPreferencesProvider}}};
