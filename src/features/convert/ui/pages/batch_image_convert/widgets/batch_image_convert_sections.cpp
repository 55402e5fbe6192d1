/*
 * Shows a batch of pictures in two widgets: a header card with the counts and the folder buttons,
 * and a grid with one tile per picture. The card's content is set through setState, and its
 * buttons only emit signals for the owner to act on. The grid shares the caller's model with a
 * list view, whose delegate paints the tiles from the model's roles. A click on a tile's open
 * button and Space or Enter on the current tile end in the same openRequested signal. Everything
 * about the grid's size follows from its width: relayout passes one cell size to the delegate and
 * the view, then fixes the height to fit all rows.
 */
#include "features/convert/ui/pages/batch_image_convert/widgets/batch_image_convert_sections.h"

#include "core/debug/keys/convert.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/focus/scroll_to_focus.h"
#include "core/widgets/focus/tile_focus_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/ui/pages/batch_image_convert/widgets/batch_image_models.h"

#include <QtCore/QItemSelectionModel>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = BatchImageFileGrid::kTileGap;
constexpr double kMaxTileWidth = 320;
// Width divided by height of a tile without its gap, so a tile 238 wide is 85 high.
constexpr double kAspect = 2.8;
constexpr int kOpenSide = 28;

// The tile inside its grid cell: the cell holds half the gap on each side,
// where the keyboard's ring is drawn.
QRect tileRect(const QRect &cell)
{
    // Integer halves: an odd gap would leave its spare pixel in the tile and make it one larger
    // than tileSize() reports.
    return cell.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
}

// Painting, the click test, the tooltip and openButtonRect() all take the button from here, so
// moving it in this one place keeps them in step.
QRect openRectIn(const QRect &tile)
{
    // QRect::right() is the last pixel inside, so a tile from 0 with width 238 has right 237 and
    // its button starts at 237 - 8 - 28 = 201.
    return QRect(tile.right() - 8 - kOpenSide, tile.center().y() - kOpenSide / 2, kOpenSide, kOpenSide);
}

