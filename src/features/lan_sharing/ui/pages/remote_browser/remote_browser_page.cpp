/*
 * Lets the user walk through the folders shared by a LAN peer and queue downloads of single
 * entries or of a selection. The page keeps its state in the breadcrumb trail, the selection flag
 * and the set of selected paths, and redraws the bar, crumbs and body from these plus the
 * provider's listing. Tiles hold no page state: they report taps, long presses, toggles and
 * download requests as signals, and the page changes its state and renders again. A change of
 * folder must end in watchCurrent(), because the listing is keyed by the current trail. Downloads
 * run as coroutines that can outlast the page, so they check a guarded pointer after waiting.
 */
#include "features/lan_sharing/ui/pages/remote_browser/remote_browser_page.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/file_icon_utils.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/lan_sharing/presentation/utils/lan_text_utils.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// A theme may leave the tertiary colour unset, which shows as an invalid QColor; the secondary
// colour then stands in.
QColor folderColor(const ColorScheme &scheme)
{
    return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
}

} // namespace

// ---- entry tile ----

RemoteEntryTile::RemoteEntryTile(ProviderContainer *container, const RemoteEntry &entry, bool selectionMode,
                                 bool selected, bool compact, QWidget *parent)
    : QFrame(parent)
    , m_entry(entry)
{
    setObjectName(MCPDebugKeys::remoteEntryTile());
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(compact ? 56 : 64);
    // The selector goes by object name, which keeps the tint off the child widgets. The name set
    // above has to stay equal to the one written in this string, or the selected tile loses its
    // background.
    if (selectionMode && selected)
        setStyleSheet(QStringLiteral("#remote_entry_tile { background: %1; border-radius: 8px; }")
                          .arg(ThemeContextX::cssColor(scheme.primaryContainer)));
    m_pressTimer.setSingleShot(true);
    m_pressTimer.setInterval(kLongPressMs);
    // Fires while the button is still down. The flag is set before the signal so that the release
    // which follows is not taken for a tap as well; a tap would toggle the entry that the long
    // press has just selected.
    connect(&m_pressTimer, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        Q_EMIT longPressed();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(10);
    if (selectionMode) {
        m_check = new QCheckBox(this);
        m_check->setObjectName(MCPDebugKeys::remoteEntryCheck());
        m_check->setChecked(selected);
        m_check->setFixedWidth(22);
        // The plain box is faint on dark surfaces.
        m_check->setStyleSheet(QStringLiteral("QCheckBox::indicator:unchecked { width: 14px; height: 14px;"
                                              " border: 1.5px solid %1; border-radius: 3px; }")
                                   .arg(ThemeContextX::cssColor(scheme.outline)));
        // clicked comes from the user's action and not from setChecked(), so setting the initial
        // state cannot report a toggle. The page owns the real selection and builds new tiles from
        // it.
        connect(m_check, &QCheckBox::clicked, this, [this] { Q_EMIT toggled(); });
        row->addWidget(m_check);
    }
    const int iconSize = compact ? 28 : 32;
    const int box = compact ? 36 : 44;
    auto *icon = new QLabel(this);
    icon->setObjectName(MCPDebugKeys::remoteEntryIcon());
    icon->setFixedSize(box, box);
    icon->setAlignment(Qt::AlignCenter);
    const QString iconName = entry.isDirectory ? QStringLiteral("folder") : FileIconUtils::iconForFile(entry.name);
    const QColor iconColor = entry.isDirectory ? folderColor(scheme) : FileIconUtils::colorForFile(entry.name);
    icon->setPixmap(AppIcons::pixmap(iconName, iconColor, iconSize, devicePixelRatioF()));
    // In selection mode the checkbox leads and the icon follows the text.
    if (!selectionMode)
        row->addWidget(icon);

    // The texts take the stretch of the row, so whatever is added after them sits at the right
    // edge. This call therefore has to stay between the two places where the icon can be added.
    buildTexts(row, compact);
    if (selectionMode)
        row->addWidget(icon);

    buildDownload(container, row, selectionMode, compact);
}

void RemoteEntryTile::buildTexts(QHBoxLayout *row, bool compact)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(m_entry.name, this);
    name->setObjectName(MCPDebugKeys::remoteEntryName());
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textPrimary, 1.0, 600));
    // Narrow layouts leave less width for the name, so it may wrap to 4 lines there instead of 2.
    limitLabelLines(name, compact ? 4 : 2);
    texts->addWidget(name);
    // Folders get the name alone. For files the second line is the size, with the date joined on
    // by a dot only when the peer supplied a modification time.
    if (!m_entry.isDirectory) {
        QString secondLine = m_entry.formattedSize();
        if (m_entry.modifiedAt)
            secondLine += QStringLiteral(" · ") + lanFormatDate(*m_entry.modifiedAt);
        auto *detail = new ElidedLabel(this);
        detail->setObjectName(MCPDebugKeys::remoteEntryDetail());
        detail->setText(secondLine);
        detail->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textSecondary));
        texts->addWidget(detail);
    }
    row->addLayout(texts, 1);
}

