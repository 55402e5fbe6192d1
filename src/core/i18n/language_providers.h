#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <QtCore/QLocale>

#include <optional>

class PreferenceStore;
class UserPreferenceStore;

// The platform's preference store, or null when none is installed.
PreferenceStore *platformPreferenceStore();
// I18nService::load of the bundled tables, run on a worker.
QCoro::Task<I18nService> loadTranslationsInBackground(Language language);

inline const QString kBootstrapLanguageKey = QStringLiteral("bootstrap.language.value.v1");

// Choosing the interface language at start-up and keeping it.
class LanguageBootstrap final
{
public:
    LanguageBootstrap() = delete;

    static Language detectSystemLanguage();
    // Node agent's setting, else the cached one, else the system language;
    // cached again before it returns. Throws when the store fails.
    static QCoro::Task<Language> resolveInitialLanguage(PreferenceStore &store);
    static bool cache(PreferenceStore &store, Language language);
};

class LanguageNotifier final : public Notifier<Language>
{
public:
    Language build() override;
    // Switches at once; true when both the cache and the node agent took it.
    QCoro::Task<bool> set(Language language);

    static QCoro::Task<std::optional<Language>> loadFromNodeAgent();
    static QCoro::Task<bool> syncToNodeAgent(Language language);
    // True only when the store kept the value.
    static QCoro::Task<bool> syncToNodeAgent(UserPreferenceStore &store, Language language);
};

// The preference store the language is cached in (the platform's by default).
extern const Provider<PreferenceStore *> languagePreferenceStoreProvider;

extern const Provider<Language> bootstrapLanguageProvider;

extern const Provider<std::optional<I18nService>> bootstrapI18nProvider;

extern const NotifierProvider<LanguageNotifier> languageProvider;

// The tables of the current language: the bootstrap ones when they match,
// else a fresh load on a worker.
extern const FutureProvider<I18nService> i18nProvider;

// The tables every lookup reads; the old ones stay until the new ones load.
extern const Provider<std::optional<I18nService>> effectiveI18nProvider;

extern const Provider<QLocale> localeProvider;

namespace i18n {
// Watches the tables (the caller rebuilds on a language change).
QString tr(Ref &ref, const QString &key, const QString &fallback = {}, const TrArgs &args = {});
// A one-time read; without a container or tables, the fallback (or the key).
QString tr(ProviderContainer *container, const QString &key, const QString &fallback = {}, const TrArgs &args = {});
} // namespace i18n
