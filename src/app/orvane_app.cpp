/*
 * Builds the widget that fills the window after start-up: a menu bar above the routed pages, with
 * layers for sign-in, notices and voice around them. Menus, shortcuts and the voice layer all
 * navigate by giving the router a location text. Provider watchers carry changes of theme,
 * language, locale and layout into the widgets. The quit handler, the failure text lookup and the
 * settings write listener are shared by the whole process; the destructor clears the last two,
 * while the quit handler stays.
 */
#include "app/orvane_app.h"

#include "core/connection/diagnostics/public_failure_text.h"
#include "core/debug/keys/app.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/i18n/qt_translations.h"
#include "core/log/log.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/update/client_update_service.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "core/widgets/focus/combo_box_names.h"
#include "core/widgets/focus/editor_tab_keys.h"
#include "core/widgets/focus/focus_return.h"
#include "core/widgets/focus/focused_items.h"
#include "core/widgets/focus/pressable.h"
#include "core/widgets/focus/scroll_to_focus.h"
#include "core/widgets/focus/tool_tip_names.h"
#include "features/auth/ui/widgets/grpc_auth_required_listener.h"
#include "features/llm/ui/widgets/global_speech_wake_listener.h"
#include "features/settings/ui/pages/licenses_page.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/router/app_router.h"
#include "features/shell/ui/widgets/shell_text.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>

#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// A function-local static, created on first use, so it can be replaced before any OrvaneApp
// exists. Until then quitting ends the event loop with code 0.
std::function<void()> &quitHandler()
{
    static std::function<void()> handler = [] { QCoreApplication::exit(0); };
    return handler;
}

} // namespace

QList<AppShortcut> AppShortcutBindings::intents()
{
    QList<AppShortcut> table{
        {QKeySequence(Qt::CTRL | Qt::Key_F), {AppIntentKind::search}},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), {AppIntentKind::settings}},
    };
    // The digit key codes are consecutive: n = 0 gives Ctrl+1 and branch 0, n = 8 gives Ctrl+9 and
    // branch 8.
    for (int n = 0; n < 9; ++n)
        table.append({QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + n)), {AppIntentKind::goBranch, n}});
    return table;
}

std::optional<QString> AppShortcutBindings::locationFor(const AppIntent &intent)
{
    // The position is the branch number used by the digit shortcuts, so Ctrl+1 opens "/" and
    // Ctrl+9 opens "/task-monitor". Inserting or moving an entry changes which key opens which
    // page.
    static const QStringList branches{"/",        "/file-index", "/image-tools",    "/document-tools", "/video-tools",
                                      "/convert", "/llm",        "/knowledge-base", "/task-monitor"};
    switch (intent.kind) {
    case AppIntentKind::search:
        return QStringLiteral("/file-index");
    case AppIntentKind::settings:
        return QStringLiteral("/settings");
    case AppIntentKind::goBranch:
        // With nine entries, branch 9 or a negative one has no location, and the shortcut then
        // does nothing.
        if (intent.branch < 0 || intent.branch >= branches.size())
            return std::nullopt;
        return branches.at(intent.branch);
    }
    return std::nullopt;
}

void AppShortcutBindings::install(QWidget *host, AppRouter &router)
{
    for (const AppShortcut &shortcut : intents()) {
        auto *key = new QShortcut(shortcut.keys, host);
        key->setContext(Qt::WindowShortcut);
        key->setAutoRepeat(true);
        // Copied because the table from intents is a temporary that is gone when the key is
        // pressed.
        const AppIntent intent = shortcut.intent;
        // The router is the connection's context, so the lambda cannot run once the router has
        // been destroyed, even while the host still holds the shortcut.
        QObject::connect(key, &QShortcut::activated, &router, [host, &router, intent] {
            const std::optional<QString> location = locationFor(intent);
            if (!location)
                return;
            router.go(*location);
            // The user asked for the page: its first control takes the focus,
            // unless a dialog (a leave guard's question) holds it.
            QWidget *page = router.currentPage();
            // Focus moves when nothing has it, when it is elsewhere in this window, or when it is
            // on the page widget itself. A control already focused inside the page keeps it, and
            // so does another window such as a dialog.
            QWidget *focus = QApplication::focusWidget();
            if (page
                && (!focus || (focus->window() == host->window() && (focus == page || !page->isAncestorOf(focus)))))
                focusFirstControlOf(page, Qt::ShortcutFocusReason);
        });
    }
}

