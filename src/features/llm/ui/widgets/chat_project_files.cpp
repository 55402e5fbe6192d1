/*
 * Turns the files named in a chat's messages into a toggle button, a panel of tiles and the
 * actions that open, reveal or copy them. Button and panel both derive their content from the
 * message list through sessionFiles; the button also flips the provider flag for the panel's
 * visibility. A tap or a menu entry starts a coroutine that first resolves the artifact's path,
 * then hands it to the preview page, the file service or the clipboard. These coroutines hold the
 * container by reference, so it must outlive them, and the panel by a guarded pointer that they
 * test after waiting.
 */
#include "features/llm/ui/widgets/chat_project_files.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "features/llm/ui/pages/document_artifact_preview_page.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>

namespace {

// Yields an empty list when the message list carries an error or has no value yet, so callers need
// no loading or error case of their own. The error test comes first, so messages kept beside an
// error are not used.
QList<ArtifactInfo> sessionFiles(ProviderContainer &container)
{
    const AsyncValue<QList<ChatMessage>> list = container.read(messageListProvider);
    const QList<ChatMessage> *messages = list.hasError() ? nullptr : list.valueOrNull();
    return messages ? chat_screens::collectSessionFiles(*messages) : QList<ArtifactInfo>{};
}

// Both texts are read as UTF-8 because the fallbacks are Chinese; Latin-1 would garble them.
QString localText(ProviderContainer &container, const char *key, const char *fallback)
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// Copies the service out of the provider, or builds a default one when none is there, so the tile
// texts can be formed in either case.
I18nService projectFilesI18n(ProviderContainer &container)
{
    const std::optional<I18nService> service = container.read(effectiveI18nProvider);
    return service ? *service : I18nService();
}

// The error text fills the {error} placeholder as it is, so it must already be fit for display;
// the callers pass the text made through publicFailure.
void reportActionFailure(ProviderContainer &container, const QString &error)
{
    container.notifier(appFeedbackProvider)
        .error(i18n::tr(&container, QStringLiteral("llm.session_files.action_failed"),
                        QStringLiteral("文件操作失败：{error}"), {{QStringLiteral("error"), error}}));
}

// Resolves the file and shows it: in the preview, the system's program or the file manager.
QCoro::Task<> resolveAndOpenSessionFile(QPointer<QWidget> from, ProviderContainer &container, ArtifactInfo file)
{
    // The second argument asks for the file itself; resolveAndRunFileAction passes true to get its
    // folder. An exception from here travels out of the coroutine to openSessionFile, which
    // reports it.
    auto resolve = container.read(llmRunServiceProvider)->resolveRunArtifactAccess(file.id, false);
    const QString path = co_await resolve;
    // The widget may have been deleted during the wait, and the preview page needs it as the place
    // to navigate from.
    if (!from)
        co_return;
    // The kind tests below work on the copy that carries the resolved path, and the preview page
    // receives that copy too.
    const ArtifactInfo resolved = file.withResolvedPath(path);
    const QString target = resolved.openPath();
    FileUtilsService *files = container.read(fileUtilsServiceProvider);
    if (chat_screens::canPreviewArtifact(resolved)) {
        Navigator::pushFrom(from, new DocumentArtifactPreviewPage(container, resolved));
    } else if (chat_screens::systemMayOpenArtifact(resolved)) {
        auto open = files->openFile(target);
        if (!co_await open) {
            auto launch = files->openUrl(QUrl::fromLocalFile(target).toString(), UrlOrigin::application);
            co_await launch;
        }
    } else {
        // Scripts, programs and launchers are never run from here: the file manager shows them.
        auto reveal = files->revealInExplorer(target);
        co_await reveal;
    }
}

// Resolves the file or its folder and does the action with the path.
QCoro::Task<> resolveAndRunFileAction(QPointer<QWidget> from, ProviderContainer &container, ArtifactInfo file,
                                      SessionFileAction action)
{
    // openFolder alone works on the folder; reveal and copyPath need the path of the file itself.
    const bool folder = action == SessionFileAction::openFolder;
    auto resolve = container.read(llmRunServiceProvider)->resolveRunArtifactAccess(file.id, folder);
    const QString path = co_await resolve;
    if (!from)
        co_return;
    FileUtilsService *files = container.read(fileUtilsServiceProvider);
    if (action == SessionFileAction::openFolder) {
        auto open = files->openDirectory(path);
        co_await open;
    } else if (action == SessionFileAction::reveal) {
        auto reveal = files->revealInExplorer(path);
        co_await reveal;
    } else if (Clipboard *clipboard = Platform::instance().clipboard.get()) {
        // Reached for copyPath, since runSessionFileAction diverts open before this coroutine
        // starts. Without a platform clipboard the action does nothing.
        clipboard->setText(path);
    }
}

} // namespace

