#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"

#include <QtGui/QKeySequence>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class AppRouter;
class QAction;
class QMenu;
class QMenuBar;
class QVBoxLayout;

// Requests that the application's key combinations raise.
enum class AppIntentKind { search, settings, goBranch };

struct AppIntent
{
    AppIntentKind kind = AppIntentKind::goBranch;
    int branch = 0;

    bool operator==(const AppIntent &) const = default;
};

struct AppShortcut
{
    QKeySequence keys;
    AppIntent intent;
};

// The shortcut table and what each request does.
class AppShortcutBindings final
{
public:
    AppShortcutBindings() = delete;

    static QList<AppShortcut> intents();
    // The location a request goes to; none for a branch number outside 0 to 8.
    static std::optional<QString> locationFor(const AppIntent &intent);
    // Installs the table on host (repeating while held) going through router.
    static void install(QWidget *host, AppRouter &router);
};

// The routed application: menu bar, shortcuts, theme and language applied to
// the window, and the router's view.
class OrvaneApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrvaneApp)

public:
    explicit OrvaneApp(ProviderContainer &scope, QWidget *parent = nullptr);
    ~OrvaneApp() override;

    AppRouter &router() const { return *m_router; }
    QMenuBar *menuBar() const { return m_menuBar; }
    // What the menu's quit item does; by default it ends the event loop with 0.
    static void setQuitHandler(std::function<void()> handler);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void buildMenuBar(QVBoxLayout *layout);
    void relabel();
    void settingsNotSaved(const QString &file);
    // Product name, version and edition, with the way to the licences.
    void showAbout();
    void applyTheme();

    ProviderContainer &m_scope;
    AppRouter *m_router = nullptr;
    QWidget *m_view = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_appMenu = nullptr;
    QAction *m_about = nullptr;
    QAction *m_preferences = nullptr;
    QAction *m_quit = nullptr;
    std::optional<I18nService> m_tables;
    ProviderWatcher m_watcher;
};