OrvaneApp::OrvaneApp(ProviderContainer &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_watcher(scope, this)
{
    setObjectName(MCPDebugKeys::orvaneApp());
    // Before any page exists, so every icon button's first tooltip names it.
    ToolTipNames::install(QCoreApplication::instance());
    ComboBoxNames::install();
    FocusedItems::install();
    ButtonPressKeys::install(QCoreApplication::instance());
    EditorTabKeys::install(QCoreApplication::instance());
    returnFocusToReenabledControls();
    ScrollToFocus::install(QCoreApplication::instance());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Has to come before the language watcher below, whose relabel call uses the menu and actions
    // made here.
    buildMenuBar(layout);

    // Watched before the shell is made: a switch re-colours the open widgets
    // first, then the shell's own watchers colour themselves in the new theme.
    m_watcher.watch(appThemeDataProvider, [this](const ThemeData &) { applyTheme(); });
    m_router = new AppRouter(scope, this);
    // Each layer receives the one before it: the routed view goes into the sign-in listener, that
    // into the notices, and those into the voice layer, which becomes m_view.
    auto *authListener = new GrpcAuthRequiredListener(scope, m_router->view());
    // Notices show over the routed view and go when the location changes.
    auto *feedback = new AppFeedbackListener(scope, authListener, this, m_router->location().text);
    // The voice assistant's layer lies around every page.
    auto *speech = new GlobalSpeechWakeListener(
        scope, feedback,
        GlobalSpeechWakeOptions{std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(300), false},
        this);
    connect(speech, &GlobalSpeechWakeListener::navigationRequested, this,
            [this](const QString &location) { m_router->go(location); });
    m_view = speech;
    // The stretch factor gives the view all the height the menu bar leaves.
    layout->addWidget(m_view, 1);
    // The connection is bound to feedback, so it ends when that layer is destroyed, which can be
    // before the router goes.
    connect(m_router, &AppRouter::locationChanged, feedback,
            [this, feedback] { feedback->locationChanged(m_router->location().text); });
    AppShortcutBindings::install(this, *m_router);

    connect(m_about, &QAction::triggered, this, [this] { showAbout(); });
    connect(m_preferences, &QAction::triggered, this, [this] { m_router->go(QStringLiteral("/settings")); });
    // The handler is looked up at each click, so one installed after this widget was built is
    // still used. An empty one makes the action do nothing.
    connect(m_quit, &QAction::triggered, this, [] {
        if (quitHandler())
            quitHandler()();
    });

    m_watcher.watch(appShellLayoutMetricsProvider, [feedback](const AppShellLayoutMetrics &metrics) {
        feedback->setContentLeftInset(metrics.contentLeftInset);
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &tables) {
        // Stored before relabel, which reads it, and kept for the about box.
        m_tables = tables;
        relabel();
        // Failure notices are composed in the interface language too.
        setPublicFailureLookup([tables](const QString &key, const QString &fallback) {
            // The lookup is process-wide, so it holds its own copy of the tables instead of
            // reaching into this widget. Without tables the fallback text is returned.
            return tables ? tables->tr(key, fallback) : fallback;
        });
    });
    m_watcher.watch(localeProvider, [this](const QLocale &locale) {
        // Three places need the locale: this widget and the children that inherit from it, QLocale
        // objects created by default later on, and the texts of Qt itself.
        setLocale(locale);
        QLocale::setDefault(locale);
        QtTranslations::install(locale);
    });
    // Settings that cannot be saved (a folder where the file should be, a
    // read-only disk) are said once, also when that happened before the shell.
    if (PreferenceStore *preferences = Platform::instance().preferences.get()) {
        preferences->setWriteFailureListener([self = QPointer<OrvaneApp>(this)](const QString &file) {
            // Queued on the application object, so the notice is raised from the event loop and
            // not inside the failed write. The guarded pointer is tested there because the widget
            // may have gone in the meantime.
            QMetaObject::invokeMethod(
                qApp,
                [self, file] {
                    if (self)
                        self->settingsNotSaved(file);
                },
                Qt::QueuedConnection);
        });
    }
}

void OrvaneApp::buildMenuBar(QVBoxLayout *layout)
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(MCPDebugKeys::appMenuBar());
    // Menu and actions are created without text; relabel fills them in and does so again at each
    // language change.
    m_appMenu = m_menuBar->addMenu(QString());
    m_about = m_appMenu->addAction(QString());
    m_about->setObjectName(MCPDebugKeys::menuAbout());
    // The roles tell macOS which entries belong in the application menu. Qt would otherwise guess
    // from the text, which is empty here and later translated.
    m_about->setMenuRole(QAction::AboutRole);
    m_preferences = m_appMenu->addAction(QString());
    m_preferences->setObjectName(MCPDebugKeys::menuPreferences());
    m_preferences->setMenuRole(QAction::PreferencesRole);
    m_appMenu->addSeparator();
    m_quit = m_appMenu->addAction(QString());
    m_quit->setObjectName(MCPDebugKeys::menuQuit());
    m_quit->setMenuRole(QAction::QuitRole);
    layout->setMenuBar(m_menuBar);
}

