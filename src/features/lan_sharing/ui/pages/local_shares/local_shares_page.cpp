/*
 * Lists the paths this machine shares and lets the user add folders or files and remove shares.
 * render() rebuilds the body from the current value of localSharePathsProvider as an error, empty,
 * list, grid or skeleton view, then places the floating add button over it. The page does not edit
 * its list itself: adding, removing and refreshing go to the provider's notifier, and the watcher
 * schedules a render when the value changes. Those actions are coroutines that wait for dialogs,
 * pickers and the notifier, so they check through a QPointer that the page still exists before
 * using it.
 */
#include "features/lan_sharing/ui/pages/local_shares/local_shares_page.h"

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/file_icon_utils.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/utils/lan_text_utils.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Tiles shrink below this width to fill a row but do not grow past it; render() derives the column
// count from it.
constexpr int kGridTileMaxWidth = 460;
constexpr int kGridTileHeight = 88;
constexpr int kGap = 12;

} // namespace

// Builds one card from a share: icon, name, path and a remove button. The tile just emits
// removeRequested; the page asks for confirmation and does the removal. The container is used here
// for the tooltip text and is not kept.
LocalShareTile::LocalShareTile(ProviderContainer *container, const SharedPathInfo &share, bool compact, QWidget *parent)
    : QFrame(parent)
    , m_share(share)
{
    setObjectName(MCPDebugKeys::localShareTile());
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    // The first rule is bound to the object name so the border does not spread to children; the
    // second keeps the labels from drawing a background or border of their own.
    setStyleSheet(
        QStringLiteral("#local_share_tile { background: %1; border: 1px solid %2; border-radius: 12px; }"
                       " #local_share_tile QLabel { background: transparent; border: none; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow), ThemeContextX::cssColor(scheme.outlineVariant)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setObjectName(MCPDebugKeys::localShareIcon());
    icon->setFixedSize(32, 32);
    const QString iconName = share.isFile ? FileIconUtils::iconForFile(share.suffix) : QStringLiteral("folder_shared");
    // Folders use the tertiary colour, or the secondary one when the scheme has no valid tertiary.
    const QColor iconColor = share.isFile ? FileIconUtils::colorForFile(share.suffix)
                                          : (scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary);
    icon->setPixmap(AppIcons::pixmap(iconName, iconColor, 30, devicePixelRatioF()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(share.name, this);
    name->setObjectName(MCPDebugKeys::localShareName());
    // Plain text, so a name that contains markup characters is shown as typed.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textPrimary, 1.0, 600));
    // A compact page gives the name less width, so it may take 4 lines there instead of 2.
    limitLabelLines(name, compact ? 4 : 2);
    texts->addWidget(name);
    // The path is kept to an elided line, since a long one would otherwise stretch the tile.
    auto *path = new ElidedLabel(this);
    path->setObjectName(MCPDebugKeys::localSharePath());
    path->setText(share.path);
    path->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textTertiary));
    texts->addWidget(path);
    row->addLayout(texts, 1);
    auto *remove = new QToolButton(this);
    remove->setObjectName(MCPDebugKeys::localShareRemove());
    remove->setAutoRaise(true);
    remove->setFixedSize(40, 40);
    remove->setIconSize(QSize(20, 20));
    remove->setIcon(AppIcons::icon(QStringLiteral("delete"), status.error, 20));
    remove->setToolTip(lanTr(container, "lan.remove_share", "移除共享"));
    connect(remove, &QToolButton::clicked, this, &LocalShareTile::removeRequested);
    row->addWidget(remove);
}

LocalShareTile::~LocalShareTile() = default;

// A row that behaves like a button but is built from a frame, so it can hold an icon and two lines
// of text. Focus policy, accessible name and key handling are set by hand because a QFrame brings
// none of them.
LocalShareSheetEntry::LocalShareSheetEntry(const QString &icon, const QString &title, const QString &subtitle,
                                           QWidget *parent)
    : QFrame(parent)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(16);
    auto *mark = new QLabel(this);
    mark->setFixedSize(24, 24);
    mark->setPixmap(AppIcons::pixmap(icon, scheme.primary, 24, devicePixelRatioF()));
    row->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(title, this);
    name->setStyleSheet(
        QStringLiteral("font-size: 14px; color: %1;").arg(ThemeContextX::cssColor(semantic.textPrimary)));
    auto *sub = new QLabel(subtitle, this);
    sub->setWordWrap(true);
    sub->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    for (QLabel *label : {name, sub}) {
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
}

LocalShareSheetEntry::~LocalShareSheetEntry() = default;

// Fires on release and only inside the row, so a press can be cancelled by dragging off before
// letting go. Other mouse buttons are ignored.
void LocalShareSheetEntry::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
}

// Return, Enter and Space act like a click. Other keys go to the base class, so Escape can still
// reach the dialog.
void LocalShareSheetEntry::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT activated();
        return;
    }
    QFrame::keyPressEvent(event);
}