// Paints a file as a card with icon, name and status, and handles the mouse on its open button.
// The button is painted rather than being a widget, so each handler compares the pointer with
// openRectIn() itself. A row has a button exactly when its OpenablePathRole is not empty.
class BatchTileDelegate final : public QStyledItemDelegate
{
public:
    // The parent does two jobs: it owns the delegate, since a view does not own the delegate set
    // on it, and it is the widget that keepThemeCurrent is given along with m_theme. With a parent
    // that is not a widget that call is skipped.
    BatchTileDelegate(const ThemeData &theme, BatchImageFileGrid *grid, QString openTip, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_theme(theme)
        , m_grid(grid)
        , m_openTip(std::move(openTip))
    {
        if (auto *owner = qobject_cast<QWidget *>(parent))
            keepThemeCurrent(owner, m_theme);
        const ColorScheme &scheme = theme.colorScheme;
        // Rendered once here instead of on each paint. The pixel ratio is fixed at 2, and paint()
        // draws into a rectangle of the nominal size, which scales the pixmap to it.
        m_icon = AppIcons::pixmap(QStringLiteral("image"), scheme.primary, 22, 2.0);
        m_open = AppIcons::pixmap(QStringLiteral("open_in_new"), scheme.primary, 18, 2.0);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &scheme = m_theme.colorScheme;
        const QRect tile = tileRect(option.rect);
        // The view uses one painter for all tiles, so pen, brush, font and render hint are put
        // back at the end. An early return added in between would have to restore too.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const auto status = BatchImageStatus(index.data(BatchImageListModel::StatusRole).toInt());
        const StatusVisualTheme visual = ThemeDataVisualX::statusVisual(m_theme);
        // The border a file keeps in any state other than the three below.
        QColor border = withOpacity(scheme.outlineVariant, 0.6);
        if (status == BatchImageStatus::processing)
            border = scheme.primary;
        else if (status == BatchImageStatus::completed)
            border = withOpacity(visual.success, 0.5);
        else if (status == BatchImageStatus::failed)
            border = withOpacity(scheme.error, 0.5);
        painter->setPen(QPen(border, 1));
        painter->setBrush(scheme.surfaceContainerLow);
        // A one pixel pen is centred on its path. Moving the path in by half a pixel puts the
        // stroke on whole pixels inside the tile.
        painter->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

        const QRect iconBox(tile.left() + 12, tile.center().y() - 18, 36, 36);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(scheme.primary, 0.1));
        painter->drawRoundedRect(iconBox, 10, 10);
        // QRect::center() rounds down: in the 36 wide box it is 17 from the left, so minus 10
        // gives 7 free pixels on either side of the 22 wide icon.
        painter->drawPixmap(QRect(iconBox.center().x() - 10, iconBox.center().y() - 10, 22, 22), m_icon);

        const QString openable = index.data(BatchImageListModel::OpenablePathRole).toString();
        // The text may run to 12 pixels from the edge, or to 8 before the button if there is one.
        // In a tile from 0 with width 238 the text starts at 59, so its width is 225 - 59 = 166
        // without a button and 193 - 59 = 134 with one.
        const int right = openable.isEmpty() ? tile.right() - 12 : openRectIn(tile).left() - 8;
        const int textLeft = iconBox.right() + 12;
        // The floor keeps the width positive for eliding and drawing when a tile is too narrow for
        // icon and button.
        const int textWidth = std::max(10, right - textLeft);
        QFont nameFont = option.font;
        nameFont.setPixelSize(int(m_theme.textTheme.bodyMedium.size));
        nameFont.setWeight(QFont::DemiBold);
        QFont statusFont = option.font;
        statusFont.setPixelSize(int(m_theme.textTheme.bodySmall.size));
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics statusMetrics(statusFont);
        // Both lines and the 2 pixels between them are centred as one block, so the pair stays in
        // the middle whatever the font sizes.
        const int block = nameMetrics.height() + 2 + statusMetrics.height();
        const int top = tile.center().y() - block / 2;
        painter->setFont(nameFont);
        painter->setPen(scheme.onSurface);
        painter->drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
        painter->setFont(statusFont);
        painter->setPen(ThemeDataVisualX::semantic(m_theme).textSecondary);
        painter->drawText(QRect(textLeft, top + nameMetrics.height() + 2, textWidth, statusMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          statusMetrics.elidedText(index.data(BatchImageListModel::StatusTextRole).toString(),
                                                   Qt::ElideRight, textWidth));
        if (!openable.isEmpty()) {
            const QRect button = openRectIn(tile);
            painter->setBrush(withOpacity(scheme.primary, 0.08));
            painter->setPen(Qt::NoPen);
            painter->drawEllipse(button);
            // The same rounding as for the file icon: the centre of 28 is at 13, and minus 8
            // leaves 5 pixels around the 18 wide icon.
            painter->drawPixmap(QRect(button.center().x() - 8, button.center().y() - 8, 18, 18), m_open);
        }
        // Set for the view's current tile while the view has the keyboard. The ring comes last so
        // that nothing of the tile covers it.
        if (option.state & QStyle::State_HasFocus)
            paintTileFocusRing(painter, m_theme, tile, 12);
        painter->restore();
    }

    // The same for every row, which the view's uniform item sizes rely on. relayout() must call
    // setCell() whenever the width changes.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return m_cell; }
    void setCell(const QSize &cell) { m_cell = cell; }

    // The view passes mouse events here although its edit triggers are off. Only a left release on
    // the button is consumed; returning false leaves anything else to the view's usual handling.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QString openable = index.data(BatchImageListModel::OpenablePathRole).toString();
        if (mouse->button() != Qt::LeftButton || openable.isEmpty()
            || !openRectIn(tileRect(option.rect)).contains(mouse->position().toPoint()))
            return false;
        // Emitted on the grid's behalf, so listeners need not tell a click from a key press.
        Q_EMIT m_grid->openRequested(openable);
        return true;
    }

    // Gives the tip over the button only, and only where a click would open something. Elsewhere
    // the base class decides, which shows the model's own tooltip if it has one.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && !index.data(BatchImageListModel::OpenablePathRole).toString().isEmpty()
            && openRectIn(tileRect(option.rect)).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), m_openTip, view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    ThemeData m_theme;
    BatchImageFileGrid *m_grid;
    QString m_openTip;
    QPixmap m_icon;
    QPixmap m_open;
    // Only a starting value: the grid's constructor ends in relayout(), which replaces it.
    QSize m_cell{200, 80};
};