void RemoteEntryTile::buildDownload(ProviderContainer *container, QHBoxLayout *row, bool selectionMode, bool compact)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // Selection mode has no button per entry, since the app bar's download action covers the whole
    // selection.
    if (!selectionMode) {
        auto *download = new QToolButton(this);
        download->setObjectName(MCPDebugKeys::remoteEntryDownload());
        download->setAutoRaise(true);
        download->setFixedSize(compact ? 36 : 40, compact ? 36 : 40);
        download->setIconSize(QSize(20, 20));
        download->setIcon(AppIcons::icon(QStringLiteral("download"), scheme.primary, 20));
        download->setToolTip(m_entry.isDirectory ? lanTr(container, "lan.download_folder", "下载文件夹")
                                                 : lanTr(container, "lan.download", "下载"));
        // The button accepts its own mouse press, so pressing it does not reach the tile and
        // cannot also open the folder or start a long press.
        connect(download, &QToolButton::clicked, this, [this] { Q_EMIT downloadRequested(); });
        row->addWidget(download);
        // The chevron hints that a tap opens the folder. It is dropped in compact layouts, where
        // the 20 pixels are better left to the name.
        if (m_entry.isDirectory && !compact) {
            auto *chevron = new QLabel(this);
            chevron->setFixedSize(20, 20);
            chevron->setPixmap(
                AppIcons::pixmap(QStringLiteral("chevron_right"), semantic.textTertiary, 20, devicePixelRatioF()));
            row->addWidget(chevron);
        }
    }
}

RemoteEntryTile::~RemoteEntryTile() = default;

void RemoteEntryTile::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Each left press starts a fresh gesture: the mark of an earlier long press is cleared and the
    // timer starts again from zero.
    m_longPressed = false;
    m_pressTimer.start();
}

void RemoteEntryTile::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Stopping the timer first makes a short press end as a tap at most. Without it the timeout
    // would still arrive after the release and report a long press too.
    m_pressTimer.stop();
    // A release outside the tile counts as a change of mind and sends nothing, as does one that
    // follows a long press.
    if (!m_longPressed && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    m_longPressed = false;
}

// ---- page ----