QCoro::Task<> openSessionFile(QPointer<QWidget> from, ProviderContainer &container, ArtifactInfo file)
{
    // A file without an id cannot be resolved, so the call ends before a task is started.
    if (file.id.isEmpty())
        co_return;
    // awaitOutcome holds a thrown error as a value, so the failure becomes a notice here and does
    // not travel on to the caller.
    auto opening = awaitOutcome(resolveAndOpenSessionFile(from, container, std::move(file)), publicFailure);
    const Outcome<void> opened = co_await opening;
    if (!opened && from)
        reportActionFailure(container, opened.failure());
}

QCoro::Task<> runSessionFileAction(QPointer<QWidget> from, ProviderContainer &container, ArtifactInfo file,
                                   SessionFileAction action)
{
    if (file.id.isEmpty())
        co_return;
    // Opening has its own path because the way to open depends on the file's kind. openSessionFile
    // reports its own failures, hence the return before the second report below.
    if (action == SessionFileAction::open) {
        auto open = openSessionFile(from, container, std::move(file));
        co_await open;
        co_return;
    }
    auto running = awaitOutcome(resolveAndRunFileAction(from, container, std::move(file), action), publicFailure);
    const Outcome<void> ran = co_await running;
    if (!ran && from)
        reportActionFailure(container, ran.failure());
}

namespace {

// Actions report to anchor (the panel), which outlives a rebuilt list.
QToolButton *fileActionsButton(ProviderContainer &container, const ArtifactInfo &file, QWidget *anchor, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *button = new QToolButton(parent);
    button->setObjectName(MCPDebugKeys::llmSessionFileActions());
    button->setAutoRaise(true);
    // The menu opens on the press itself, so the button needs no clicked handler.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(localText(container, "llm.session_files.actions", "文件操作"));
    button->setAccessibleName(button->toolTip());
    button->setIcon(AppIcons::icon(QStringLiteral("more_vert"), theme.colorScheme.onSurfaceVariant, 20));
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *menu = new QMenu(button);
    // Without an id the entries stay listed but greyed out, matching the id check in
    // runSessionFileAction.
    const bool usable = !file.id.isEmpty();
    const QList<std::pair<QString, SessionFileAction>> entries = {
        {chat_screens::canPreviewArtifact(file) ? localText(container, "llm.session_files.preview", "预览")
                                                : localText(container, "llm.session_files.open", "打开"),
         SessionFileAction::open},
        {localText(container, "document.preview.open_directory", "打开目录"), SessionFileAction::openFolder},
        {localText(container, "llm.session_files.reveal_file", "定位文件"), SessionFileAction::reveal},
        {localText(container, "document.preview.copy_path", "复制路径"), SessionFileAction::copyPath},
    };
    for (const auto &[label, action] : entries) {
        QAction *entry = menu->addAction(label);
        entry->setEnabled(usable);
        // The lambda copies the file and a guarded pointer to the anchor. A rebuild deletes this
        // button and its menu while an action may still be waiting; the coroutine has its own
        // copies and can still report through the panel.
        QPointer<QWidget> from(anchor);
        QObject::connect(entry, &QAction::triggered, button, [from, &container, file, action] {
            fireAndForget(runSessionFileAction(from, container, file, action));
        });
    }
    button->setMenu(menu);
    return button;
}

// Builds one tile: the icon, a column of title, path and meta text, then the actions button. Taps
// and menu actions are tied to anchor, while the widgets belong to parent and go with it at the
// next rebuild.
QWidget *fileTile(ProviderContainer &container, const ArtifactInfo &file, bool compact, QWidget *anchor,
                  QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    const I18nService i18n = projectFilesI18n(container);
    // Stays empty for a file without an id, so the card gets no tap action and the cursor remains
    // an arrow.
    std::function<void()> onTap;
    QPointer<QWidget> holder(anchor);
    if (!file.id.isEmpty())
        onTap = [holder, &container, file] { fireAndForget(openSessionFile(holder, container, file)); };
    auto *tile = new TappableCard(std::move(onTap), parent);
    tile->setObjectName(MCPDebugKeys::llmSessionFileTile());
    tile->setCursor(file.id.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The id selector keeps the border off the child labels. The id is written out here, so it
    // must match the object name set above.
    tile->setStyleSheet(QStringLiteral("#llm_session_file_tile { border: 1px solid %1; border-radius: 8px; }")
                            .arg(theme.colorScheme.outlineVariant.name()));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    const chat_screens::SessionFileIcon icon = chat_screens::sessionFileIcon(file);
    const QColor colour = QColor::fromRgb(icon.rgb);
    auto *iconLabel = new QLabel(tile);
    iconLabel->setFixedSize(36, 36);
    iconLabel->setAlignment(Qt::AlignCenter);
    // Fill and border are the kind's colour at 12 and 35 percent opacity. HexArgb is needed below
    // because the plain colour name drops the alpha.
    QColor fill = colour;
    fill.setAlphaF(0.12);
    QColor border = colour;
    border.setAlphaF(0.35);
    iconLabel->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px;")
                                 .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    // Indexed by the integer value of icon.kind, so the ten names must follow the enum's order. A
    // kind added there needs its symbol at the same position, or the lookup takes a wrong entry or
    // reads past the end.
    static const char *const kSymbols[] = {"picture_as_pdf", "description",      "table_chart", "slideshow",
                                           "article",        "account_tree",     "image",       "folder_zip",
                                           "data_object",    "insert_drive_file"};
    iconLabel->setPixmap(
        AppIcons::pixmap(QString::fromLatin1(kSymbols[int(icon.kind)]), colour, 20, tile->devicePixelRatioF()));
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *title = new QLabel(chat_screens::sessionFileTitle(i18n, file), tile);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // A label that does not wrap asks for its full text width; this explicit minimum lets a long
    // title be cut off instead of widening the tile.
    title->setMinimumWidth(40);
    column->addWidget(title);
    const QString path = chat_screens::sessionFileDisplayPath(file);
    if (!path.isEmpty()) {
        auto *pathLabel = new QLabel(path, tile);
        pathLabel->setWordWrap(true);
        // Caps a wrapped path at two lines in the strip and four in the column: with a line
        // spacing of 16 pixels, 32 or 64. Longer paths are clipped.
        pathLabel->setMaximumHeight(pathLabel->fontMetrics().lineSpacing() * (compact ? 2 : 4));
        pathLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.onSurfaceVariant.name()));
        column->addWidget(pathLabel);
    }
    auto *meta = new QLabel(chat_screens::sessionFileMetaText(i18n, file), tile);
    meta->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.onSurfaceVariant.name()));
    column->addWidget(meta);
    row->addLayout(column, 1);
    row->addWidget(fileActionsButton(container, file, anchor, tile), 0, Qt::AlignTop);
    return tile;
}

} // namespace