void LocalShareSheetEntry::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    m_hover = true;
    update();
}

void LocalShareSheetEntry::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    m_hover = false;
    update();
}

// Draws the rounded highlight while the row is hovered or focused, and nothing otherwise. Hover
// changes ask for a repaint in the enter and leave handlers; focus changes do so through QWidget's
// default focus handling.
void LocalShareSheetEntry::paintEvent(QPaintEvent *)
{
    if (!m_hover && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeContextX::of(this).colorScheme.surfaceContainerHighest);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

// Builds the fixed parts: app bar, an empty body host and the add button. The body itself comes
// from render(), called last because it needs the host and the button.
LocalSharesPage::LocalSharesPage(ProviderContainer &container, QWidget *parent)
    : LanPushedPage(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::localSharesPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new LanPageAppBar(QStringLiteral("local_shares_app_bar"), this);
    m_bar->setLeading(QStringLiteral("arrow_back"), t("common.back", "返回"));
    m_bar->setTitle(t("lan.local_shares_title", "本机共享管理"));
    QToolButton *refreshButton = m_bar->addAction(QStringLiteral("local_shares_refresh"), QStringLiteral("refresh"),
                                                  t("common.refresh", "刷新"));
    connect(refreshButton, &QToolButton::clicked, this, [this] { refresh(); });
    column->addWidget(m_bar);
    m_bodyHost = new QWidget(this);
    // The layout installs itself on m_bodyHost, which owns it, so no pointer is kept.
    new QVBoxLayout(m_bodyHost);
    m_bodyHost->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodyHost, 1);

    // Child of the page and not put in a layout, so it can float over the body; placeAddButton()
    // sets its geometry.
    m_add = new QPushButton(this);
    m_add->setObjectName(MCPDebugKeys::localSharesAdd());
    m_add->setProperty("variant", QStringLiteral("filled"));
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, [this] { showAddOptions(); });

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is on this page or one of its children, so it does not fire for
    // other pages in the same window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });

    // Changes schedule a render instead of running it inside the provider's notification.
    m_watcher.watch(localSharePathsProvider, [this](const AsyncValue<QList<SharedPathInfo>> &) { scheduleRender(); });
    render();
}

LocalSharesPage::~LocalSharesPage() = default;

QString LocalSharesPage::t(const char *key, const char *fallback, const TrArgs &args) const
{
    return lanTr(&m_container, key, fallback, args);
}

// Looks the tiles up in the current body. The pointers are good until the next render replaces
// that body, and the list is empty in the other states.
QList<LocalShareTile *> LocalSharesPage::tiles() const
{
    return m_bodyHost->findChildren<LocalShareTile *>();
}

// Starts the reload without waiting; the result comes back through the watcher.
void LocalSharesPage::refresh()
{
    fireAndForget(m_container.notifier(localSharePathsProvider).refresh());
}

