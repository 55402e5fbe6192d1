/*
 * Draws a toolbar button and its menu from the speech state held by systemTTSProvider, and runs
 * the dialog that downloads a speech model. A change of that provider, of the language or of the
 * theme leads to refresh(), which redraws the button and rebuilds the menu. A chosen entry leads
 * to perform(), which calls the notifier and changes nothing on the button itself. The dialog
 * reads its progress from the same notifier and redraws on the same provider, so the two need no
 * link between them.
 */
#include "features/llm/ui/widgets/chat/toolbar/system_tts_button.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/voice/system_tts_provider.h"
#include "features/llm/ui/widgets/chat/toolbar/toolbar_dialog_support.h"
#include "protocol/llm/wire_text.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <memory>

using toolbar_dialogs::uiText;
using toolbar_screens::SpeechAction;

SystemTTSButton::SystemTTSButton(ProviderContainer &container, QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::llmSystemTtsButton());
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setIconSize(QSize(20, 20));
    m_menu = new QMenu(this);
    m_menu->setObjectName(MCPDebugKeys::llmSystemTtsMenu());
    setMenu(m_menu);
    // The ring is in no layout, so refresh() places it by hand. Its colour is invalid here because
    // refresh() sets the theme's colour before showing it.
    m_ring = new ProgressRing(QColor(), 18, 2, this);
    m_ring->hide();
    m_watcher.watch(systemTTSProvider, [this](const AsyncValue<speechpb::SystemTTSState> &) { refresh(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { refresh(); });
}

SystemTTSButton::~SystemTTSButton() = default;

// Folds the async value into present or absent, so that loading and failure look alike to the
// callers and one test covers both.
std::optional<speechpb::SystemTTSState> SystemTTSButton::current() const
{
    const AsyncValue<speechpb::SystemTTSState> value = m_container.read(systemTTSProvider);
    // None while loading or after a failure.
    if (value.isLoading() || value.hasError() || !value.valueOrNull())
        return std::nullopt;
    return *value.valueOrNull();
}

// Asks the same rule function as rebuildMenu(), so the list matches the entries in content and
// order; without a state both are empty.
QList<SpeechAction> SystemTTSButton::offeredActions() const
{
    const std::optional<speechpb::SystemTTSState> state = current();
    return state ? toolbar_screens::speechMenuActions(*state) : QList<SpeechAction>{};
}

// The icon and the ring are painted in colours taken from the theme at refresh time, so a theme
// change has to repaint them.
void SystemTTSButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        refresh();
}

void SystemTTSButton::refresh()
{
    const std::optional<speechpb::SystemTTSState> state = current();
    // Asked of the notifier and not of the state, because current() gives nothing while the
    // provider is loading or has failed.
    const bool downloading = m_container.notifier(systemTTSProvider).modelDownloading();
    setEnabled(toolbar_screens::speechButtonEnabled(state));
    setToolTip(i18n::tr(&m_container, toolbar_screens::speechButtonTooltipKey(state)));
    const QString icon = toolbar_screens::speechButtonIcon(state, downloading);
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    // An empty icon name is the rule's way of asking for the ring. The old icon is cleared first,
    // or the ring would lie on top of it.
    if (icon.isEmpty()) {
        setIcon(QIcon());
        m_ring->setColor(scheme.primary);
        // Centres the ring for the button's size at this moment: a button 32 wide and a ring 18
        // wide give x = (32 - 18) / 2 = 7.
        m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
        m_ring->show();
    } else {
        m_ring->hide();
        setIcon(AppIcons::icon(icon, scheme.onSurfaceVariant, 20));
    }
    rebuildMenu();
}

