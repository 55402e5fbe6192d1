#pragma once

#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_scaler.h"
#include "core/theme/theme_preferences.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <memory>

// The platform's application-support folder, or empty when no path provider is installed.
QString platformSupportDirectory();

// Where the theme files live. Bound to the platform's path provider by
// default (looked up on each call, so a host that installs its platform
// later is still seen); tests override it with a temporary folder.
extern const Provider<SupportDirectoryResolver> supportDirectoryResolverProvider;

// One theme file: loads it once per build and saves each choice. A choice
// made while the load is still running wins: the late load result is dropped.
class ThemePreferenceFile final
{
public:
    explicit ThemePreferenceFile(QString fileName);

    // Reads on a worker, from the event loop (never inside the build that
    // starts it); onLoaded gets the bytes (empty when missing) on the UI
    // thread, unless a choice came first or the owner is gone.
    void startLoad(SupportDirectoryResolver resolver, std::weak_ptr<void> owner,
                   std::function<void(const QByteArray &)> onLoaded);
    // Failures are swallowed; the latest choice ends up in the file.
    QCoro::Task<> save(QByteArray bytes);

private:
    QString m_fileName;
    SupportDirectoryResolver m_resolver;
    PreferenceFileWriter m_writer;
    std::shared_ptr<quint64> m_choices = std::make_shared<quint64>(0);
};

class ThemeModeNotifier final : public Notifier<ThemeMode>
{
public:
    ThemeMode build() override;
    // The state changes at once; completes when the save has finished or failed.
    QCoro::Task<> set(ThemeMode mode);

private:
    ThemePreferenceFile m_file{kThemePrefsFileName};
};

class ThemeFamilyNotifier final : public Notifier<AppThemeFamily>
{
public:
    AppThemeFamily build() override;
    QCoro::Task<> set(AppThemeFamily family);

private:
    ThemePreferenceFile m_file{kThemeFamilyPrefsFileName};
};

class FontScaleNotifier final : public Notifier<FontScale>
{
public:
    FontScale build() override { return FontScale::medium; }
};

extern const NotifierProvider<ThemeModeNotifier> themeModeProvider;
extern const NotifierProvider<ThemeFamilyNotifier> themeFamilyProvider;
extern const Provider<QColor> themeSeedColorProvider;
extern const NotifierProvider<FontScaleNotifier> fontScaleProvider;