// Rebuilds the whole body from the provider's value. An error counts only when no load is running,
// and so does data, so a refresh shows the skeleton even if older data exists. m_bodyState and
// m_bodyMessage record which branch was taken.
void LocalSharesPage::render()
{
    const AsyncValue<QList<SharedPathInfo>> value = m_container.read(localSharePathsProvider);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The width picks the layout, which is why resizeEvent() renders again.
    const int w = width();
    const bool compact = AppLayoutConstraints::isCompact(w);
    const int margin = compact ? 12 : 16;
    QWidget *body = nullptr;
    if (value.hasError() && !value.isLoading()) {
        m_bodyState = QStringLiteral("error");
        m_bodyMessage =
            t("lan.load_failed", "加载失败: {error}", {{QStringLiteral("error"), exceptionTextForm(value.error())}});
        body = new LanPeerStateNotice(QStringLiteral("error_outline"), status.error, 48, m_bodyMessage,
                                      semantic.textPrimary, QString(), semantic.textSecondary, nullptr);
    } else if (const QList<SharedPathInfo> *shares = value.valueOrNull(); shares && !value.isLoading()) {
        if (shares->isEmpty()) {
            m_bodyState = QStringLiteral("empty");
            m_bodyMessage = t("lan.no_shares_configured", "暂未配置共享");
            body = new LanPeerStateNotice(
                QStringLiteral("folder_off"), semantic.textTertiary, 56, m_bodyMessage, semantic.textSecondary,
                t("lan.no_shares_hint", "点击右下角按钮添加想要共享的文件或目录"), semantic.textTertiary, nullptr);
        } else {
            const bool grid = AppLayoutConstraints::isMediumOrWider(w);
            m_bodyState = grid ? QStringLiteral("grid") : QStringLiteral("list");
            m_bodyMessage.clear();
            auto *scroll = lanVerticalScroll(QStringLiteral("local_shares_list"));
            auto *content = new QWidget;
            // Room below the last share for the add button.
            if (grid) {
                auto *layout = new QGridLayout(content);
                // The extra 72 at the bottom equals the add button's height of 56 plus its
                // distance of 16 from the edge, so the last share can be scrolled clear of it.
                layout->setContentsMargins(margin, margin, margin, margin + 72);
                layout->setSpacing(kGap);
                // At least 1, so a page that has no real width yet cannot give a zero or negative
                // space.
                const int available = std::max(1, w - 2 * margin);
                // Rounding up gives the fewest columns that keep tiles within 460. For w = 1000
                // and margin 16, available is 968 and 980 / 472 is about 2.08, so 3 columns. The
                // gap is added to both sides of the division because n tiles have just n - 1 gaps.
                const int columns = std::max(1, int(std::ceil(double(available + kGap) / (kGridTileMaxWidth + kGap))));
                // What is left after the gaps is shared out evenly: (968 - 2 * 12) / 3 gives 314
                // for the example above. Integer division may leave a few pixels over, which the
                // stretch column takes.
                const int tileWidth = std::min(kGridTileMaxWidth, (available - (columns - 1) * kGap) / columns);
                for (int i = 0; i < shares->size(); ++i) {
                    auto *tile = new LocalShareTile(&m_container, shares->at(i), compact, content);
                    tile->setFixedSize(tileWidth, kGridTileHeight);
                    // Copied for the lambda, since the list read here is gone by the time the
                    // button is clicked.
                    const SharedPathInfo share = shares->at(i);
                    connect(tile, &LocalShareTile::removeRequested, this,
                            [this, share] { fireAndForget(confirmRemove(share)); });
                    layout->addWidget(tile, i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
                }
                // Gives the spare height to the first row after the last tile, so tiles stay at
                // the top. With 7 shares and 3 columns, (7 + 2) / 3 is 3, and rows 0 to 2 hold the
                // tiles.
                layout->setRowStretch(int((shares->size() + columns - 1) / columns), 1);
                // The column after the last one takes the spare width and keeps the tiles on the
                // left.
                layout->setColumnStretch(columns, 1);
            } else {
                auto *layout = new QVBoxLayout(content);
                layout->setContentsMargins(margin, margin, margin, margin + 72);
                layout->setSpacing(8);
                for (const SharedPathInfo &share : *shares) {
                    auto *tile = new LocalShareTile(&m_container, share, compact, content);
                    connect(tile, &LocalShareTile::removeRequested, this,
                            [this, share] { fireAndForget(confirmRemove(share)); });
                    layout->addWidget(tile);
                }
                layout->addStretch();
            }
            scroll->setWidget(content);
            body = scroll;
        }
    } else {
        // Reached while loading, with or without older data.
        m_bodyState = QStringLiteral("skeleton");
        m_bodyMessage.clear();
        body = lanPlaceholders(
            QStringLiteral("local_shares_skeleton"), [] { return new ShimmerCardTile(72); }, 6, margin);
    }
    // The new body replaces the old one before the button is placed, so the button ends up on top.
    replaceLanContent(m_bodyHost, body);
    placeAddButton();
}

// Sizes and positions the add button by hand: a round icon of 56 on compact pages, icon and label
// on wider ones. The geometry depends on the page size and the label, so it is redone with each
// render.
void LocalSharesPage::placeAddButton()
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    m_addExtended = !AppLayoutConstraints::isCompact(width());
    const QString label = t("lan.add_share", "添加共享");
    m_add->setIcon(AppIcons::icon(QStringLiteral("add"), scheme.onPrimary, 22));
    m_add->setIconSize(QSize(22, 22));
    if (m_addExtended) {
        m_add->setText(label);
        m_add->setToolTip(QString());
        // The compact branch fixes both sides at 56. Those limits have to be lifted here, or the
        // button could not widen for its label after the page grows.
        m_add->setMinimumSize(0, 0);
        m_add->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Set before the size is measured, because the padding is part of the size hint.
        m_add->setStyleSheet(
            QStringLiteral("QPushButton#local_shares_add { border-radius: 16px; padding: 0 20px; min-height: 56px; }"));
        m_add->adjustSize();
        m_add->setFixedHeight(56);
    } else {
        m_add->setText(QString());
        // Without a visible label, the tooltip carries the words.
        m_add->setToolTip(label);
        m_add->setStyleSheet(QStringLiteral("QPushButton#local_shares_add { border-radius: 28px; padding: 0; }"));
        m_add->setFixedSize(56, 56);
    }
    const int w = m_addExtended ? std::max(56, m_add->sizeHint().width()) : 56;
    // Keeps 16 from the right and bottom edges. On a compact page of 400 by 800 the button goes to
    // x = 328 and y = 728.
    m_add->setGeometry(width() - w - 16, height() - 56 - 16, w, 56);
    m_add->raise();
}