ChatProjectFilesButton::ChatProjectFilesButton(ProviderContainer &container, bool compact, QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_compact(compact)
{
    setAutoRaise(true);
    // A click just flips the shared flag. Icon and tooltip follow through the watcher below, so a
    // change made elsewhere has the same effect as a click.
    connect(this, &QToolButton::clicked, this, [this] {
        auto &flag = m_container.notifier(chatProjectFilesVisibleProvider);
        flag.set(!m_container.read(chatProjectFilesVisibleProvider));
    });
    // refresh must run first, because closeWhenEmpty decides by the m_count it stores.
    m_watcher.watch(messageListProvider, [this](const AsyncValue<QList<ChatMessage>> &) {
        refresh();
        closeWhenEmpty();
    });
    m_watcher.watch(chatProjectFilesVisibleProvider, [this](const bool &) { refresh(); });
}

ChatProjectFilesButton::~ChatProjectFilesButton() = default;

void ChatProjectFilesButton::setCompact(bool compact)
{
    m_compact = compact;
    refresh();
}

// Recomputes the whole appearance from the providers, so it can be repeated freely. With 3 files
// and no compact mode the button shows the icon and "3"; in compact mode, or without files, the
// text is cleared and the icon stands alone. A count of zero also disables the button, and the
// tooltip then says there are no files whatever the flag holds.
void ChatProjectFilesButton::refresh()
{
    m_count = int(sessionFiles(m_container).size());
    const bool visible = m_container.read(chatProjectFilesVisibleProvider);
    const ThemeData &theme = ThemeContextX::of(this);
    setEnabled(m_count > 0);
    setToolTip(m_count == 0 ? localText(m_container, "llm.session_files.empty", "本次聊天暂无文件")
               : visible    ? localText(m_container, "llm.session_files.hide", "隐藏文件")
                            : localText(m_container, "llm.session_files.show", "显示文件"));
    setIcon(AppIcons::icon(visible ? QStringLiteral("folder_open") : QStringLiteral("folder_copy"),
                           visible ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant, 20));
    const bool label = m_count > 0 && !m_compact;
    setToolButtonStyle(label ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    setText(label ? QString::number(m_count) : QString());
}

void ChatProjectFilesButton::closeWhenEmpty()
{
    // Only a list that has no files closes the panel: a run's first artifacts
    // open it before the coalesced list update shows them.
    if (m_count == 0 && m_container.read(chatProjectFilesVisibleProvider)) {
        // An empty list closes an open panel after this pass.
        QPointer<ChatProjectFilesButton> self(this);
        // Setting the flag at once would notify watchers from inside a watcher's callback. The
        // delayed call tests m_count again, because files may have arrived in between and the
        // panel should then stay open.
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_count == 0)
                self->m_container.notifier(chatProjectFilesVisibleProvider).set(false);
        });
    }
}