void OrvaneApp::settingsNotSaved(const QString &file)
{
    // The log gets the path as received; the notice shows it with the platform's own separators.
    Log::w(QStringLiteral("设置文件无法写入，设置不会保存: ") + file);
    m_scope.notifier(appFeedbackProvider)
        .warning(i18n::tr(&m_scope, QStringLiteral("common.settings_not_saved"),
                          QStringLiteral("无法保存设置：设置文件“{file}”无法写入（它可能是文件夹，或所在位置只读），"
                                         "现在的更改不会保留"),
                          {{QStringLiteral("file"), QDir::toNativeSeparators(file)}}));
}

// A true result tells Qt the request was handled, so when the first call keeps the focus the usual
// search for the next widget is skipped.
bool OrvaneApp::focusNextPrevChild(bool next)
{
    // A control locking itself keeps the focus rather than passing it down
    // the chain, where a reader would speak every control on the way.
    return keepFocusOnLockedControl() || QWidget::focusNextPrevChild(next);
}

// The process-wide callbacks are withdrawn first. View and router are then deleted by hand,
// because as children they would go only in the base destructor, after members such as m_watcher.
OrvaneApp::~OrvaneApp()
{
    if (PreferenceStore *preferences = Platform::instance().preferences.get())
        preferences->setWriteFailureListener({});
    setPublicFailureLookup({});
    // The routed view reads the router until it goes.
    delete m_view;
    m_view = nullptr;
    delete m_router;
    m_router = nullptr;
}

// Replaces the handler for the whole process, not for one widget, and takes effect at the next use
// of the quit action.
void OrvaneApp::setQuitHandler(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}

