/*
 * Shows the layers as rows with the top layer first, so row order runs opposite to layer index.
 * The widget keeps no layers itself, only their count: taps, buttons and drags leave as signals,
 * the page changes its own list, and setLayers then rebuilds the rows from it. The static
 * functions at the end hold the index arithmetic for moves and removals, free of any widget, for
 * the page to call.
 */
#include "features/image_tools/ui/pages/image_overlay/overlay_layer_list.h"

#include "core/debug/keys/image_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_picture_view.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QTimer>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

OverlayLayerList::OverlayLayerList(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::overlayLayerList());
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    const QString title =
        i18n::tr(&container, QStringLiteral("image_tools.overlay.layer_list"), QStringLiteral("图层列表"));
    column->addWidget(makeTextLabel(title, theme.textTheme.titleSmall, theme.colorScheme.onSurface));
    m_list = new QListWidget(this);
    m_list->setObjectName(MCPDebugKeys::overlayLayerListView());
    m_list->setAccessibleName(title);
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows can only be dragged within this list, so a drop is a reorder and reaches the page
    // through rowsMoved below.
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    // The view's own selection is off, because the selected layer belongs to the page and
    // buildItem paints it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setSpacing(2);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    // Qt reports the destination row before the item is taken out, as movedLayers expects.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                // The view is rebuilt from the page; leave the drop handler first.
                QTimer::singleShot(0, this, [this, start, row] { Q_EMIT moveRequested(start, row); });
            });
    column->addWidget(m_list, 1);
    // Starts with the side-by-side look; the page changes the edge when it stacks the list above
    // the preview.
    setDividerEdge(Qt::RightEdge);
}

OverlayLayerList::~OverlayLayerList() = default;

// Replaces the whole style sheet, so only one edge has a line at a time. The id has to match the
// object name set in the constructor; it also keeps the border off the child widgets.
void OverlayLayerList::setDividerEdge(Qt::Edge edge)
{
    const QString side = edge == Qt::RightEdge ? QStringLiteral("right") : QStringLiteral("bottom");
    setStyleSheet(
        QStringLiteral("#overlay_layer_list { border-%1: 1px solid %2; }").arg(side, cssColor(m_theme.divider.color)));
}

// Rebuilds all rows from the page's state, which also drops the order the view gave itself in a
// drag; what counts is the order passed in.
void OverlayLayerList::setLayers(const QList<OverlayImage> &layers, std::optional<int> selected)
{
    m_list->clear();
    m_count = int(layers.size());
    for (int p = 0; p < m_count; ++p) {
        // Turns the row into a layer index: with three layers, row 0 shows layer 2 and row 2 shows
        // layer 0, the base.
        const int index = m_count - 1 - p;
        auto *item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, index);
        // The row's widget shows the texts; a screen reader reads the item.
        item->setData(Qt::AccessibleTextRole, layerTitle(index) + QStringLiteral(", ") + layers[index].name);
        QWidget *widget = buildItem(layers[index], index, selected == index);
        // The view does not size a row by its widget, so the item has to be given the widget's
        // size.
        item->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(item, widget);
    }
}

// Since the base takes index 0, the number in the other titles is the index itself: the first
// picture above the base is layer 1.
QString OverlayLayerList::layerTitle(int index) const
{
    return index == 0 ? i18n::tr(&m_container, QStringLiteral("image_tools.overlay.base_image"), QStringLiteral("底图"))
                      : i18n::tr(&m_container, QStringLiteral("image_tools.overlay.layer_n"),
                                 QStringLiteral("图层 {n}"), {{QStringLiteral("n"), index}});
}

// Converts a layer index back to its row, the reverse of setLayers, and returns null for an index
// outside the list.
QWidget *OverlayLayerList::itemWidget(int index) const
{
    const int p = m_count - 1 - index;
    return p >= 0 && p < m_list->count() ? m_list->itemWidget(m_list->item(p)) : nullptr;
}