// Replaces all entries on each refresh. QMenu::clear() deletes the actions the menu owns, and
// their connections go with them, so no pointer to an entry may be kept across a refresh.
void SystemTTSButton::rebuildMenu()
{
    m_menu->clear();
    const std::optional<speechpb::SystemTTSState> state = current();
    if (!state)
        return;
    const bool downloading = m_container.notifier(systemTTSProvider).modelDownloading();
    for (SpeechAction action : toolbar_screens::speechMenuActions(*state)) {
        QString label;
        switch (action) {
        case SpeechAction::enable:
            label = uiText(m_container, "llm.system_tts.enable");
            break;
        case SpeechAction::disable:
            label = uiText(m_container, "llm.system_tts.disable");
            break;
        case SpeechAction::download:
            // The dereference counts on speechMenuActions() offering the download only for a state
            // in which downloadableModel() finds a model.
            label = uiText(
                m_container, "llm.system_tts.download_model", "",
                {{QStringLiteral("name"), fromWire(toolbar_screens::downloadableModel(*state)->display_name())}});
            break;
        case SpeechAction::pause:
            label = uiText(m_container, "llm.system_tts.pause");
            break;
        case SpeechAction::resume:
            label = uiText(m_container, "llm.system_tts.resume");
            break;
        case SpeechAction::stop:
            label = uiText(m_container, "llm.system_tts.stop");
            break;
        }
        QAction *entry = m_menu->addAction(label);
        // The enum name identifies the entry independently of its translated label.
        entry->setData(toolbar_screens::enumName(action));
        // Only the download entry is ever greyed out, and only while a download runs; it stays in
        // the menu so that the list does not jump.
        entry->setEnabled(action != SpeechAction::download || !downloading);
        // A slot cannot await, so the task is started and left to run. The action is captured by
        // value because the loop variable is gone by the time of the click.
        connect(entry, &QAction::triggered, this, [this, action] { fireAndForget(perform(action)); });
    }
}

// Runs one entry to its end. The container is taken as a local reference up front, and no member
// is read after a wait, since the button may be gone by then.
QCoro::Task<> SystemTTSButton::perform(SpeechAction action)
{
    QPointer<SystemTTSButton> self(this);
    ProviderContainer &container = m_container;
    SystemTTSNotifier &speech = container.notifier(systemTTSProvider);
    // Failures of the notifier are not caught: they reach the uncaught-error handler.
    switch (action) {
    case SpeechAction::enable: {
        auto call = speech.setEnabled(true);
        co_await std::move(call);
        break;
    }
    case SpeechAction::disable: {
        auto call = speech.setEnabled(false);
        co_await std::move(call);
        break;
    }
    case SpeechAction::pause: {
        auto call = speech.pause();
        co_await std::move(call);
        break;
    }
    case SpeechAction::resume: {
        auto call = speech.resume();
        co_await std::move(call);
        break;
    }
    case SpeechAction::stop: {
        auto call = speech.stop();
        co_await std::move(call);
        break;
    }
    case SpeechAction::download: {
        // The state is read afresh: the menu was built earlier, and the model it offered may no
        // longer be downloadable.
        const std::optional<speechpb::SystemTTSState> state = current();
        const std::optional<speechpb::SystemTTSModel> model = state ? toolbar_screens::downloadableModel(*state)
                                                                    : std::nullopt;
        // The button becomes the dialog's parent, so a hidden button ends the action quietly
        // instead of opening a dialog over nothing visible.
        if (!model || !self || !isVisible())
            co_return;
        auto dialog = SystemTTSModelDownloadDialog::show(this, container, *model);
        co_await std::move(dialog);
        break;
    }
    }
}

namespace {

// Keeps Escape and window closes away from the dialog while it may not close.
class DismissGuard final : public QObject
{
public:
    // The parent owns the filter, which therefore lasts as long as the dialog it is installed on.
    // The condition is a function, asked again at each event, so the lock opens the moment the
    // download ends.
    DismissGuard(QObject *parent, std::function<bool()> closable)
        : QObject(parent)
        , m_closable(std::move(closable))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_closable())
            return QObject::eventFilter(watched, event);
        // QDialog answers Escape by rejecting itself, so the key press must be swallowed before
        // the dialog sees it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
        if (event->type() == QEvent::Close) {
            // Returning true is not enough here: a close event starts out accepted, and
            // QWidget::close() goes ahead unless it comes back ignored.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_closable;
};

// The position in this table and the next is the stage number given to downloadStageMark(). Both
// loops in show() run to 4, so tables and loops must change together.
const char *const kStageKeys[] = {"llm.system_tts.download_stage.downloading",
                                  "llm.system_tts.download_stage.verifying", "llm.system_tts.download_stage.installing",
                                  "llm.system_tts.download_stage.completed"};
// Icons for a stage that has neither finished nor failed; those two cases use icons of their own.
const char *const kStageIcons[] = {"download", "verified", "install_desktop", "check_circle_outline"};

} // namespace

