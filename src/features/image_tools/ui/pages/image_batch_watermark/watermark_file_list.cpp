/*
 * Shows the state of a watermark batch and reports what the user asks for, without changing the
 * files itself. The list panel stacks a size bar over either a drop zone or the card grid, and the
 * bottom bar shows progress, results and the start and cancel buttons. State flows down through
 * the setState methods, which take a complete snapshot and may be called often, so the costly
 * styling and card building run only on a change. Requests flow back up, as signals from the panel
 * and as callbacks from the two bars.
 */
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_list.h"

#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_grid.h"
#include "features/image_tools/ui/widgets/nested_drop_area.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The fallbacks hold Chinese text as UTF-8 bytes, so they must be decoded with fromUtf8; a Latin-1
// conversion would garble them.
QString lookup(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {})
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

} // namespace

// The remove button is created here but not added to the grid, because its cell depends on the
// bar's width and on whether there is a mismatch. The closing arrange call decides that for the
// first time, and setState and resizeEvent repeat it.
WatermarkSizeBar::WatermarkSizeBar(ProviderContainer &container, const ThemeData &theme,
                                   std::function<void()> onRemoveUnmatched, QWidget *parent)
    : QFrame(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::watermarkSizeBar());
    setAttribute(Qt::WA_StyledBackground);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(16, 10, 16, 10);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(6);
    m_icon = new QLabel(this);
    m_text = new QLabel(this);
    m_text->setObjectName(MCPDebugKeys::watermarkSizeText());
    m_text->setWordWrap(true);
    // Ignoring the width hint lets the label take what the stretched column offers and wrap inside
    // it, so a long message does not force the panel wider.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_remove = makeTextButton(lookup(container, "image_tools.batch_watermark.remove_unmatched", "移除不符合的图片"),
                              QStringLiteral("delete_sweep"), ThemeDataVisualX::statusVisual(theme).warning, this);
    m_remove->setObjectName(MCPDebugKeys::watermarkRemoveUnmatched());
    connect(m_remove, &QPushButton::clicked, this, [onRemoveUnmatched = std::move(onRemoveUnmatched)] {
        // Calling an empty std::function throws, so a bar built without a callback simply ignores
        // the click.
        if (onRemoveUnmatched)
            onRemoveUnmatched();
    });
    m_grid->addWidget(m_icon, 0, 0, Qt::AlignTop);
    m_grid->addWidget(m_text, 0, 1);
    m_grid->setColumnStretch(1, 1);
    arrange();
}

WatermarkSizeBar::~WatermarkSizeBar() = default;

QString WatermarkSizeBar::text() const
{
    return m_text->text();
}

// Text and button state are updated on each call, while colours, icon and button placement change
// only when the mismatch flag differs from the one last styled. A run that merely disables the
// button therefore costs no restyling.
void WatermarkSizeBar::setState(bool mismatch, const QString &text, bool removeEnabled)
{
    m_mismatch = mismatch;
    m_remove->setEnabled(removeEnabled);
    if (m_text->text() != text)
        m_text->setText(text);
    // Style sheets are costly to apply; a batch adds files one by one.
    if (m_styledMismatch == mismatch)
        return;
    m_styledMismatch = mismatch;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    const QColor colour = mismatch ? status.warning : status.success;
    setStyleSheet(QStringLiteral("#watermark_size_bar { background: %1; }")
                      .arg(cssColor(mismatch ? status.warningContainer : status.successContainer)));
    m_icon->setPixmap(
        AppIcons::pixmap(mismatch ? QStringLiteral("warning") : QStringLiteral("check_circle"), colour, 20));
    m_text->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cssColor(colour)));
    // At most three lines.
    m_text->setMaximumHeight(m_text->fontMetrics().lineSpacing() * 3 + 2);
    // The mismatch flag also decides whether the button is shown, so the grid has to be redone
    // along with the colours.
    arrange();
}