// The header's buttons: one row where there is room, else wrapped onto
// further rows at the right, so longer words never push the card wider
// than its column. The row asks for the height its runs need at its width.
class HeaderActions final : public QWidget
{
public:
    explicit HeaderActions(QWidget *parent)
        : QWidget(parent)
        , m_layout(new WrapLayout(this, kActionGap, 8))
    {
        m_layout->setRunAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    void add(QPushButton *button) { m_layout->addWidget(button); }

    // All buttons side by side, which the card gives whenever it can.
    QSize sizeHint() const override
    {
        // Starts one gap below zero because each button adds its width plus a gap. Three buttons
        // 100 wide give -10 + 3 * 110 = 320, which is three widths and two gaps.
        QSize row(-kActionGap, 0);
        for (int i = 0; i < m_layout->count(); ++i) {
            const QSize hint = m_layout->itemAt(i)->sizeHint();
            row = QSize(row.width() + hint.width() + kActionGap, std::max(row.height(), hint.height()));
        }
        // Without buttons the sum would still be -10, so it is raised to an empty size.
        return row.expandedTo(QSize(0, 0));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Wrapping needs more height than sizeHint() asks for, so the minimum is raised to what
        // the rows take at this width. It falls again when the buttons fit in fewer rows. The
        // height depends on the width alone, so the resize this causes ends with the same value.
        setMinimumHeight(m_layout->heightForWidth(width()));
    }

private:
    // Used both by the layout and by sizeHint(). If the two differed, the hint would no longer
    // match a full row.
    static constexpr int kActionGap = 10;
    WrapLayout *m_layout;
};

} // namespace

// The container is kept as a reference for later translations, so it must outlive the card. The
// theme is read here and not stored.
BatchImageHeaderCard::BatchImageHeaderCard(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::batchImageHeaderCard());
    const ColorScheme &scheme = theme.colorScheme;
    // The selector matches by object name, so the name set above must equal the one written here.
    // It also keeps the background off the child widgets.
    setStyleSheet(QStringLiteral("#batch_image_header_card { background: %1; border-radius: 16px; }")
                      .arg(cssColor(withOpacity(scheme.primaryContainer, 0.35))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    auto *tile = new QLabel(this);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }")
                            .arg(cssColor(withOpacity(scheme.primary, 0.12))));
    tile->setPixmap(AppIcons::pixmap(QStringLiteral("burst_mode"), scheme.primary, 24, devicePixelRatioF()));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = makeTextLabel(text("convert_tools.batch.title", "批量图片转换"), theme.textTheme.titleMedium,
                                  scheme.onSurface, this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    texts->addWidget(title);
    const QColor muted = ThemeDataVisualX::semantic(theme).textSecondary;
    m_count = makeTextLabel({}, theme.textTheme.bodySmall, muted, this);
    m_count->setObjectName(MCPDebugKeys::batchImageCount());
    texts->addWidget(m_count);
    m_output = makeTextLabel({}, theme.textTheme.bodySmall, muted, this);
    m_output->setObjectName(MCPDebugKeys::batchImageOutput());
    // Ignored keeps a long folder path from widening the card. The label takes the width it is
    // given and elideOutput() cuts the text to it.
    m_output->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_output);
    // Kept together at the top when wrapped buttons make the card taller.
    texts->addStretch();
    row->addLayout(texts, 1);
    // One row of the button table. The requested member is the card's signal that a click is
    // passed on to.
    struct Action
    {
        QString text;
        const char *icon;
        const char *key;
        const char *variant;
        void (BatchImageHeaderCard::*requested)();
    };
    const QList<Action> actions{
        {text("convert_tools.batch.scan_folder", "扫描文件夹"), "folder_open",
         MCPDebugKeys::text::convertLiteBatchPickFolder, "outlined", &BatchImageHeaderCard::scanFolderRequested},
        {text("convert_tools.detection.select_files", "选择文件"), "folder_open",
         MCPDebugKeys::text::convertLiteBatchPickFiles, "tonal", &BatchImageHeaderCard::pickFilesRequested},
        {text("document_tools.output_dir", "输出目录"), "drive_folder_upload",
         MCPDebugKeys::text::convertLiteBatchPickOutputDir, "outlined",
         &BatchImageHeaderCard::pickOutputFolderRequested}};
    auto *buttons = new HeaderActions(this);
    for (const Action &action : actions) {
        QPushButton *button = makeOutlinedButton(action.text, QString::fromLatin1(action.icon), theme, buttons);
        button->setProperty("variant", QString::fromLatin1(action.variant));
        button->setObjectName(QString::fromLatin1(action.key));
        // Connects signal to signal: the card's signals take no argument, so the checked flag of
        // clicked is dropped.
        connect(button, &QPushButton::clicked, this, action.requested);
        buttons->add(button);
        // Remembered so that setState() can switch all of them together.
        m_buttons << button;
    }
    row->addWidget(buttons, 0, Qt::AlignVCenter);
    // Must stay last: it writes to both labels and walks the buttons created above.
    setState(0, std::nullopt, false);
}