namespace {

// A tap anywhere on the item selects it; the buttons keep their own clicks.
class LayerItem final : public QWidget
{
public:
    explicit LayerItem(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

QWidget *OverlayLayerList::buildItem(const OverlayImage &layer, int index, bool selected)
{
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    // The index is captured as it is now. That holds because the page calls setLayers after each
    // change, which replaces the rows and their captured indices.
    auto *item = new LayerItem([this, index] { Q_EMIT layerSelected(index); });
    item->setObjectName(MCPDebugKeys::imageOverlayLayer(layer.path));
    item->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background to the row itself; without it the rule would spread to
    // the labels and buttons inside.
    item->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                            .arg(item->objectName(), selected ? cssColor(m_theme.colorScheme.secondaryContainer)
                                                              : QStringLiteral("transparent")));
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    row->addWidget(makeIconLabel(QStringLiteral("drag_indicator"), semantic.textTertiary, 18, item));
    QToolButton *eye = makeIconButton(
        layer.isVisible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
        layer.isVisible ? i18n::tr(&m_container, QStringLiteral("image_tools.overlay.hide"), QStringLiteral("隐藏"))
                        : i18n::tr(&m_container, QStringLiteral("image_tools.overlay.show"), QStringLiteral("显示")),
        layer.isVisible ? semantic.textSecondary : semantic.textTertiary, item);
    eye->setObjectName(MCPDebugKeys::overlayLayerEye());
    // With the row as context object, the connection ends together with the row.
    connect(eye, &QToolButton::clicked, item, [this, index] { Q_EMIT visibilityToggled(index); });
    row->addWidget(eye);

    auto *thumb = new StitchPictureView(layer.path, StitchPictureView::Fit::cover, 64, item);
    thumb->setFixedSize(32, 32);
    thumb->setStyleSheet(QStringLiteral("border: 1px solid %1;").arg(cssColor(m_theme.divider.color)));
    // A hidden layer stays in the list with a dimmed thumbnail, so it can be shown again.
    if (!layer.isVisible) {
        auto *dim = new QGraphicsOpacityEffect(thumb);
        dim->setOpacity(0.4);
        thumb->setGraphicsEffect(dim);
    }
    row->addWidget(thumb);

    auto *texts = new QWidget(item);
    auto *lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    const QString label = layerTitle(index);
    // Selection wins over hidden: a selected hidden layer gets the selected colour, and only its
    // eye icon and dimmed picture show that it is hidden.
    const QColor labelColour = selected           ? m_theme.colorScheme.secondary
                               : !layer.isVisible ? ThemeDataVisualX::statusVisual(m_theme).neutral
                                                  : m_theme.colorScheme.onSurface;
    QLabel *title = makeTextLabel(label, m_theme.textTheme.bodyMedium, labelColour, texts);
    title->setObjectName(MCPDebugKeys::overlayLayerLabel());
    if (selected) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
    }
    lines->addWidget(title);
    // The label is made empty first, so the name can be measured with the label's own font and cut
    // to 110 pixels; the tooltip keeps the full name.
    QLabel *name = makeTextLabel({}, m_theme.textTheme.bodySmall, semantic.textSecondary, texts);
    name->setText(name->fontMetrics().elidedText(layer.name, Qt::ElideRight, 110));
    name->setToolTip(layer.name);
    lines->addWidget(name);
    row->addWidget(texts, 1);

    QToolButton *remove =
        makeIconButton(QStringLiteral("close"),
                       i18n::tr(&m_container, QStringLiteral("image_tools.common.remove"), QStringLiteral("删除")),
                       semantic.textSecondary, item);
    remove->setObjectName(MCPDebugKeys::overlayLayerRemove());
    connect(remove, &QToolButton::clicked, item, [this, index] { Q_EMIT removeRequested(index); });
    row->addWidget(remove);
    // Size 64 matches what addImageFiles loaded, so a rebuilt row can show its picture straight
    // from the cache.
    if (auto cached = ImageThumbnailCache::cached(layer.path, 64))
        thumb->setImage(*cached);
    return item;
}

// Computes the layer order after a drag from row a to row b, leaving the input untouched. Row b is
// counted before the item is taken out, as Qt reports it.
OverlayLayerOrder OverlayLayerList::movedLayers(const QList<OverlayImage> &layers, std::optional<int> selected, int a,
                                                int b)
{
    const int n = int(layers.size());
    const int from = n - 1 - a;
    // A row outside the list changes nothing. An empty list always leaves here too, so the upper
    // bound n - 1 in the clamp below is never negative.
    if (from < 0 || from >= n)
        return {layers, selected};
    // Moving down, the target row counts the item itself, hence the extra 1. With three layers,
    // dragging row 0 to the end gives b = 3 and 2 - 3 + 1 = 0, the base; dragging row 2 to the top
    // gives b = 0 and 2, the top layer.
    int to = std::clamp(n - 1 - b + (b > a ? 1 : 0), 0, n - 1);
    QList<OverlayImage> next = layers;
    const OverlayImage moved = next.takeAt(from);
    next.insert(to, moved);
    return {next, selected == from ? std::optional<int>(to) : selected};
}

// Keeps the selection on the same layer after a removal: indices above the removed one drop by
// one, lower ones stay, and removing the selected layer leaves none selected.
std::optional<int> OverlayLayerList::selectionAfterRemoval(std::optional<int> selected, int removed)
{
    if (!selected || *selected == removed)
        return std::nullopt;
    return *selected > removed ? *selected - 1 : *selected;
}