void WatermarkSizeBar::arrange()
{
    // The button is taken out before it is placed again, since it moves between two cells. While
    // the sizes match it stays out of the grid and hidden, so it takes up no row or column.
    m_grid->removeWidget(m_remove);
    m_remove->setVisible(m_mismatch);
    // Recorded even when the button is hidden, because resizeEvent compares against it to notice
    // that the width class has changed.
    m_beside = AppLayoutConstraints::isMediumOrWider(width());
    if (!m_mismatch)
        return;
    if (m_beside)
        m_grid->addWidget(m_remove, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    else
        m_grid->addWidget(m_remove, 1, 0, 1, 3, Qt::AlignRight);
}

void WatermarkSizeBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Rearranges only when the width crosses the breakpoint, not on each pixel of a drag.
    if (m_beside != AppLayoutConstraints::isMediumOrWider(width()))
        arrange();
}

// Children are built before the closing setState call, which touches the size bar, both views and
// the total label. The card callback must already be stored by then, because buildGridView hands
// it to the grid.
WatermarkListPanel::WatermarkListPanel(ProviderContainer &container, const ThemeData &theme,
                                       std::function<QWidget *(int)> buildCard, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
    , m_buildCard(std::move(buildCard))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::watermarkListPanel());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_sizeBar = new WatermarkSizeBar(
        m_container, m_theme, [this] { Q_EMIT removeUnmatchedRequested(); }, content);
    m_sizeBar->hide();
    column->addWidget(m_sizeBar);
    m_views = new QStackedWidget(content);
    // The order fixes the page numbers: setState selects 0 for the drop zone and 1 for the grid.
    m_views->addWidget(buildDropZone());
    m_views->addWidget(buildGridView());
    column->addWidget(m_views, 1);
    // The drop area wraps the size bar and both views, so files can also be dropped onto a batch
    // that already has cards. The panel only forwards what it reports.
    m_dropArea = new NestedDropArea(content, {}, this);
    connect(m_dropArea, &NestedDropArea::draggingChanged, this, &WatermarkListPanel::draggingChanged);
    connect(m_dropArea, &NestedDropArea::filesDropped, this, &WatermarkListPanel::filesDropped);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_dropArea);
    setState({}, true);
}

WatermarkListPanel::~WatermarkListPanel() = default;

// Builds the page for an empty batch. A click on the card itself asks for files just as the first
// button does, and the second button asks for a folder. The line of text, the border and the badge
// picture depend on dragging, so setState fills them in.
QWidget *WatermarkListPanel::buildDropZone()
{
    auto *zone = new TappableCard([this] { Q_EMIT selectFilesRequested(); });
    m_dropZone = zone;
    zone->setObjectName(MCPDebugKeys::watermarkDropZone());
    zone->setCursor(Qt::PointingHandCursor);
    auto *outer = new QVBoxLayout(zone);
    outer->setContentsMargins(24, 24, 24, 24);
    // In a low window the box scrolls instead of squeezing the text and buttons or forcing the
    // page taller.
    auto *scroll = new QScrollArea(zone);
    // A scroll area accepts keyboard focus by default, which would add a tab stop with nothing to
    // operate.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_dropBox = new QFrame;
    m_dropBox->setObjectName(MCPDebugKeys::watermarkDropBox());
    auto *column = new QVBoxLayout(m_dropBox);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(12);
    // This stretch and the one after the button row share the spare height and keep the contents
    // centred vertically.
    column->addStretch();
    m_dropBadge = new QLabel(m_dropBox);
    m_dropBadge->setObjectName(MCPDebugKeys::watermarkDropBadge());
    // The 36 px corner radius set in setState is half of this side and makes the badge a circle,
    // so the two numbers must change together.
    m_dropBadge->setFixedSize(72, 72);
    m_dropBadge->setAlignment(Qt::AlignCenter);
    column->addWidget(m_dropBadge, 0, Qt::AlignHCenter);
    m_dropLine = makeTextLabel({}, m_theme.textTheme.titleMedium, m_theme.colorScheme.onSurface, m_dropBox);
    m_dropLine->setObjectName(MCPDebugKeys::watermarkDropLine());
    m_dropLine->setAlignment(Qt::AlignCenter);
    m_dropLine->setWordWrap(true);
    column->addWidget(m_dropLine);
    QLabel *hint =
        makeTextLabel(lookup(m_container, "image_tools.batch_watermark.supported_formats",
                             "支持 JPG、PNG、WebP 格式\n批量水印要求所有图片尺寸一致\n支持拖拽文件夹（自动递归扫描）"),
                      m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary, m_dropBox);
    hint->setObjectName(MCPDebugKeys::watermarkDropHint());
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    QPushButton *files = makeFilledButton(lookup(m_container, "image_tools.common.select_image", "选择图片"),
                                          QStringLiteral("add_photo_alternate"), m_theme, m_dropBox);
    files->setObjectName(MCPDebugKeys::watermarkDropSelectFiles());
    QPushButton *folder =
        makeOutlinedButton(lookup(m_container, "image_tools.batch_watermark.add_folder", "选择文件夹"),
                           QStringLiteral("folder_open"), m_theme, m_dropBox);
    folder->setObjectName(MCPDebugKeys::watermarkDropSelectFolder());
    connect(files, &QPushButton::clicked, this, &WatermarkListPanel::selectFilesRequested);
    connect(folder, &QPushButton::clicked, this, &WatermarkListPanel::selectFolderRequested);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(12);
    buttonRow->addStretch();
    buttonRow->addWidget(files);
    buttonRow->addWidget(folder);
    buttonRow->addStretch();
    column->addLayout(buttonRow);
    column->addStretch();
    scroll->setWidget(m_dropBox);
    outer->addWidget(scroll);
    return zone;
}