BatchImageHeaderCard::~BatchImageHeaderCard() = default;

QString BatchImageHeaderCard::text(const char *key, const char *fallback) const
{
    // Keys are plain ASCII, but the fallbacks hold Chinese text and have to be decoded as UTF-8.
    return i18n::tr(&m_container, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Replaces everything the card shows, so callers pass the full state each time. Without a folder
// the output line is hidden, and during a run the buttons are disabled.
void BatchImageHeaderCard::setState(int count, const std::optional<QString> &outputFolder, bool converting)
{
    m_count->setText(count > 0 ? i18n::tr(&m_container, QStringLiteral("convert_tools.batch.selected_count"),
                                          QStringLiteral("已选择 {count} 个文件"), {{QStringLiteral("count"), count}})
                               : text("convert_tools.batch.no_files", "请选择图片文件"));
    // The full text is kept apart from the label, because the label may show a shortened form. The
    // tooltip, outputText() and every later eliding start from this copy.
    m_outputText = outputFolder
                       ? i18n::tr(&m_container, QStringLiteral("convert_tools.batch.output"),
                                  QStringLiteral("输出：{folder}"), {{QStringLiteral("folder"), *outputFolder}})
                       : QString();
    m_output->setVisible(outputFolder.has_value());
    m_output->setToolTip(m_outputText);
    elideOutput();
    for (QPushButton *button : m_buttons)
        button->setEnabled(!converting);
}

QString BatchImageHeaderCard::countText() const
{
    return m_count->text();
}

QString BatchImageHeaderCard::outputText() const
{
    return m_outputText;
}

void BatchImageHeaderCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    elideOutput();
}

void BatchImageHeaderCard::elideOutput()
{
    // Always cuts the full text, never the label's current one, so a wider card shows more of the
    // path again. Eliding in the middle keeps both the start and the last folder readable. The
    // floor of 40 covers a label that has no real width yet.
    m_output->setText(
        m_output->fontMetrics().elidedText(m_outputText, Qt::ElideMiddle, std::max(40, m_output->width())));
}

// The model is shared with the caller, must not be null and must outlive the grid's use of it,
// since even the first relayout() reads its row count.
BatchImageFileGrid::BatchImageFileGrid(ProviderContainer &container, const ThemeData &theme, BatchImageListModel *model,
                                       QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(MCPDebugKeys::batchImageFileGrid());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Placed by hand, not by a layout: the view is one pixel wider than the grid.
    m_empty =
        makeTextLabel(i18n::tr(&container, QStringLiteral("convert_tools.batch.empty"), QStringLiteral("暂无文件")),
                      theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(theme).textSecondary, this);
    m_empty->setObjectName(MCPDebugKeys::batchImageGridEmpty());
    m_empty->setAlignment(Qt::AlignCenter);
    m_view = new QListView(this);
    m_view->setObjectName(MCPDebugKeys::batchImageGridView());
    // Read by the title above the list.
    m_view->setAccessibleName(
        i18n::tr(&container, QStringLiteral("convert_tools.batch.title"), QStringLiteral("批量图片转换")));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setViewMode(QListView::ListMode);
    m_view->setFlow(QListView::LeftToRight);
    m_view->setWrapping(true);
    m_view->setResizeMode(QListView::Adjust);
    // Lets the view reuse one item's size instead of asking for each, which holds because every
    // cell is equal.
    m_view->setUniformItemSizes(true);
    // Items are laid out 500 at a time with events handled in between, so a very long list does
    // not block the window.
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(500);
    // Nothing can be selected, but the current index still moves with the arrows, and that is what
    // the focus ring and the keys use.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view is made as tall as its content, so a scroll bar of its own would have nothing to
    // scroll.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setMouseTracking(true);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_view->setItemDelegate(new BatchTileDelegate(
        theme, this,
        i18n::tr(&container, QStringLiteral("convert_tools.batch.open_output"), QStringLiteral("打开输出文件")),
        m_view));
    // Has to come before the connection below: setModel() gives the view a new selection model,
    // and one connected earlier would fall silent.
    m_view->setModel(m_model);
    // On the view and not its viewport, because key events go to the widget that has the focus.
    m_view->installEventFilter(this);
    // The view grows with its files and the page scrolls it: the arrows keep
    // the current tile in the page's view.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // Without the focus test, a change of the current tile that did not come from the
        // keyboard's view could scroll the page. visualRect() is in viewport coordinates, hence
        // the viewport as the widget.
        if (current.isValid() && m_view->hasFocus())
            ScrollToFocus::showArea(m_view->viewport(), m_view->visualRect(current));
    });
    // Only changes in the number of rows need a new layout. A status change leaves the height as
    // it is and just repaints the tile.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { relayout(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { relayout(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { relayout(); });
    relayout();
}

