/*
 * Builds and runs the dialog that stores directory watches for one knowledge base. Choosing a
 * directory triggers a detection, the detection suggests a mode, and saving stores the watch and
 * reloads the list. Each operation is a coroutine that changes the member state and then calls
 * setBusy() or showFailure(), which lead to refresh(), where the widgets are brought in line with
 * that state. Since the dialog can close or vanish while a call is pending, the coroutines check a
 * QPointer and alive() after waiting, before they touch members again.
 */
#include "features/knowledge_base/ui/directory_sync/directory_sync_dialog.h"

#include "core/async/async_result.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/controls/icon_tool_button.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/ui/directory_sync/directory_sync_labels.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace {

constexpr int kContentWidth = 620;

} // namespace

// The tile is a snapshot: status, tooltips and the busy flag are applied once here and have no
// setters. A change is shown by building a new tile, which rebuildTiles() does.
DirectoryWatchTile::DirectoryWatchTile(const KBDirectoryWatchOperations::Watch &watch, const QString &status, bool busy,
                                       const QString &reconcileTip, const QString &deleteTip, QWidget *parent)
    : QWidget(parent)
{
    const QString id = QString::fromStdString(watch.id());
    // The watch id makes the names of the tile and its two buttons distinct per watch; the path
    // and status labels carry the same name in every tile, so look them up inside their tile.
    setObjectName(QStringLiteral("kb-directory-watch-") + id);
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto *mark = new QLabel(this);
    // The colour and the pixel ratio are fixed into the pixmap here, so a theme change needs a
    // fresh tile.
    mark->setPixmap(AppIcons::pixmap(QStringLiteral("sync"), theme.colorScheme.primary, 22, devicePixelRatioF()));
    row->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QString::fromStdString(watch.directory_path()), this);
    title->setObjectName(MCPDebugKeys::kbDirectoryWatchPath());
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *subtitle = new QLabel(status, this);
    subtitle->setObjectName(MCPDebugKeys::kbDirectoryWatchStatus());
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    texts->addWidget(subtitle);
    // The stretch of 1 gives the texts all spare width, which keeps the buttons at the right edge.
    row->addLayout(texts, 1);
    auto *reconcile =
        iconToolButton(this, QStringLiteral("kb-directory-sync-reconcile-") + id, QStringLiteral("sync"), reconcileTip);
    reconcile->setEnabled(!busy);
    connect(reconcile, &QToolButton::clicked, this, &DirectoryWatchTile::reconcileRequested);
    row->addWidget(reconcile);
    auto *remove = iconToolButton(this, QStringLiteral("kb-directory-sync-delete-") + id,
                                  QStringLiteral("delete_outline"), deleteTip);
    remove->setEnabled(!busy);
    connect(remove, &QToolButton::clicked, this, &DirectoryWatchTile::deleteRequested);
    row->addWidget(remove);
}

DirectoryWatchTile::~DirectoryWatchTile() = default;

// Creates the frame first because the content is its child and puts its buttons there. The
// returned pointer belongs to the frame and dangles once the dialog is gone, so callers should not
// keep it as a plain pointer.
DirectorySyncDialog *DirectorySyncDialog::open(QWidget *parent, ProviderContainer &container,
                                               const QString &knowledgeBaseId)
{
    auto *frame = new ResponsiveDialog(parent, false);
    frame->setObjectName(MCPDebugKeys::kbDirectorySyncDialog());
    auto *dialog = new DirectorySyncDialog(container, knowledgeBaseId, frame);
    frame->setContent(dialog);
    dialog->setFixedWidth(kContentWidth);
    // The constructor has already made both buttons through buildActions(); they are added here in
    // display order.
    frame->addAction(dialog->m_close);
    frame->addAction(dialog->m_save);
    frame->open();
    // Nobody awaits this load; its result shows up through refresh() and the changed() signal.
    fireAndForget(dialog->load());
    return dialog;
}