// Lays out a fixed header over a scroll area; the tiles are left to rebuild. The watch is set up
// last because rebuild writes to m_count and m_scroll.
ChatProjectFilesPanel::ChatProjectFilesPanel(ProviderContainer &container, bool compact, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_compact(compact)
{
    setObjectName(MCPDebugKeys::llmProjectFilesPanel());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(8);
    auto *header = new QHBoxLayout;
    const ThemeData &theme = ThemeContextX::of(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("folder_open"), theme.colorScheme.primary, 18, devicePixelRatioF()));
    header->addWidget(icon);
    auto *title = new QLabel(localText(container, "llm.session_files.title", "本次聊天文件"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    m_count = new QLabel(this);
    m_count->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 0 7px; "
                       "font-weight: bold;")
            .arg(theme.colorScheme.primaryContainer.name(), theme.colorScheme.onPrimaryContainer.name()));
    header->addWidget(m_count);
    header->addStretch(1);
    auto *close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setToolTip(localText(container, "llm.session_files.hide", "隐藏文件"));
    close->setIcon(AppIcons::icon(QStringLiteral("close"), theme.colorScheme.onSurfaceVariant, 18));
    // The panel does not hide itself on a click; its visibility stays with setWanted and the file
    // count.
    connect(close, &QToolButton::clicked, this, &ChatProjectFilesPanel::closeRequested);
    header->addWidget(close);
    outer->addLayout(header);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the column of tiles take the viewport's width, so that paths wrap to it.
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll, 1);
    m_watcher.watch(messageListProvider, [this](const AsyncValue<QList<ChatMessage>> &) { rebuild(); });
}

ChatProjectFilesPanel::~ChatProjectFilesPanel() = default;

// The early return spares a rebuild, which would delete the tiles and a menu open on one of them.
void ChatProjectFilesPanel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    rebuild();
}

// Visibility is settled in rebuild, so a wanted panel without files stays hidden and appears once
// a later list brings some.
void ChatProjectFilesPanel::setWanted(bool wanted)
{
    m_wanted = wanted;
    rebuild();
}

// Replaces the whole tile tree with one made from the current list, also while the panel is
// hidden. Tiles hold copies of their file, so a changed file shows up through this replacement and
// not by updating a tile.
void ChatProjectFilesPanel::rebuild()
{
    const QList<ArtifactInfo> files = sessionFiles(m_container);
    setVisible(m_wanted && !files.isEmpty());
    m_count->setText(QString::number(files.size()));
    // Starts without a parent; setWidget at the end takes ownership and deletes the previous tree.
    m_tiles = new QWidget;
    auto *layout = new QBoxLayout(m_compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, m_tiles);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Strip tiles take the viewport's width less 32 pixels, held between 180 and 320: 300 gives
    // 268, 600 gives 320 and 150 gives 180.
    const int available = m_scroll->viewport()->width();
    for (const ArtifactInfo &file : files) {
        QWidget *tile = fileTile(m_container, file, m_compact, this, m_tiles);
        if (m_compact)
            tile->setFixedWidth(std::clamp(available - 32, 180, 320));
        layout->addWidget(tile);
    }
    // Takes up the spare room, so a few tiles stay together at the start.
    layout->addStretch(1);
    m_scroll->setHorizontalScrollBarPolicy(m_compact ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // QScrollArea wants the layout in place before the widget is handed over, so this comes last.
    m_scroll->setWidget(m_tiles);
}