RemoteBrowserPage::RemoteBrowserPage(ProviderContainer &container, QString peerId, QString peerName, QWidget *parent)
    : LanPushedPage(parent)
    , m_container(container)
    , m_peerId(std::move(peerId))
    , m_peerName(std::move(peerName))
{
    setObjectName(MCPDebugKeys::remoteBrowserPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new LanPageAppBar(QStringLiteral("remote_browser_app_bar"), this);
    // Leaves the selection first, then climbs the folders; the bar pops the page from the top.
    connect(m_bar, &LanPageAppBar::leadingPressed, this, [this] {
        if (m_selectionMode)
            setSelectionMode(false);
        else
            navigateBack();
    });
    m_multiSelect = m_bar->addAction(QStringLiteral("remote_browser_multi_select"), QStringLiteral("checklist"),
                                     t("lan.multi_select", "多选"));
    connect(m_multiSelect, &QToolButton::clicked, this, [this] { setSelectionMode(true); });
    m_refresh = m_bar->addAction(QStringLiteral("remote_browser_refresh"), QStringLiteral("refresh"),
                                 t("common.refresh", "刷新"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { refresh(); });
    m_selectAll = m_bar->addAction(QStringLiteral("remote_browser_select_all"), QStringLiteral("select_all"),
                                   t("lan.select_all", "全选"));
    connect(m_selectAll, &QToolButton::clicked, this, [this] { pressSelectAll(); });
    m_downloadSelected = m_bar->addAction(MCPDebugKeys::remoteBrowserDownloadSelected(), QStringLiteral("download"),
                                          t("lan.download_selected", "下载选中"));
    // Without a listing there is nothing to match the selected paths against, so the press does
    // nothing. The coroutine gets its own copy of the listing, because it goes on after this
    // handler has returned.
    connect(m_downloadSelected, &QToolButton::clicked, this, [this] {
        if (const auto listing = listingAtHand())
            fireAndForget(startBatchDownload(*listing));
    });
    column->addWidget(m_bar);

    m_crumbs = new QScrollArea(this);
    m_crumbs->setObjectName(MCPDebugKeys::remoteBrowserBreadcrumbs());
    m_crumbs->setFrameShape(QFrame::NoFrame);
    m_crumbs->setWidgetResizable(true);
    m_crumbs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_crumbs->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_crumbs);

    m_bodyHost = new QWidget(this);
    new QVBoxLayout(m_bodyHost);
    m_bodyHost->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodyHost, 1);

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Limits F5 to the time when the focus is in this page or one of its children, so a page
    // elsewhere in the same window does not refresh along with it.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });

    // Has to come last: it renders at once, and rendering uses the bar, its actions, the crumb
    // area and the body host created above.
    watchCurrent();
}

RemoteBrowserPage::~RemoteBrowserPage() = default;

QString RemoteBrowserPage::t(const char *key, const char *fallback, const TrArgs &args) const
{
    return lanTr(&m_container, key, fallback, args);
}

// Builds the key under which the provider holds the current listing. An empty trail leaves share
// and path at their defaults, which asks for the peer's root. With crumbs for docs and then
// docs/a, the share and path of docs/a are used, as only the last crumb counts.
BrowseParams RemoteBrowserPage::currentParams() const
{
    BrowseParams params;
    params.peerId = m_peerId;
    params.peerName = m_peerName;
    if (!m_breadcrumbs.isEmpty()) {
        params.shareId = m_breadcrumbs.last().shareId;
        params.path = m_breadcrumbs.last().path;
    }
    return params;
}

QString RemoteBrowserPage::title() const
{
    if (m_selectionMode)
        return t("lan.selected_items", "已选 {count} 项", {{QStringLiteral("count"), m_selectedPaths.size()}});
    return m_peerName.isEmpty() ? t("lan.remote_browse", "远程浏览") : m_peerName;
}

// Reads the provider for the current folder and returns a copy, so callers may keep it across
// later state changes. Nothing is returned while the provider has no value, for instance during a
// first load.
std::optional<RemoteDirectoryResult> RemoteBrowserPage::listingAtHand() const
{
    const AsyncValue<RemoteDirectoryResult> value = m_container.read(remoteBrowseProvider(currentParams()));
    if (const RemoteDirectoryResult *listing = value.valueOrNull())
        return *listing;
    return std::nullopt;
}

QList<RemoteEntryTile *> RemoteBrowserPage::tiles() const
{
    return m_bodyHost->findChildren<RemoteEntryTile *>();
}

// Points the subscription at the folder that the trail names now. The key is worked out once, at
// the time of the call, so a change to m_breadcrumbs without a new call would leave the page
// listening to the old folder.
void RemoteBrowserPage::watchCurrent()
{
    // The callback holds a guarded pointer instead of this, so a notice arriving after the page is
    // gone is dropped. It schedules a render rather than drawing in the middle of the provider's
    // notification.
    m_listing = m_container.listen(
        remoteBrowseProvider(currentParams()),
        [self = QPointer<RemoteBrowserPage>(this)](const AsyncValue<RemoteDirectoryResult> *,
                                                   const AsyncValue<RemoteDirectoryResult> &) {
            if (self)
                self->scheduleRender();
        },
        false);
    // Draws the new folder's present state right away, whether cached or still loading, without
    // waiting for the first change.
    render();
}

void RemoteBrowserPage::render()
{
    renderBar();
    renderBreadcrumbs();
    renderBody();
}