DirectorySyncDialog::DirectorySyncDialog(ProviderContainer &container, QString knowledgeBaseId, ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_knowledgeBaseId(std::move(knowledgeBaseId))
    , m_frame(frame)
    , m_service(container.read(kbDirectoryWatchServiceProvider))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::kbDirectorySyncContent());
    frame->setTitle(text(QStringLiteral("kb.directory_sync.title"), QStringLiteral("持续同步目录")));
    // The widget can exist for a while after its frame has closed. This flag is what alive()
    // reads, so a reply that arrives in between is dropped.
    connect(frame, &QDialog::finished, this, [this] { m_closed = true; });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(300);
    outer->addWidget(scroll);
    // Created without a parent because setWidget() hands ownership to the scroll area.
    auto *body = new QWidget;
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);

    m_description = new QLabel(body);
    m_description->setWordWrap(true);
    column->addWidget(m_description);

    buildPathRow(column, body);
    buildDetection(column, body);
    buildStatusAndWatches(column, body);
    buildActions(frame);
    // A language change only needs refresh(), as the visible texts are set there and not in the
    // build methods.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { refresh(); });
    // The first load is started by open(); the dialog is busy until it ends.
    m_busy = true;
    // The build methods leave most labels empty, so this first pass supplies their texts,
    // visibility and enabled state.
    refresh();
}

void DirectorySyncDialog::buildPathRow(QVBoxLayout *column, QWidget *body)
{
    m_pathLabel = new QLabel(body);
    column->addWidget(m_pathLabel);
    auto *pathRow = new QHBoxLayout;
    m_path = new QLineEdit(body);
    m_path->setObjectName(MCPDebugKeys::kbDirectorySyncPath());
    // Read-only, so the text changes only in chooseDirectory() and save(). That keeps the shown
    // path and m_detection in step; typed edits would leave a detection made for another
    // directory.
    m_path->setReadOnly(true);
    m_pathLabel->setBuddy(m_path);
    pathRow->addWidget(m_path, 1);
    m_choose = iconToolButton(body, QStringLiteral("kb-directory-sync-choose"), QStringLiteral("folder_open"), {});
    connect(m_choose, &QToolButton::clicked, this, [this] { fireAndForget(chooseDirectory()); });
    pathRow->addWidget(m_choose);
    column->addLayout(pathRow);
}

void DirectorySyncDialog::buildDetection(QVBoxLayout *column, QWidget *body)
{
    // One container for everything that depends on a detection, so refresh() can show or hide it
    // in a single call.
    m_detectionBox = new QWidget(body);
    auto *detection = new QVBoxLayout(m_detectionBox);
    detection->setContentsMargins(0, 0, 0, 0);
    detection->setSpacing(8);
    auto *summaryRow = new QHBoxLayout;
    m_summary = new QLabel(m_detectionBox);
    m_summary->setObjectName(MCPDebugKeys::kbDirectorySyncSummary());
    m_summary->setWordWrap(true);
    summaryRow->addWidget(m_summary, 1);
    m_help = iconToolButton(m_detectionBox, MCPDebugKeys::kbDirectoryNetworkHelp(), QStringLiteral("help_outline"), {});
    connect(m_help, &QToolButton::clicked, this, &DirectorySyncDialog::showNetworkHelp);
    summaryRow->addWidget(m_help);
    detection->addLayout(summaryRow);
    m_modeLabel = new QLabel(m_detectionBox);
    detection->addWidget(m_modeLabel);
    m_modeBox = new QComboBox(m_detectionBox);
    m_modeBox->setObjectName(MCPDebugKeys::kbDirectorySyncMode());
    m_modeLabel->setBuddy(m_modeBox);
    // The activated signal fires for user choices only. refresh() clears and refills the box, and
    // currentIndexChanged would then overwrite m_mode with whatever passes through.
    connect(m_modeBox, &QComboBox::activated, this, [this](int index) {
        // The item data holds the mode as an int, stored by refresh(). The index alone would not
        // do, since the list of modes depends on the detection.
        m_mode = static_cast<Mode>(m_modeBox->itemData(index).toInt());
        Q_EMIT changed();
    });
    detection->addWidget(m_modeBox);
    m_deleteMissingBox = new QCheckBox(m_detectionBox);
    m_deleteMissingBox->setObjectName(MCPDebugKeys::kbDirectorySyncDeleteMissing());
    // This also fires when refresh() calls setChecked(), but the value then comes from
    // m_deleteMissing itself, so nothing changes.
    connect(m_deleteMissingBox, &QCheckBox::toggled, this, [this](bool on) { m_deleteMissing = on; });
    detection->addWidget(m_deleteMissingBox);
    column->addWidget(m_detectionBox);
}