// Opens a sheet with two choices, folder or files, and returns at once with the open dialog; the
// chosen action runs later from a signal.
ResponsiveDialog *LocalSharesPage::showAddOptions()
{
    auto *sheet = new ResponsiveDialog(this, true);
    sheet->setObjectName(MCPDebugKeys::localSharesAddSheet());
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *heading = new QLabel(t("lan.select_share_type", "选择共享类型"), content);
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: %1;")
                               .arg(ThemeContextX::cssColor(semantic.textPrimary)));
    column->addWidget(heading);
    column->addSpacing(8);
    // The callbacks below can run after the page is gone, so they go through this guarded pointer.
    QPointer<LocalSharesPage> self(this);
    // Captures by reference, which works because entry is called only within this method. The
    // inner lambda outlives it and therefore takes sheet and run by value.
    const auto entry = [&](const QString &key, const QString &icon, const QString &title, const QString &subtitle,
                           std::function<void()> run) {
        auto *choice = new LocalShareSheetEntry(icon, title, subtitle, content);
        choice->setObjectName(key);
        connect(choice, &LocalShareSheetEntry::activated, sheet, [sheet, run = std::move(run)] {
            // The sheet is closed before the action starts, so the file or folder picker does not
            // open on top of it.
            sheet->accept();
            run();
        });
        column->addWidget(choice);
    };
    entry(MCPDebugKeys::localSharesAddFolder(), QStringLiteral("folder"), t("lan.share_folder", "共享文件夹"),
          t("lan.share_folder_desc", "选择一个目录共享给局域网"), [self] {
              if (self)
                  fireAndForget(self->addDirectory());
          });
    entry(MCPDebugKeys::localSharesAddFiles(), QStringLiteral("insert_drive_file"), t("lan.share_file", "共享文件"),
          t("lan.share_file_desc", "选择一个或多个文件共享给局域网"), [self] {
              if (self)
                  fireAndForget(self->addFiles());
          });
    sheet->setContent(content);
    // At most 82 percent of the window height but no less than 200: a 700 high window allows 574,
    // while one of 220 would give 180 and gets 200.
    sheet->setMaximumHeight(int(std::max(200.0, window()->height() * 0.82)));
    sheet->open();
    return sheet;
}