void RemoteBrowserPage::renderBar()
{
    m_bar->setTitle(title());
    // The first two states have something of the page's own to leave, a selection or a folder, and
    // pass true to mark that. At the root the argument is left out, and navigateBack() does
    // nothing there.
    if (m_selectionMode) {
        m_bar->setLeading(QStringLiteral("close"), t("common.close", "关闭"), true);
    } else if (!m_breadcrumbs.isEmpty()) {
        m_bar->setLeading(QStringLiteral("arrow_back"), t("common.back", "返回"), true);
    } else {
        m_bar->setLeading(QStringLiteral("arrow_back"), t("common.back", "返回"));
    }
    const std::optional<RemoteDirectoryResult> listing = listingAtHand();
    bool allSelected = false;
    if (listing) {
        // Compares paths, the same identity that the selection set uses. The result only changes
        // the look of the action here; pressSelectAll() works it out again when pressed.
        allSelected = std::all_of(listing->entries.begin(), listing->entries.end(),
                                  [this](const RemoteEntry &e) { return m_selectedPaths.contains(e.path); });
    }
    m_multiSelect->setVisible(!m_selectionMode);
    m_refresh->setVisible(!m_selectionMode);
    m_selectAll->setVisible(m_selectionMode);
    m_downloadSelected->setVisible(m_selectionMode);
    m_selectAll->setToolTip(listing && allSelected ? t("lan.clear_selection", "清空选择")
                                                   : t("lan.select_all", "全选"));
    m_bar->setActionIcon(m_selectAll,
                         listing && allSelected ? QStringLiteral("deselect") : QStringLiteral("select_all"));
    // Asks for both a selection and a listing, since startBatchDownload() builds its work from the
    // two together.
    m_downloadSelected->setEnabled(!m_selectedPaths.isEmpty() && listing.has_value());
}

void RemoteBrowserPage::renderBreadcrumbs()
{
    m_crumbs->setVisible(!m_breadcrumbs.isEmpty());
    if (m_breadcrumbs.isEmpty())
        return;
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // Grows the strip with the font, taking 14 pixels as the normal size. A 16 pixel font gives 16
    // / 14 * 44, cut to 50; a 20 pixel font would give 62 and is held at 58. QFontInfo supplies a
    // pixel size even for fonts set in points.
    const double scale = std::max(1.0, QFontInfo(font()).pixelSize() / 14.0);
    m_crumbs->setFixedHeight(std::clamp(int(44 * scale), 44, 58));
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::remoteBrowserBreadcrumbRow());
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(2);
    const int maxChip = isCompactWidth() ? 132 : 220;
    // The references captured here are used only while this method runs. The click handler inside
    // outlives it and so takes the index by value. Index -1 stands for the root, which is the
    // value navigateTo() expects.
    const auto chip = [&](const QString &text, int index, bool last) {
        auto *button = new QPushButton(content);
        button->setObjectName(index < 0 ? MCPDebugKeys::remoteBrowserRootChip()
                                        : QStringLiteral("remote_browser_chip"));
        button->setFlat(true);
        button->setMaximumWidth(maxChip);
        const QFontMetrics metrics(button->font());
        // The 20 pixels held back cover the 8 pixel padding on both sides plus 4 to spare, so a
        // compact chip has 112 for its text. The tooltip keeps the full name.
        button->setText(metrics.elidedText(text, Qt::ElideRight, maxChip - 20));
        button->setToolTip(text);
        button->setStyleSheet(
            last ? QStringLiteral("QPushButton { font-weight: bold; color: %1; border: none; padding: 4px 8px; }")
                       .arg(ThemeContextX::cssColor(theme.colorScheme.primary))
                 : QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }")
                       .arg(ThemeContextX::cssColor(semantic.textSecondary)));
        // The last crumb is the folder already on show, so it leads nowhere and takes no clicks.
        if (last)
            button->setEnabled(false);
        else
            connect(button, &QPushButton::clicked, this, [this, index] { navigateTo(index); });
        row->addWidget(button);
    };
    chip(t("lan.root_directory", "根目录"), -1, false);
    for (int i = 0; i < m_breadcrumbs.size(); ++i) {
        auto *chevron = new QLabel(content);
        chevron->setFixedSize(16, 16);
        chevron->setPixmap(
            AppIcons::pixmap(QStringLiteral("chevron_right"), semantic.textTertiary, 16, devicePixelRatioF()));
        row->addWidget(chevron);
        chip(m_breadcrumbs.at(i).name, i, i == m_breadcrumbs.size() - 1);
    }
    row->addStretch();
    // setWidget() would delete the old row at once, and the chip whose click led to this render
    // may be in it. Taking the row out first and deleting it later lets that click handler finish.
    if (QWidget *old = m_crumbs->takeWidget())
        old->deleteLater();
    m_crumbs->setWidget(content);
}