void DirectorySyncDialog::buildStatusAndWatches(QVBoxLayout *column, QWidget *body)
{
    m_errorLabel = new QLabel(body);
    m_errorLabel->setObjectName(MCPDebugKeys::kbDirectorySyncError());
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_errorLabel);
    m_progress = new QProgressBar(body);
    m_progress->setObjectName(MCPDebugKeys::kbDirectorySyncProgress());
    // A range of 0 to 0 makes Qt draw a moving bar without a percentage, because the calls report
    // no progress.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(4);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);
    m_activeHeading = new QLabel(body);
    column->addWidget(m_activeHeading);
    // The tiles get a layout of their own so that rebuildTiles() can empty it without touching the
    // rest of the column.
    m_tiles = new QVBoxLayout;
    m_tiles->setSpacing(4);
    column->addLayout(m_tiles);
    column->addStretch();
}

void DirectorySyncDialog::buildActions(ResponsiveDialog *frame)
{
    m_close = new QPushButton(frame);
    m_close->setObjectName(MCPDebugKeys::kbDirectorySyncClose());
    m_close->setProperty("variant", QStringLiteral("text"));
    // Closing goes through the frame's reject(), whose finished signal sets m_closed.
    connect(m_close, &QPushButton::clicked, frame, &QDialog::reject);
    m_save = new QPushButton(frame);
    m_save->setObjectName(MCPDebugKeys::kbDirectorySyncSave());
    m_save->setProperty("variant", QStringLiteral("filled"));
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
}

DirectorySyncDialog::~DirectorySyncDialog() = default;

QString DirectorySyncDialog::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

// Repaints even if the flag keeps its value. Callers therefore set the other fields first and call
// this last, so that one refresh shows them together.
void DirectorySyncDialog::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Ends the busy state as well, so a caller only has to return afterwards.
void DirectorySyncDialog::showFailure(const std::exception_ptr &error)
{
    m_error = publicErrorMessage(error);
    setBusy(false);
}

// Replaces m_watches with the stored list. On failure the old list stays visible below the error.
// It does not clear m_error itself; save() and callThenReload() do so before they start.
QCoro::Task<> DirectorySyncDialog::load()
{
    QPointer<DirectorySyncDialog> self(this);
    // Only the newest load may finish. If load 1 is pending when load 2 starts, m_loadGeneration
    // is 2, so the reply to load 1 is dropped and the busy state is left for load 2 to end.
    const int generation = ++m_loadGeneration;
    setBusy(true);
    auto listing = awaitOutcome(m_service->list(m_knowledgeBaseId), {});
    const Outcome<QList<Watch>> watches = co_await listing;
    // The order matters: self must be tested first, because alive() and m_loadGeneration read
    // members of an object that may be gone.
    if (!self || !alive() || generation != m_loadGeneration)
        co_return;
    if (!watches) {
        showFailure(watches.error());
        co_return;
    }
    m_watches = *watches;
    setBusy(false);
}

QCoro::Task<> DirectorySyncDialog::chooseDirectory()
{
    QPointer<DirectorySyncDialog> self(this);
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return;
    FolderPickRequest request;
    const std::optional<QString> chosen = co_await picker->pickFolder(request);
    // A cancelled or empty pick leaves the path, the detection and the error as they were.
    if (!self || !alive() || !chosen || chosen->isEmpty())
        co_return;
    // Counted after the pick, not before it, so cancelling the picker does not invalidate a
    // detection that is still running.
    const int generation = ++m_chooseGeneration;
    m_path->setText(*chosen);
    // The previous detection belongs to another directory: Save waits for this one.
    m_detection.reset();
    m_error.clear();
    setBusy(true);
    auto detecting = awaitOutcome(m_service->detect(*chosen), {});
    const Outcome<Detection> detection = co_await detecting;
    if (!self || !alive() || generation != m_chooseGeneration)
        co_return;
    // The path stays in the field after a failure, but without a detection Save remains off until
    // a directory is chosen again.
    if (!detection) {
        showFailure(detection.error());
        co_return;
    }
    m_detection = *detection;
    // Set before setBusy(), whose refresh selects m_mode in the box.
    m_mode = directory_sync::initialMode(*detection);
    setBusy(false);
}

QCoro::Task<> DirectorySyncDialog::save()
{
    QPointer<DirectorySyncDialog> self(this);
    const QString path = m_path->text().trimmed();
    // Repeats the conditions that enable the Save button, since this method is public and can be
    // called without it.
    if (path.isEmpty() || !m_detection || m_busy)
        co_return;
    m_error.clear();
    setBusy(true);
    auto putting = awaitOutcome(m_service->put(m_deleteMissing, m_knowledgeBaseId, m_mode, path), {});
    const Outcome<Watch> stored = co_await putting;
    if (!self || !alive())
        co_return;
    // Path, detection and mode are kept on failure, so the user can simply save again.
    if (!stored) {
        showFailure(stored.error());
        co_return;
    }
    m_path->clear();
    m_detection.reset();
    // Makes a late detection stale: one started as number 3 finds 4 here and is dropped, so it
    // cannot fill the emptied form. The dialog stays busy until the reload below ends.
    ++m_chooseGeneration;
    // The reload shows its own failure.
    auto reload = load();
    co_await reload;
}