// Asks for the display name and returns it trimmed, or nullopt if the dialog is closed any other
// way. An empty name is returned as it is; addDirectory() treats it like a cancel. The proposal is
// taken by value so that the coroutine has its own copy.
QCoro::Task<std::optional<QString>> LocalSharesPage::showNameDialog(QString proposal)
{
    auto *dialog = new ResponsiveDialog(this);
    dialog->setObjectName(MCPDebugKeys::localShareNameDialog());
    dialog->setTitle(t("lan.share_name", "共享名称"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new QLabel(t("common.name", "名称"), content);
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;")
                             .arg(ThemeContextX::cssColor(ThemeContextX::semantic(this).textSecondary)));
    column->addWidget(label);
    auto *field = new QLineEdit(proposal, content);
    field->setObjectName(MCPDebugKeys::localShareNameField());
    field->setPlaceholderText(t("lan.share_name_hint", "输入在局域网中显示的名称"));
    field->setMinimumHeight(40);
    label->setBuddy(field);
    column->addWidget(field);
    dialog->setContent(content);
    AsyncResult<std::optional<QString>> answer;
    auto *cancel = new QPushButton(t("common.cancel", "取消"), dialog);
    cancel->setObjectName(MCPDebugKeys::localShareNameCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    auto *confirm = new QPushButton(t("common.confirm", "确定"), dialog);
    confirm->setObjectName(MCPDebugKeys::localShareNameConfirm());
    confirm->setProperty("variant", QStringLiteral("filled"));
    // Enter in the field does not confirm.
    confirm->setAutoDefault(false);
    confirm->setDefault(false);
    connect(confirm, &QPushButton::clicked, dialog, [dialog, field, answer]() mutable {
        // Must come before accept(), because that emits finished and the handler below resolves
        // with nullopt. The typed name has to be the first answer given.
        answer.resolve(field->text().trimmed());
        dialog->accept();
    });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Covers the cancel button, Escape and other ways of closing, so the waiting coroutine gets an
    // answer from them too.
    connect(dialog, &QDialog::finished, dialog, [answer]() mutable { answer.resolve(std::nullopt); });
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    dialog->open();
    // Focus after open(), with the text selected, so typing replaces the proposed name at once.
    field->setFocus();
    field->selectAll();
    const std::optional<QString> name = co_await answer;
    co_return name;
}

// Picks a folder, asks for its name, then adds it. Leaving either step, or giving an empty name,
// ends it without a change or message.
QCoro::Task<> LocalSharesPage::addDirectory()
{
    // The page can be closed during a co_await, after which this must not be used. The guard and
    // the container pointer are taken beforehand, so later steps need no member access until self
    // has been checked.
    QPointer<LocalSharesPage> self(this);
    ProviderContainer *container = &m_container;
    FolderPickRequest request(t("lan.select_dir_to_share", "选择要共享的目录"));
    auto pick = Platform::instance().filePicker->pickFolder(std::move(request));
    const std::optional<QString> folder = co_await pick;
    if (!folder || !self)
        co_return;
    // The folder's own name is the proposal, for example "Music" for a path ending in /Music.
    auto ask = showNameDialog(lanLastPathComponent(*folder));
    const std::optional<QString> name = co_await ask;
    if (!self || !name || name->isEmpty())
        co_return;
    auto add = container->notifier(localSharePathsProvider).addPath(*name, *folder, false, QString());
    // The notifier answers with an error text, or with nullopt on success. Success shows no
    // message here.
    const std::optional<QString> failure = co_await add;
    if (failure && self)
        ScaffoldMessengerX::showError(
            *container, lanTr(container, "lan.add_failed", "添加失败: {error}", {{QStringLiteral("error"), *failure}}));
}

// Adds the picked files one after another under their own names, without a name dialog, and
// reports once at the end.
QCoro::Task<> LocalSharesPage::addFiles()
{
    QPointer<LocalSharesPage> self(this);
    ProviderContainer *container = &m_container;
    FilePickRequest request({}, t("lan.select_file_to_share", "选择要共享的文件"));
    auto pick = Platform::instance().filePicker->pickFiles(std::move(request));
    const QStringList files = co_await pick;
    if (files.isEmpty() || !self)
        co_return;
    int success = 0;
    QStringList failures;
    // The loop does not check self: it uses just the container, so the remaining files are still
    // added if the page is closed meanwhile. Only the final message is dropped then.
    for (const QString &path : files) {
        const QString name = lanLastPathComponent(path);
        auto add = container->notifier(localSharePathsProvider).addPath(name, path, true, lanFileSuffix(name));
        const std::optional<QString> failure = co_await add;
        if (failure)
            failures << name + QStringLiteral(": ") + *failure;
        else
            ++success;
    }
    // One failed file does not stop the others. With 3 files and 1 failure, success is 2 and the
    // message names the counts 2 and 1 plus the first error text; the other errors are not listed.
    if (!self)
        co_return;
    if (!failures.isEmpty())
        ScaffoldMessengerX::showError(*container, lanTr(container, "lan.add_partial_success",
                                                        "成功 {success} 个，失败 {failed} 个: {error}",
                                                        {{QStringLiteral("success"), success},
                                                         {QStringLiteral("failed"), failures.size()},
                                                         {QStringLiteral("error"), failures.first()}}));
    else
        ScaffoldMessengerX::showSuccess(*container, lanTr(container, "lan.files_added", "已添加 {count} 个文件共享",
                                                          {{QStringLiteral("count"), files.size()}}));
}

// Asks before removing and does nothing unless the user confirms. The share is taken by value
// because the tile and list it came from can be replaced while the dialog is open.
QCoro::Task<> LocalSharesPage::confirmRemove(SharedPathInfo share)
{
    QPointer<LocalSharesPage> self(this);
    ProviderContainer *container = &m_container;
    AsyncResult<bool> answer;
    AppDialog::confirmDanger(
        this, t("lan.remove_share_title", "移除共享"),
        t("lan.remove_share_message", "确定要移除共享「{name}」吗？\n\n这不会删除本地文件，仅停止共享。",
          {{QStringLiteral("name"), share.name}}),
        [answer](std::optional<bool> confirmed) mutable { answer.resolve(confirmed.value_or(false)); },
        t("common.delete", "删除"), t("common.cancel", "取消"), MCPDebugKeys::localShareRemoveConfirm());
    const bool confirmed = co_await answer;
    if (!confirmed || !self)
        co_return;
    // Removal goes by id, so it does not depend on the share's position or name. The tile
    // disappears when the provider's new value triggers a render.
    auto remove = container->notifier(localSharePathsProvider).removePath(share.id);
    const std::optional<QString> failure = co_await remove;
    if (failure && self)
        ScaffoldMessengerX::showError(*container, lanTr(container, "lan.remove_failed", "移除失败: {error}",
                                                        {{QStringLiteral("error"), *failure}}));
}

// Column count, tile width, margins and button position come from the page size, so the whole body
// is built again.
void LocalSharesPage::resizeEvent(QResizeEvent *event)
{
    LanPushedPage::resizeEvent(event);
    render();
}