namespace {

void fitAboutText(QMessageBox *box)
{
    // The box wraps its text at the width it picks for itself, and a Chinese
    // line then breaks anywhere, inside a word. The text's column is widened
    // to its longest line instead, up to half the screen (the box's own limit
    // is wider).
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    QLabel *text = nullptr;
    // The label is found by comparing its text, so the informative text must already be set when
    // this runs.
    for (QLabel *label : box->findChildren<QLabel *>()) {
        if (label->text() == box->informativeText())
            text = label;
    }
    // Stays -1 when the layout is not a grid or the label is not found, and the box then keeps its
    // own width.
    const int at = grid && text ? grid->indexOf(text) : -1;
    if (at < 0)
        return;
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    // Applies the style's font before the text is measured; otherwise the widths could belong to
    // another font.
    box->ensurePolished();
    int longest = 0;
    for (const QString &line : box->informativeText().split(QLatin1Char('\n')))
        longest = std::max(longest, text->fontMetrics().horizontalAdvance(line));
    const QScreen *screen = box->screen();
    // On a screen 1920 wide the limit is 960: a longest line of 420 gives a 420 column, one of
    // 1200 gives 960 and wraps. Without a screen nothing is cut.
    const int limit = screen ? screen->availableGeometry().width() / 2 : longest;
    // An item with fixed width and no height, in a new last row, forces the text's column to that
    // width without adding visible content. The layout takes ownership of it.
    grid->addItem(new QSpacerItem(std::min(longest, limit), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), column, 1, columns);
}

} // namespace

void OrvaneApp::showAbout()
{
    // Opened without a nested event loop.
    const QString title = shellText(m_tables, QStringLiteral("app.title"), QStringLiteral("Orvane"));
    const QString version = QString::fromLatin1(ClientUpdateService::uiVersion);
    auto *box = new QMessageBox(QMessageBox::NoIcon,
                                shellText(m_tables, QStringLiteral("menu.about"), {}, {{QStringLiteral("app"), title}}),
                                title, QMessageBox::Ok, window());
    box->setObjectName(MCPDebugKeys::aboutDialog());
    // The box deletes itself when closed, so no member keeps a pointer to it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    returnFocusAfterClose(box);
    box->setTextFormat(Qt::PlainText);
    // The line break separates version and edition, and fitAboutText measures the two lines apart.
    box->setInformativeText(shellText(m_tables, QStringLiteral("about.version"), QStringLiteral("版本 {version}"),
                                      {{QStringLiteral("version"), version}})
                            + QLatin1Char('\n')
                            + shellText(m_tables, QStringLiteral("about.edition.lite"),
                                        QStringLiteral("精简版：本地工具完整可用，不含本地处理服务")));
    // A click on any button of a QMessageBox also closes it, so the licences page is not left
    // behind the box.
    QPushButton *licences =
        box->addButton(shellText(m_tables, QStringLiteral("settings.about.license"), QStringLiteral("开源许可")),
                       QMessageBox::ActionRole);
    licences->setObjectName(MCPDebugKeys::aboutLicenses());
    // The licences page of the settings, over the settings page.
    connect(licences, &QPushButton::clicked, this, [this] {
        // Navigation comes first because the licences page is pushed from whatever page is current
        // afterwards; with no current page nothing is pushed.
        m_router->go(QStringLiteral("/settings"));
        if (QWidget *settings = m_router->currentPage())
            Navigator::pushFrom(settings, new OpenSourceLicensesPage(m_scope));
    });
    // Must follow the texts and precede open, so the box first appears at its final width.
    fitAboutText(box);
    box->open();
}

// Runs for every change of the tables. The translated title is also the "app" argument of the
// about and quit labels, so it is worked out first.
void OrvaneApp::relabel()
{
    const QString title = shellText(m_tables, QStringLiteral("app.title"), QStringLiteral("Orvane"));
    const TrArgs app{{QStringLiteral("app"), title}};
    m_appMenu->setTitle(title);
    m_about->setText(shellText(m_tables, QStringLiteral("menu.about"), {}, app));
    m_preferences->setText(shellText(m_tables, QStringLiteral("menu.preferences")));
    m_quit->setText(shellText(m_tables, QStringLiteral("menu.quit"), {}, app));
    // The title belongs to the top-level window, not to this widget inside it.
    window()->setWindowTitle(title);
}

// Reads the current theme from the scope, so the watcher's value need not be passed along.
void OrvaneApp::applyTheme()
{
    const ThemeData theme = m_scope.read(appThemeDataProvider);
    ThemeContextX::apply(theme);
}