void RemoteBrowserPage::renderBody()
{
    const AsyncValue<RemoteDirectoryResult> value = m_container.read(remoteBrowseProvider(currentParams()));
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    QWidget *body = nullptr;
    // An error counts only when no new load is running. During a retry the code falls through to
    // the listing, if there is one, or else to the skeleton.
    if (value.hasError() && !value.isLoading()) {
        m_bodyState = QStringLiteral("error");
        m_bodyMessage =
            t("lan.load_failed", "加载失败: {error}", {{QStringLiteral("error"), exceptionTextForm(value.error())}});
        auto *retry = new QPushButton(t("common.retry", "重试"));
        retry->setObjectName(MCPDebugKeys::remoteBrowserRetry());
        retry->setProperty("variant", QStringLiteral("filled"));
        connect(retry, &QPushButton::clicked, this, [this] { refresh(); });
        body = new LanPeerStateNotice(QStringLiteral("error_outline"), status.error, 48, m_bodyMessage,
                                      semantic.textPrimary, QString(), semantic.textSecondary, retry);
    } else if (const RemoteDirectoryResult *listing = value.valueOrNull()) {
        if (listing->entries.isEmpty()) {
            m_bodyState = QStringLiteral("empty");
            // An empty root means that the peer shares nothing, while an empty folder further down
            // is just empty, hence the two texts.
            m_bodyMessage = m_breadcrumbs.isEmpty() ? t("lan.no_remote_shares", "对方未配置共享目录")
                                                    : t("lan.empty_directory", "空目录");
            body = new LanPeerStateNotice(QStringLiteral("folder_open"), semantic.textTertiary, 56, m_bodyMessage,
                                          semantic.textSecondary, QString(), semantic.textTertiary, nullptr);
        } else {
            m_bodyState = QStringLiteral("list");
            m_bodyMessage.clear();
            auto *scroll = lanVerticalScroll(QStringLiteral("remote_browser_list"));
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(8, 8, 8, 8);
            column->setSpacing(2);
            for (const RemoteEntry &entry : listing->entries) {
                auto *tile = new RemoteEntryTile(&m_container, entry, m_selectionMode,
                                                 m_selectedPaths.contains(entry.path), isCompactWidth(), content);
                // The entry is captured by value because the listing belongs to a local of this
                // method and is gone by the time of the tap. Outside selection mode a tap on a
                // file does nothing; its download button is the way to fetch it.
                connect(tile, &RemoteEntryTile::tapped, this, [this, entry] {
                    if (m_selectionMode)
                        toggleSelection(entry);
                    else if (entry.isDirectory)
                        navigateInto(entry);
                });
                // Enters selection mode with the pressed entry already chosen. The render is
                // scheduled, not immediate, because the tile is still inside its own timer handler
                // and rendering replaces the tiles.
                connect(tile, &RemoteEntryTile::longPressed, this, [this, entry] {
                    if (m_selectionMode)
                        return;
                    m_selectionMode = true;
                    m_selectedPaths.insert(entry.path);
                    scheduleRender();
                });
                connect(tile, &RemoteEntryTile::toggled, this, [this, entry] { toggleSelection(entry); });
                connect(tile, &RemoteEntryTile::downloadRequested, this,
                        [this, entry] { fireAndForget(startDownload(entry)); });
                column->addWidget(tile);
            }
            column->addStretch();
            scroll->setWidget(content);
            body = scroll;
        }
    } else {
        m_bodyState = QStringLiteral("skeleton");
        m_bodyMessage.clear();
        body = lanPlaceholders(
            QStringLiteral("remote_browser_skeleton"), [] { return new ShimmerListTile(40, 180, 120); }, 10, 8);
    }
    replaceLanContent(m_bodyHost, body);
}