// Builds the page for a batch with files. The toolbar sits above the grid and outside its scroll
// area, so adding more stays possible at any scroll position. Its buttons emit the same signals as
// those of the drop zone.
QWidget *WatermarkListPanel::buildGridView()
{
    auto *view = new QWidget;
    view->setObjectName(MCPDebugKeys::watermarkGridView());
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *toolbar = new QWidget(view);
    toolbar->setObjectName(MCPDebugKeys::watermarkGridToolbar());
    auto *flow = new WrapLayout(toolbar, 12, 8);
    flow->setContentsMargins(16, 10, 16, 10);
    QPushButton *add = makeFilledButton(lookup(m_container, "image_tools.batch_watermark.add_image", "添加图片"),
                                        QStringLiteral("add_photo_alternate"), m_theme, toolbar);
    add->setObjectName(MCPDebugKeys::watermarkAddImages());
    QPushButton *folder =
        makeOutlinedButton(lookup(m_container, "image_tools.batch_watermark.add_folder", "添加文件夹"),
                           QStringLiteral("create_new_folder"), m_theme, toolbar);
    folder->setObjectName(MCPDebugKeys::watermarkAddFolder());
    connect(add, &QPushButton::clicked, this, &WatermarkListPanel::selectFilesRequested);
    connect(folder, &QPushButton::clicked, this, &WatermarkListPanel::selectFolderRequested);
    m_total =
        makeTextLabel({}, m_theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(m_theme).textSecondary, toolbar);
    m_total->setObjectName(MCPDebugKeys::watermarkTotal());
    // The wrapping row holds buttons and plain text. Giving the label a button's height lets its
    // vertical centring line the text up with the button captions.
    m_total->setMinimumHeight(add->sizeHint().height());
    m_total->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    flow->addWidget(add);
    flow->addWidget(folder);
    flow->addWidget(m_total);
    column->addWidget(toolbar);
    column->addWidget(makeDividerLine(m_theme, Qt::Horizontal, view));
    m_grid = new WatermarkFileGrid(240, 12, m_buildCard, view);
    column->addWidget(m_grid, 1);
    return view;
}