// Builds the dialog, draws it once, queues the download for the next turn of the event loop and
// then waits for the dialog to finish. The container must outlive that wait, as the callbacks hold
// it by reference.
QCoro::Task<> SystemTTSModelDownloadDialog::show(QWidget *parent, ProviderContainer &container,
                                                 speechpb::SystemTTSModel model)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(parent, false);
    dialog->setObjectName(MCPDebugKeys::llmSystemTtsDownloadDialog());
    dialog->setTitle(uiText(container, "llm.system_tts.download_title"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *description = new QLabel(uiText(container, "llm.system_tts.download_description", "",
                                          {{QStringLiteral("name"), fromWire(model.display_name())}}),
                                   content);
    description->setWordWrap(true);
    column->addWidget(description);
    auto *stages = new QWidget(content);
    stages->setObjectName(MCPDebugKeys::llmSystemTtsDownloadStages());
    auto *stageColumn = new QVBoxLayout(stages);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    stageColumn->setSpacing(6);
    struct StageRow
    {
        QWidget *row;
        QLabel *icon;
        ProgressRing *ring;
    };
    // The update function is copied into the watcher and the download task; the shared vector lets
    // all the copies work on the same rows.
    auto rows = std::make_shared<std::vector<StageRow>>();
    for (int i = 0; i < 4; ++i) {
        auto *row = new QWidget(stages);
        row->setObjectName(QStringLiteral("llm_system_tts_download_stage_%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *icon = new QLabel(row);
        icon->setFixedSize(20, 20);
        // Icon and ring stand side by side in the layout, but update() shows exactly one of them.
        auto *ring = new ProgressRing(QColor(), 18, 2, row);
        line->addWidget(icon);
        line->addWidget(ring);
        line->addWidget(new QLabel(uiText(container, kStageKeys[i]), row), 1);
        stageColumn->addWidget(row);
        rows->push_back({row, icon, ring});
    }
    column->addWidget(stages);
    auto *bar = new QProgressBar(content);
    bar->setObjectName(MCPDebugKeys::llmSystemTtsDownloadBar());
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    column->addWidget(bar);
    auto *bytes = new QLabel(content);
    bytes->setObjectName(MCPDebugKeys::llmSystemTtsDownloadBytes());
    bytes->setAlignment(Qt::AlignRight);
    column->addWidget(bytes);
    auto *failed = new QLabel(uiText(container, "llm.system_tts.download_failed"), content);
    failed->setObjectName(MCPDebugKeys::llmSystemTtsDownloadFailed());
    failed->setWordWrap(true);
    column->addWidget(failed);
    dialog->setContent(content);
    QPushButton *close = toolbar_dialogs::dialogButton(dialog, uiText(container, "llm.system_tts.download_close"), true,
                                                       MCPDebugKeys::llmSystemTtsDownloadClose());
    dialog->addAction(close);

    // Set once the download call has ended, whatever its outcome.
    auto callEnded = std::make_shared<bool>(false);
    // Two ways to become closable: the progress has reached an end, or the call has returned and
    // no download is running. The second covers a call that fails without leaving a finished
    // progress, which would otherwise lock the dialog for good.
    const auto closable = [&container, callEnded] {
        const auto &progress = container.notifier(systemTTSProvider).downloadProgress();
        return toolbar_screens::downloadFinished(progress)
               || (*callEnded && !container.notifier(systemTTSProvider).modelDownloading());
    };
    dialog->installEventFilter(new DismissGuard(dialog, closable));
    // Redraws everything from the notifier's progress. The captured widgets go away with the
    // dialog, so a caller that may outlive it has to check first.
    const auto update = [&container, rows, bar, bytes, failed, close, closable, content] {
        const ThemeData &theme = ThemeContextX::of(content);
        const auto &progress = container.notifier(systemTTSProvider).downloadProgress();
        for (int i = 0; i < 4; ++i) {
            const StageRow &row = (*rows)[size_t(i)];
            const toolbar_screens::StageMark mark = toolbar_screens::downloadStageMark(i, progress);
            row.row->setProperty("mark", int(mark));
            row.ring->setVisible(mark == toolbar_screens::StageMark::running);
            row.ring->setColor(theme.colorScheme.primary);
            row.icon->setVisible(mark != toolbar_screens::StageMark::running);
            const QString name = mark == toolbar_screens::StageMark::failed ? QStringLiteral("error_outline")
                                 : mark == toolbar_screens::StageMark::done ? QStringLiteral("check_circle")
                                                                            : QString::fromLatin1(kStageIcons[i]);
            const QColor colour = mark == toolbar_screens::StageMark::failed ? theme.colorScheme.error
                                  : mark == toolbar_screens::StageMark::done ? theme.colorScheme.primary
                                                                             : theme.colorScheme.onSurfaceVariant;
            row.icon->setPixmap(AppIcons::pixmap(name, colour, 20, row.icon->devicePixelRatioF()));
        }
        const std::optional<double> fraction = toolbar_screens::downloadFraction(progress);
        // Without a known fraction the bar and the byte count are hidden, not shown as zero.
        bar->setVisible(fraction.has_value());
        bytes->setVisible(fraction.has_value());
        if (fraction) {
            // Adding 0.5 rounds to the nearest step: 0.3337 gives 334 of 1000. The percentage
            // below is cut off instead, so 0.999 reads 99 and 100 appears only when the fraction
            // is full.
            bar->setValue(int(*fraction * 1000.0 + 0.5));
            bytes->setText(
                uiText(container, "llm.system_tts.download_bytes", "",
                       {{QStringLiteral("downloaded"), toolbar_screens::formatMiB(progress->downloaded_bytes())},
                        {QStringLiteral("total"), toolbar_screens::formatMiB(progress->total_bytes())},
                        {QStringLiteral("percent"), QString::number(int(*fraction * 100.0))}}));
        }
        failed->setVisible(progress && progress->stage() == speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED);
        failed->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.error.name()));
        // The button follows the same condition as the guard, so it is visible just when closing
        // is allowed.
        close->setVisible(closable());
    };
    update();
    // The watcher is a local of the coroutine and so stays alive until the wait at the end is
    // over.
    ProviderWatcher watcher(container, content);
    watcher.watch(systemTTSProvider, [update](const AsyncValue<speechpb::SystemTTSState> &) { update(); });
    // The progress lives in the notifier, not in the dialog; left there, it would be the first
    // thing the next dialog draws.
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog, &container] {
        container.notifier(systemTTSProvider).clearModelDownloadProgress();
        dialog->accept();
    });
    // The download starts once the dialog is up; its failure shows through the progress.
    const QString modelId = fromWire(model.model_id());
    QPointer<QWidget> guard(content);
    QTimer::singleShot(0, dialog, [&container, modelId, callEnded, update, guard] {
        // Everything is passed as a parameter because parameters are copied into the coroutine's
        // frame, whereas captures would die with the temporary lambda at the first suspension.
        fireAndForget([](ProviderContainer *c, QString id, std::shared_ptr<bool> ended, std::function<void()> refresh,
                         QPointer<QWidget> alive) -> QCoro::Task<> {
            // Turns a failure into a value, so the ended flag below is set on success and failure
            // alike.
            auto call = awaitOutcome(c->notifier(systemTTSProvider).downloadModel(id), {});
            const Outcome<void> downloaded = co_await call;
            if (!downloaded)
                Log::w(QStringLiteral("[TTS] 朗读模型下载失败"), LogError(downloaded.error()));
            *ended = true;
            // The flag changes no provider, so the redraw that reveals the close button has to be
            // asked for here.
            if (alive)
                refresh();
        }(&container, modelId, callEnded, update, guard));
    });
    // Returns at once, unlike exec(); the wait that follows is what keeps this coroutine, and with
    // it the watcher, in place.
    dialog->open();
    auto waiting = awaitDialogFinished(dialog.data());
    co_await std::move(waiting);
}
