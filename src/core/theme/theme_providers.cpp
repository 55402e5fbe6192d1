/*
 * Connects the theme choices to the state providers and keeps file work off the UI thread. A
 * notifier's build returns the default at once and starts a load; the loaded value arrives later
 * through setState. Its set changes the state first and then saves. Both go through
 * ThemePreferenceFile, whose shared choice counter tells a load that a newer choice has made its
 * result stale.
 */
#include "core/theme/theme_providers.h"

#include "core/async/background.h"
#include "platform/path_provider.h"
#include "platform/platform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <utility>

QString platformSupportDirectory()
{
    // An empty answer passes through preferenceFilePath, so loads then give the defaults and saves
    // write nothing.
    const auto &paths = Platform::instance().paths;
    return paths ? paths->applicationSupportDirectory() : QString();
}

namespace {

// Parameters are taken by value because the coroutine outlives the call that starts it; references
// could dangle after the first suspension.
QCoro::Task<> loadPreferenceFile(SupportDirectoryResolver resolver, QString fileName, std::shared_ptr<quint64> choices,
                                 quint64 choicesAtStart, std::weak_ptr<void> owner,
                                 std::function<void(const QByteArray &)> onLoaded)
{
    // The folder lookup may touch the disk too: it is part of the load.
    auto read = [resolver = std::move(resolver), fileName = std::move(fileName)] {
        return readPreferenceFile(preferenceFilePath(resolver, fileName));
    };
    QByteArray bytes = co_await runInBackground(std::move(read));
    // Checked again after the wait, since a choice or the owner's end may have come while the
    // worker was reading. If the counter was 0 at the start and set ran once, it is now 1 and the
    // bytes are dropped.
    if (*choices != choicesAtStart || owner.expired())
        co_return;
    onLoaded(bytes);
}

} // namespace

ThemePreferenceFile::ThemePreferenceFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

void ThemePreferenceFile::startLoad(SupportDirectoryResolver resolver, std::weak_ptr<void> owner,
                                    std::function<void(const QByteArray &)> onLoaded)
{
    // Stored before the load is deferred, so a save made in the meantime already has a resolver.
    m_resolver = std::move(resolver);
    // Captures the shared counter and its present value instead of this, so the deferred call
    // stays valid if the object is gone by then.
    auto start = [resolver = m_resolver, fileName = m_fileName, choices = m_choices, choicesAtStart = *m_choices,
                  owner = std::move(owner), onLoaded = std::move(onLoaded)]() mutable {
        // Avoids a pointless read when the load is already stale.
        if (*choices != choicesAtStart || owner.expired())
            return;
        loadPreferenceFile(std::move(resolver), std::move(fileName), std::move(choices), choicesAtStart,
                           std::move(owner), std::move(onLoaded));
    };
    // A result landing inside the build would be overwritten by the build's own value.
    if (auto *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, std::move(start));
    else
        start();
}

QCoro::Task<> ThemePreferenceFile::save(QByteArray bytes)
{
    // Both the counter and the ticket are advanced before the first suspension, so the order of
    // calls decides which choice wins, not the order in which workers finish.
    ++*m_choices;
    const quint64 ticket = m_writer.takeTicket();
    // The writer is copied into the task, and the copy shares its ticket state with m_writer. The
    // result of write is dropped, so a failed save is not reported.
    auto write = [writer = m_writer, resolver = m_resolver, fileName = m_fileName, ticket, bytes = std::move(bytes)] {
        writer.write(ticket, preferenceFilePath(resolver, fileName), bytes);
    };
    co_await runInBackground(std::move(write));
}

ThemeMode ThemeModeNotifier::build()
{
    // The owner is passed on as a weak pointer, so a pending load does not keep the notifier
    // alive, and the callback using this runs only while the owner exists.
    m_file.startLoad(ref().read(supportDirectoryResolverProvider), retain(),
                     [this](const QByteArray &bytes) { setState(decodeThemeMode(bytes)); });
    return ThemeMode::system;
}

QCoro::Task<> ThemeModeNotifier::set(ThemeMode mode)
{
    // Held across the wait below, so the notifier and its m_file remain until the save ends.
    auto self = retain();
    setState(mode);
    QCoro::Task<> save = m_file.save(encodeThemeMode(mode));
    co_await std::move(save);
}

AppThemeFamily ThemeFamilyNotifier::build()
{
    m_file.startLoad(ref().read(supportDirectoryResolverProvider), retain(),
                     [this](const QByteArray &bytes) { setState(decodeThemeFamily(bytes)); });
    // Shown until the stored family arrives, and kept if the file is missing or not understood.
    return AppThemeFamily::minimal;
}

QCoro::Task<> ThemeFamilyNotifier::set(AppThemeFamily family)
{
    auto self = retain();
    // Listeners get the new family before the disk is touched.
    setState(family);
    QCoro::Task<> save = m_file.save(encodeThemeFamily(family));
    co_await std::move(save);
}

// Provides the function itself rather than a path, so the folder is looked up again for each load
// and save.
const Provider<SupportDirectoryResolver> supportDirectoryResolverProvider{
    [](Ref &) -> SupportDirectoryResolver { return platformSupportDirectory; }};
const NotifierProvider<ThemeModeNotifier> themeModeProvider;
const NotifierProvider<ThemeFamilyNotifier> themeFamilyProvider;
const Provider<QColor> themeSeedColorProvider{[](Ref &) { return defaultThemeSeedColor(); }};
const NotifierProvider<FontScaleNotifier> fontScaleProvider;