// Applies a snapshot to the whole panel. Pass rebuildCards when files changed in place or were
// reordered, because with an unchanged count the grid would otherwise keep its old cards.
void WatermarkListPanel::setState(const WatermarkListState &state, bool rebuildCards)
{
    // Must be read before m_state is overwritten, or the count would never seem to change.
    const bool countChanged = state.count != m_state.count;
    m_state = state;
    // The bar needs both dimensions, so it stays hidden until a reference size is known.
    const bool hasReference = state.referenceWidth && state.referenceHeight;
    m_sizeBar->setVisible(hasReference);
    if (hasReference) {
        const QString size = QStringLiteral("%1 x %2").arg(*state.referenceWidth).arg(*state.referenceHeight);
        const QString text = state.sizeMismatch
                                 ? lookup(m_container, "image_tools.batch_watermark.size_mismatch",
                                          "检测到不同尺寸的图片，批量水印要求所有图片尺寸一致 ({sizes})",
                                          {{QStringLiteral("sizes"), size}})
                                 : lookup(m_container, "image_tools.batch_watermark.size_info",
                                          "图片尺寸: {size}，共 {count} 张",
                                          {{QStringLiteral("size"), size}, {QStringLiteral("count"), state.count}});
        // Unmatched files cannot be removed during a run, because that would shift the indexes the
        // run and the cards refer to.
        m_sizeBar->setState(state.sizeMismatch, text, !state.processing);
    }
    m_views->setCurrentIndex(state.count > 0 ? 1 : 0);
    m_total->setText(lookup(m_container, "image_tools.batch_watermark.total_images", "共 {count} 张图片",
                            {{QStringLiteral("count"), state.count}}));

    // The drop box is restyled only when dragging starts or ends. Adding files during a batch
    // passes through here repeatedly without touching the style sheets.
    if (m_styledDragging != state.dragging) {
        m_styledDragging = state.dragging;
        const ColorScheme &scheme = m_theme.colorScheme;
        m_dropLine->setText(
            state.dragging
                ? lookup(m_container, "image_tools.batch_watermark.release_to_add", "松开以添加文件")
                : lookup(m_container, "image_tools.batch_watermark.drop_hint", "点击选择图片或拖放图片/文件夹到这里"));
        m_dropBox->setStyleSheet(
            QStringLiteral("#watermark_drop_box { border: 2px %1 %2; border-radius: 16px; background: %3; }")
                .arg(state.dragging ? QStringLiteral("solid") : QStringLiteral("dashed"),
                     cssColor(state.dragging ? scheme.primary : m_theme.divider.color),
                     cssColor(state.dragging ? withOpacity(scheme.primary, 0.08) : QColor(Qt::transparent))));
        m_dropBadge->setPixmap(AppIcons::pixmap(
            state.dragging ? QStringLiteral("download") : QStringLiteral("add_photo_alternate"), scheme.primary, 36));
        m_dropBadge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 36px; }")
                                       .arg(cssColor(withOpacity(scheme.primary, state.dragging ? 0.2 : 0.1))));
    }
    if (countChanged)
        m_grid->setCount(state.count, rebuildCards || state.count < m_grid->count());
    else if (rebuildCards)
        m_grid->refreshAll();
}