// Takes the watch by value: the tile and the lambda that started the call may be replaced by
// rebuildTiles() while this coroutine is suspended.
QCoro::Task<> DirectorySyncDialog::deleteWatch(Watch watch)
{
    QPointer<DirectorySyncDialog> self(this);
    // Bridges the callback of the confirm dialog to co_await: the lambda resolves its copy, and
    // the coroutine resumes with the answer.
    AsyncResult<std::optional<bool>> answer;
    AppDialog::confirm(
        this, text(QStringLiteral("kb.directory_sync.delete.title"), QStringLiteral("停止监控此目录？")),
        text(QStringLiteral("kb.directory_sync.delete.description"),
             QStringLiteral("将停止感知后续文件变化并删除此监控配置。已经导入知识库的内容不会被删除。")),
        text(QStringLiteral("kb.directory_sync.delete.confirm"), QStringLiteral("停止并删除")),
        [answer](std::optional<bool> value) mutable { answer.resolve(value); },
        text(QStringLiteral("common.cancel"), QStringLiteral("取消")), MCPDebugKeys::kbDirectorySyncDeleteConfirm(), {},
        true);
    const std::optional<bool> confirmed = co_await answer;
    // The answer has three states, and only an explicit true goes on; both false and an empty
    // optional compare unequal to true and stop here.
    if (confirmed != true || !self || !alive())
        co_return;
    const std::function<QCoro::Task<>()> call = [this, watch] { return m_service->deleteWatch(watch); };
    auto running = callThenReload(call);
    co_await std::move(running);
}

// Shared by delete and reconcile. A failed call shows its error and skips the reload, because
// load() would otherwise run on and hide the busy state behind a second request.
QCoro::Task<> DirectorySyncDialog::callThenReload(std::function<QCoro::Task<>()> call)
{
    QPointer<DirectorySyncDialog> self(this);
    m_error.clear();
    setBusy(true);
    auto calling = awaitOutcome(call(), {});
    const Outcome<void> called = co_await calling;
    if (!self || !alive())
        co_return;
    if (!called) {
        showFailure(called.error());
        co_return;
    }
    // The reload shows its own failure.
    auto reload = load();
    co_await reload;
}

QCoro::Task<> DirectorySyncDialog::reconcileWatch(Watch watch)
{
    // Guarded and reported like the other operations, so a failure is seen.
    if (m_busy)
        co_return;
    // Captures a copy of the watch, so the call does not depend on m_watches, which the reload
    // replaces.
    const std::function<QCoro::Task<>()> call = [this, watch] { return m_service->reconcile(watch); };
    auto running = callThenReload(call);
    co_await std::move(running);
}

// The texts are looked up once when the help opens; refresh() does not reach this dialog.
void DirectorySyncDialog::showNetworkHelp()
{
    auto *help = new ResponsiveDialog(this, true);
    help->setObjectName(MCPDebugKeys::kbDirectoryNetworkHelpDialog());
    help->setTitle(text(QStringLiteral("kb.directory_sync.network_help_title"), QStringLiteral("网络或云端目录说明")));
    auto *message = new QLabel(
        text(
            QStringLiteral("kb.directory_sync.network_help"),
            QStringLiteral(
                "网络磁盘、NAS、网络挂载或部分云盘目录可能无法稳定提供文件变更通知。若选择仅本地事件，"
                "其他设备产生的修改可能不会立即被发现。建议优先选择云服务事件或混合模式，并在目录重新连接后执行一次校验。")),
        help);
    message->setWordWrap(true);
    help->setContent(message);
    help->open();
}