void RemoteBrowserPage::navigateInto(const RemoteEntry &entry)
{
    // Selected paths belong to the folder being left, so they are dropped before the trail
    // changes.
    m_selectionMode = false;
    m_selectedPaths.clear();
    // The share is resolved before the crumb is added, so an entry without a share id of its own
    // inherits it from the folder that contains it.
    m_breadcrumbs.append({resolveShareId(entry), entry.path, entry.name});
    watchCurrent();
}

void RemoteBrowserPage::navigateTo(int index)
{
    m_selectionMode = false;
    m_selectedPaths.clear();
    // Keeps the crumbs up to and including the index. With four crumbs and index 1, the last two
    // are removed and the second becomes the current folder; a negative index empties the trail.
    if (index < 0)
        m_breadcrumbs.clear();
    else
        while (m_breadcrumbs.size() > index + 1)
            m_breadcrumbs.removeLast();
    watchCurrent();
}

void RemoteBrowserPage::navigateBack()
{
    if (m_breadcrumbs.isEmpty())
        return;
    m_selectionMode = false;
    m_selectedPaths.clear();
    m_breadcrumbs.removeLast();
    watchCurrent();
}

void RemoteBrowserPage::toggleSelection(const RemoteEntry &entry)
{
    if (m_selectedPaths.contains(entry.path)) {
        m_selectedPaths.remove(entry.path);
        // Unticking the last entry ends selection mode. Clearing through the select-all action
        // does not, so the user can go on to choose other entries.
        if (m_selectedPaths.isEmpty())
            m_selectionMode = false;
    } else {
        m_selectedPaths.insert(entry.path);
    }
    render();
}

// Switching off also empties the set, so entering the mode from the bar starts with nothing
// selected.
void RemoteBrowserPage::setSelectionMode(bool on)
{
    m_selectionMode = on;
    if (!on)
        m_selectedPaths.clear();
    render();
}

void RemoteBrowserPage::pressSelectAll()
{
    const std::optional<RemoteDirectoryResult> listing = listingAtHand();
    if (!listing)
        return;
    const bool allSelected = std::all_of(listing->entries.begin(), listing->entries.end(),
                                         [this](const RemoteEntry &e) { return m_selectedPaths.contains(e.path); });
    // Acts as a switch: a partial selection is first completed, and only a full one is cleared.
    // With 2 of 5 entries selected, the first press selects all 5 and the second none.
    if (allSelected) {
        m_selectedPaths.clear();
    } else {
        for (const RemoteEntry &entry : listing->entries)
            m_selectedPaths.insert(entry.path);
    }
    render();
}

void RemoteBrowserPage::refresh()
{
    // Drops only the listing of the current folder; the trail and the selection stay as they are.
    m_container.invalidate(remoteBrowseProvider(currentParams()));
    scheduleRender();
}

QString RemoteBrowserPage::resolveShareId(const RemoteEntry &entry) const
{
    // An entry's own share id wins. Entries that carry none take the share of the current folder,
    // which is itself empty at the root.
    const QString own = entry.shareId();
    return own.isEmpty() ? currentParams().shareId : own;
}

