/*
 * Records four first-use milestones in the preferences and offers them as observable state. Calls
 * go down from the controller to FirstTaskPreferences, which loads or marks, and on to
 * FirstTaskPreferenceStore, which handles single keys; a FirstTaskProgress value comes back up.
 * Both lower layers are abstract, so another store or another set of preferences can be put in
 * through the opener or the provider.
 */
#pragma once

#include "core/state/providers.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;

// One reading of the flags, passed by value. A flag that was never stored stays false.
struct FirstTaskProgress
{
    bool importSubmitted = false;
    bool searchSucceeded = false;
    bool aiAnswerSucceeded = false;
    bool resultSaved = false;

    bool operator==(const FirstTaskProgress &) const = default;
};

// These names are the stored format: renaming one makes saved progress read as false unless
// migrate() also learns the old name.
inline const QString kFirstTaskImportSubmittedKey = QStringLiteral("onboarding.first_task.v2.import_submitted");
inline const QString kFirstTaskSearchSucceededKey = QStringLiteral("onboarding.first_task.v2.search_succeeded");
inline const QString kFirstTaskAiAnswerSucceededKey = QStringLiteral("onboarding.first_task.v2.ai_answer_succeeded");
inline const QString kFirstTaskResultSavedKey = QStringLiteral("onboarding.first_task.v2.result_saved");
// Carries no version in its own name, so it can be read before the schema is known.
inline const QString kFirstTaskSchemaVersionKey = QStringLiteral("onboarding.first_task.schema_version");

// Key access as the migration needs it: reads give no value for a missing key, which differs from
// a stored false, and a write that returns false is treated as a failure.
class FirstTaskPreferenceStore
{
public:
    virtual ~FirstTaskPreferenceStore() = default;
    virtual std::optional<bool> readBool(const QString &key) const = 0;
    virtual bool writeBool(const QString &key, bool value) = 0;
    virtual std::optional<int> readInt(const QString &key) const = 0;
    virtual bool writeInt(const QString &key, int value) = 0;
    virtual bool containsKey(const QString &key) const = 0;
};

// Over the application's preference store; a write it did not keep throws
// its failure, the store's file and the system's error (a full disk, a
// read-only folder), so the log names the cause.
class SharedPreferencesFirstTaskStore final : public FirstTaskPreferenceStore
{
public:
    // Keeps a reference and takes no ownership, so the store must outlive this object.
    explicit SharedPreferencesFirstTaskStore(PreferenceStore &store);

    std::optional<bool> readBool(const QString &key) const override;
    bool writeBool(const QString &key, bool value) override;
    std::optional<int> readInt(const QString &key) const override;
    bool writeInt(const QString &key, int value) override;
    bool containsKey(const QString &key) const override;

private:
    PreferenceStore &m_store;
};

// Each call answers with the whole progress after the operation, so a caller needs no second load.
class FirstTaskPreferences
{
public:
    virtual ~FirstTaskPreferences() = default;
    virtual QCoro::Task<FirstTaskProgress> load() = 0;
    virtual QCoro::Task<FirstTaskProgress> markAiAnswerSucceeded() = 0;
    virtual QCoro::Task<FirstTaskProgress> markResultSaved() = 0;
};

using FirstTaskStoreOpener = std::function<std::shared_ptr<FirstTaskPreferenceStore>()>;

// Opens the store for every call, migrates version-1 keys forward once and
// answers a fresh snapshot. Failures throw StateError.
class SharedPreferencesFirstTaskPreferences final : public FirstTaskPreferences
{
public:
    // The opener must give a non-null store, since the result is used without a check.
    explicit SharedPreferencesFirstTaskPreferences(FirstTaskStoreOpener opener = defaultOpener());

    QCoro::Task<FirstTaskProgress> load() override;
    QCoro::Task<FirstTaskProgress> markAiAnswerSucceeded() override;
    QCoro::Task<FirstTaskProgress> markResultSaved() override;

    static FirstTaskStoreOpener defaultOpener();
    static void migrate(FirstTaskPreferenceStore &store);
    static FirstTaskProgress snapshot(const FirstTaskPreferenceStore &store);

private:
    // Writes true and nothing else; a mark cannot be taken back through this class.
    FirstTaskProgress mark(const QString &key);

    FirstTaskStoreOpener m_opener;
};

class FirstTaskProgressController final : public AsyncNotifier<FirstTaskProgress>
{
public:
    QCoro::Task<FirstTaskProgress> build() override;
    // Never fail: a failed save is logged and the progress stays.
    QCoro::Task<> markAiAnswerSucceeded();
    QCoro::Task<> markResultSaved();

private:
    // True marks the AI answer, false the saved result.
    QCoro::Task<> markWith(bool aiAnswer);
};

extern const Provider<std::shared_ptr<FirstTaskPreferences>> firstTaskPreferencesProvider;

extern const AsyncNotifierProvider<FirstTaskProgressController> firstTaskProgressControllerProvider;