// Brings the widgets in line with the members and may be called at any time after construction of
// the parts. It changes no state of its own, so repeated calls give the same result.
void DirectorySyncDialog::refresh()
{
    using namespace directory_sync;
    m_frame->setTitle(text(QStringLiteral("kb.directory_sync.title"), QStringLiteral("持续同步目录")));
    m_description->setText(text(QStringLiteral("kb.directory_sync.description"),
                                QStringLiteral("系统通过文件变更通知更新知识库，不会定时扫描目录。")));
    m_pathLabel->setText(text(QStringLiteral("kb.directory_sync.path"), QStringLiteral("目录")));
    m_choose->setEnabled(!m_busy);
    m_detectionBox->setVisible(m_detection.has_value());
    if (m_detection) {
        // Joins storage kind, confidence and recommendation into one line of the form "kind ·
        // confidence · 建议 mode".
        m_summary->setText(storageLabel(&m_container, m_detection->location_kind()) + QStringLiteral(" · ")
                           + confidenceLabel(&m_container, m_detection->confidence()) + QStringLiteral(" · ")
                           + text(QStringLiteral("kb.directory_sync.recommended"), QStringLiteral("建议"))
                           + QLatin1Char(' ') + modeLabel(&m_container, m_detection->recommended_mode()));
        const QString helpTitle =
            text(QStringLiteral("kb.directory_sync.network_help_title"), QStringLiteral("网络或云端目录说明"));
        m_help->setToolTip(helpTitle);
        m_help->setAccessibleName(helpTitle);
        m_help->setVisible(showsNetworkHelp(m_detection));
        m_modeLabel->setText(text(QStringLiteral("kb.directory_sync.mode"), QStringLiteral("同步方式")));
        // Refilled each time because both the labels, which are translated, and the selectable
        // modes can change.
        m_modeBox->clear();
        for (Mode mode : selectableModes(*m_detection))
            m_modeBox->addItem(modeLabel(&m_container, mode), int(mode));
        // Restores the selection by value. If m_mode is not among the items, findData() gives -1
        // and the box shows no selection, while m_mode keeps its value.
        m_modeBox->setCurrentIndex(m_modeBox->findData(int(m_mode)));
    }
    m_modeBox->setEnabled(!m_busy);
    m_deleteMissingBox->setText(
        text(QStringLiteral("kb.directory_sync.delete_missing"), QStringLiteral("源文件删除后，从知识库移除对应内容")));
    m_deleteMissingBox->setChecked(m_deleteMissing);
    m_deleteMissingBox->setEnabled(!m_busy);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // The colour is read from the theme on each pass, so changeEvent() only has to call refresh().
    m_errorLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(ThemeContextX::of(this).colorScheme.error)));
    m_progress->setVisible(m_busy);
    m_activeHeading->setText(text(QStringLiteral("kb.directory_sync.active"), QStringLiteral("已监控目录")));
    m_activeHeading->setVisible(!m_watches.isEmpty());
    m_close->setText(text(QStringLiteral("common.close"), QStringLiteral("关闭")));
    m_save->setText(text(QStringLiteral("common.save"), QStringLiteral("保存")));
    // While a detection runs, the path is already filled in, but m_busy is true and m_detection is
    // empty, so Save is off; it turns on when the result is stored.
    m_save->setEnabled(!m_busy && m_detection && !m_path->text().trimmed().isEmpty());
    rebuildTiles();
    // Sent last, so a listener finds the widgets and the tiles already up to date.
    Q_EMIT changed();
}

// Drops all tiles and builds new ones, since a tile cannot change its status or busy state. A
// click on a tile can lead here while its signal is still being delivered, through
// callThenReload() and setBusy(), so the clicked tile must not be destroyed on the spot.
void DirectorySyncDialog::rebuildTiles()
{
    clearLayout(m_tiles);
    const QString reconcileTip = text(QStringLiteral("kb.directory_sync.reconcile"), QStringLiteral("立即校验"));
    const QString deleteTip = text(QStringLiteral("kb.directory_sync.delete.action"), QStringLiteral("停止监控"));
    // as_const keeps the loop from detaching, and so copying, the shared QList.
    for (const Watch &watch : std::as_const(m_watches)) {
        auto *tile = new DirectoryWatchTile(watch, directory_sync::watchStatus(&m_container, watch), m_busy,
                                            reconcileTip, deleteTip, this);
        // The lambda copies the watch, because the loop reference ends with the loop and m_watches
        // is replaced by the next load.
        connect(tile, &DirectoryWatchTile::reconcileRequested, this,
                [this, watch] { fireAndForget(reconcileWatch(watch)); });
        connect(tile, &DirectoryWatchTile::deleteRequested, this, [this, watch] { fireAndForget(deleteWatch(watch)); });
        m_tiles->addWidget(tile);
    }
}

// A theme change needs the full refresh, as the error colour and the tiles' icons and subtitle
// colours are set explicitly from the theme.
void DirectorySyncDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        refresh();
}