BatchImageFileGrid::~BatchImageFileGrid() = default;

int BatchImageFileGrid::columnsFor(int width) const
{
    // Rounding up keeps a tile from growing past the maximum. With a gap of 12 a width of 1000
    // gives 1000 / 332 = 3.01, so 4 columns of narrower tiles rather than 3 that are too wide.
    // Zero width still gives one column.
    return std::max(1, int(std::ceil(width / (kMaxTileWidth + kGap))));
}

// The cells fill the width; each holds its tile and half the gap around it.
QSize BatchImageFileGrid::cellSizeFor(int width) const
{
    // At 1000 and 4 columns the cell is 250 wide; with a gap of 12 the tile is 238 by 85 and the
    // cell 97 high. The division drops a remainder, leaving up to columns - 1 pixels free at the
    // right. The lower bound keeps the tile at least one pixel wide.
    const int cellWidth = std::max(kGap + 1, std::max(1, width) / columnsFor(width));
    return {cellWidth, int(std::lround((cellWidth - kGap) / kAspect)) + kGap};
}

QSize BatchImageFileGrid::tileSize() const
{
    return cellSizeFor(width()) - QSize(kGap, kGap);
}

int BatchImageFileGrid::heightForWidth(int width) const
{
    const int rows = m_model->rowCount();
    // Room for the centred text that stands in for an empty list.
    if (rows == 0)
        return 240;
    const int columns = columnsFor(width);
    // Rounds the row count up: 9 files in 4 columns make (9 + 3) / 4 = 3 rows, so 3 * 97 = 291
    // pixels.
    return ((rows + columns - 1) / columns) * cellSizeFor(width).height();
}

// The rectangle is in the viewport's coordinates, which match the grid's because the view sits at
// 0, 0 without a frame. It is empty for a file that has nothing to open.
QRect BatchImageFileGrid::openButtonRect(int row) const
{
    const QModelIndex index = m_model->index(row);
    if (m_model->data(index, BatchImageListModel::OpenablePathRole).toString().isEmpty())
        return {};
    return openRectIn(tileRect(m_view->visualRect(index)));
}

void BatchImageFileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool BatchImageFileGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Space or Enter on the keyboard's tile opens its output, as a click on
    // its open button does.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *press = static_cast<QKeyEvent *>(event);
        const int key = press->key();
        const bool open = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        // With no current tile the index is invalid and yields an empty string, so the key goes on
        // to the view.
        const QString openable = m_view->currentIndex().data(BatchImageListModel::OpenablePathRole).toString();
        // Enter on the number pad carries the keypad modifier, so that one is ignored. Any other
        // modifier leaves the key alone.
        if (open && (press->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !openable.isEmpty()) {
            Q_EMIT openRequested(openable);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs after each resize and each change in row count. It sets sizes that depend only on the width
// and the number of files, so repeating it is harmless.
void BatchImageFileGrid::relayout()
{
    const bool empty = m_model->rowCount() == 0;
    m_empty->setVisible(empty);
    m_view->setVisible(!empty);
    const int width = std::max(1, this->width());
    m_columns = columnsFor(width);
    const QSize cell = cellSizeFor(width);
    // The cast relies on the constructor having set a BatchTileDelegate; a different delegate
    // would need a change here. The delegate gets the size before the view, because setGridSize()
    // makes the view lay out its items again.
    static_cast<BatchTileDelegate *>(m_view->itemDelegate())->setCell(cell);
    m_view->setGridSize(cell);
    const int height = heightForWidth(width);
    // This can resize the grid and so lead back here through resizeEvent(). The second pass has
    // the same width, finds the same height and stops.
    setFixedHeight(height);
    m_empty->setGeometry(0, 0, width, height);
    // The extra pixel keeps a full row inside the view when its cells add up to exactly the grid's
    // width, as 4 * 250 = 1000 does in a view of 1001.
    m_view->setGeometry(0, 0, width + 1, height);
}