QCoro::Task<> RemoteBrowserPage::startDownload(RemoteEntry entry)
{
    // The page can be destroyed while the coroutine waits, so self is tested after each wait
    // before members are touched. The entry is a parameter by value and lives in the coroutine's
    // frame, independent of the tile that sent it.
    QPointer<RemoteBrowserPage> self(this);
    ProviderContainer *container = &m_container;
    // A peer's name must not lead the file outside the chosen folder.
    if (!isSafeRemoteEntry(entry)) {
        ScaffoldMessengerX::showError(
            *container,
            lanTr(container, "lan.create_download_failed", "创建下载任务失败: {error}",
                  {{QStringLiteral("error"), lanTr(container, "lan.unsafe_remote_name", "对方提供的名称不安全")}}));
        co_return;
    }
    FolderPickRequest request(t("lan.select_save_location", "选择保存位置"));
    auto pick = Platform::instance().filePicker->pickFolder(std::move(request));
    const std::optional<QString> folder = co_await pick;
    // No folder means that the user gave up the choice, which ends the download without a message.
    if (!folder || !self)
        co_return;
    const QString shareId = resolveShareId(entry);
    auto actions = container->read(lanDownloadActionsProvider);
    // A failure comes back as a value with a text that can be shown, so it is handled below
    // instead of leaving the coroutine as an exception.
    auto call = awaitOutcome(
        actions->startDownload(*folder, m_peerId, m_peerName, entry.isDirectory, entry.path, shareId), publicFailure);
    const auto started = co_await call;
    if (!started) {
        if (self)
            ScaffoldMessengerX::showError(*container,
                                          lanTr(container, "lan.create_download_failed", "创建下载任务失败: {error}",
                                                {{QStringLiteral("error"), started.failure()}}));
        co_return;
    }
    if (!self)
        co_return;
    // The message can outlive the page, so its action captures the navigator through a guarded
    // pointer and not the page itself. The lookup needs this, which is why it follows the check on
    // self.
    QPointer<Navigator> navigator = Navigator::of(this);
    ScaffoldMessengerX::showInfo(
        *container,
        lanTr(container, "lan.download_task_created", "已创建下载任务：{name}", {{QStringLiteral("name"), entry.name}}),
        FeedbackAction{lanTr(container, "lan.view_progress", "查看进度"), [navigator] {
                           if (navigator)
                               Q_EMIT navigator->locationRequested(QStringLiteral("/task-monitor"));
                       }});
}

QCoro::Task<> RemoteBrowserPage::startBatchDownload(RemoteDirectoryResult listing)
{
    QPointer<RemoteBrowserPage> self(this);
    ProviderContainer *container = &m_container;
    QList<RemoteEntry> chosen;
    // Fixes the work before the folder dialog opens, in listing order. A selected path that the
    // listing does not contain is left out.
    for (const RemoteEntry &entry : listing.entries) {
        if (m_selectedPaths.contains(entry.path))
            chosen << entry;
    }
    if (chosen.isEmpty())
        co_return;
    FolderPickRequest request(t("lan.select_save_location_with_count", "选择保存位置（{count} 个项目）",
                                {{QStringLiteral("count"), chosen.size()}}));
    auto pick = Platform::instance().filePicker->pickFolder(std::move(request));
    const std::optional<QString> folder = co_await pick;
    if (!folder || !self)
        co_return;
    // Selection mode ends only once a folder is chosen, so cancelling the dialog leaves the
    // selection in place for another try.
    m_selectionMode = false;
    m_selectedPaths.clear();
    render();
    // The loop below does not stop when the page closes, so the remaining tasks are still created.
    // It must therefore use these copies and not the members.
    const QString peerId = m_peerId;
    const QString peerName = m_peerName;
    const QString currentShare = currentParams().shareId;
    int success = 0;
    for (const RemoteEntry &entry : chosen) {
        // A refused entry is skipped but still counts in the total. With 5 chosen, one refused and
        // one failed, the summary reads 3 / 5.
        if (!isSafeRemoteEntry(entry))
            continue;
        // The same rule as resolveShareId(), repeated on local values because that method needs a
        // living page.
        const QString shareId = entry.shareId().isEmpty() ? currentShare : entry.shareId();
        auto actions = container->read(lanDownloadActionsProvider);
        auto call =
            awaitOutcome(actions->startDownload(*folder, peerId, peerName, entry.isDirectory, entry.path, shareId), {});
        // Tasks are created one after another, and a failure does not keep the later entries from
        // being tried.
        const auto started = co_await call;
        // A failure is counted as failed; the summary tells.
        if (started)
            ++success;
        else
            Log::w(QStringLiteral("下载未能开始"), LogError(started.error()));
    }
    // Only the summary depends on the page; the tasks already created are not affected by its
    // closing.
    if (!self)
        co_return;
    ScaffoldMessengerX::showInfo(
        *container, lanTr(container, "lan.download_tasks_created", "已创建 {success} / {total} 个下载任务",
                          {{QStringLiteral("success"), success}, {QStringLiteral("total"), chosen.size()}}));
}