// Both buttons are created once and setState shows one of them at a time, so start and cancel are
// never offered together. The final call with an empty state hides the status parts until there is
// something to tell.
WatermarkBottomBar::WatermarkBottomBar(ProviderContainer &container, const ThemeData &theme,
                                       std::function<void()> onStart, std::function<void()> onCancel, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::watermarkBottomBar());
    AppFeedbackListener::keepClearOfNotices(this);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#watermark_bottom_bar { background: %1; border-top: 1px solid %2; }")
                      .arg(cssColor(theme.card.fill.isValid() ? theme.card.fill : theme.colorScheme.surface),
                           cssColor(theme.divider.color)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_status = new QLabel(this);
    m_status->setObjectName(MCPDebugKeys::watermarkBottomStatus());
    m_cancel = makeOutlinedButton(lookup(container, "image_tools.common.cancel", "取消"), QStringLiteral("close"),
                                  theme, this);
    m_cancel->setObjectName(MCPDebugKeys::watermarkCancel());
    connect(m_cancel, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    m_start = makeFilledButton(lookup(container, "image_tools.batch_watermark.start_processing", "开始处理"),
                               QStringLiteral("play_arrow"), theme, this);
    m_start->setObjectName(MCPDebugKeys::watermarkStart());
    connect(m_start, &QPushButton::clicked, this, [onStart = std::move(onStart)] {
        if (onStart)
            onStart();
    });
    row->addWidget(m_icon);
    row->addWidget(m_status);
    row->addWidget(m_cancel);
    row->addStretch();
    row->addWidget(m_start);
    column->addLayout(row);
    m_failed = makeTextLabel({}, theme.textTheme.bodySmall, ThemeDataVisualX::statusVisual(theme).error, this);
    m_failed->setObjectName(MCPDebugKeys::watermarkFailedItems());
    // The list of failed names can be long; ignoring its width hint keeps it from setting a
    // minimum width for the page.
    m_failed->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_failed);
    setState({});
}

WatermarkBottomBar::~WatermarkBottomBar() = default;

// Names at most three items. Four items a, b, c, d give "a, b, c...", exactly three give no dots,
// and an empty list gives an empty text.
QString WatermarkBottomBar::failedItemsText(const QStringList &items)
{
    QString text = items.mid(0, 3).join(QStringLiteral(", "));
    if (items.size() > 3)
        text += QStringLiteral("...");
    return text;
}

// Chooses between three displays: progress during a run, counts once something succeeded or
// failed, and nothing before the first result. Progress comes first, so counts that grow during
// the run are not shown until it ends.
void WatermarkBottomBar::setState(const WatermarkBottomState &state)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    const bool hasCounts = state.succeeded > 0 || state.failed > 0;
    if (state.processing) {
        m_icon->setPixmap(AppIcons::pixmap(QStringLiteral("autorenew"), m_theme.colorScheme.primary, 18));
        m_status->setText(lookup(m_container, "image_tools.common.processing_count", "处理中: {index}/{total}",
                                 {{QStringLiteral("index"), state.processed}, {QStringLiteral("total"), state.total}}));
    } else if (hasCounts) {
        // A single failure is enough for the warning icon, however many files succeeded.
        m_icon->setPixmap(state.failed > 0 ? AppIcons::pixmap(QStringLiteral("info"), status.warning, 18)
                                           : AppIcons::pixmap(QStringLiteral("check_circle"), status.success, 18));
        m_status->setText(
            lookup(m_container, "image_tools.common.completed_count", "成功: {success}, 失败: {failed}",
                   {{QStringLiteral("success"), state.succeeded}, {QStringLiteral("failed"), state.failed}}));
    }
    // In the idle state the icon and label keep their former contents, so hiding them is what
    // removes an old result from view.
    m_icon->setVisible(state.processing || hasCounts);
    m_status->setVisible(state.processing || hasCounts);
    m_cancel->setVisible(state.processing);
    m_start->setVisible(!state.processing);
    m_start->setEnabled(state.canProcess);
    // Failures are listed only after the run, when the list no longer grows.
    const bool showFailed = !state.processing && !state.failedItems.isEmpty();
    m_failed->setVisible(showFailed);
    if (showFailed) {
        const QString text = lookup(m_container, "image_tools.common.failed_items", "失败项: {items}",
                                    {{QStringLiteral("items"), failedItemsText(state.failedItems)}});
        m_failed->setToolTip(text);
        // The 32 px are the column's left and right margins of 16 each, so a bar 632 px wide
        // leaves 600 for the text. The lower bound of 40 covers a bar that has hardly any width
        // yet. The tooltip and the fullText property keep the uncut text.
        m_failed->setText(m_failed->fontMetrics().elidedText(text, Qt::ElideRight, std::max(40, width() - 32)));
        m_failed->setProperty("fullText", text);
    }
}
