#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/domain/models/overlay_image.h"

#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QListWidget;

struct OverlayLayerOrder
{
    QList<OverlayImage> layers;
    std::optional<int> selected;
};

// The layer list beside the overlay preview: the top layer first, the base
// last; items are dragged to reorder. It keeps no state of its own.
class OverlayLayerList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverlayLayerList)

public:
    OverlayLayerList(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~OverlayLayerList() override;

    void setLayers(const QList<OverlayImage> &layers, std::optional<int> selected);
    QListWidget *list() const { return m_list; }
    // The item of a layer index (its objectName is the layer's automation key).
    QWidget *itemWidget(int index) const;
    void setDividerEdge(Qt::Edge edge);

    // A move from display position a to b, b counting the places before the
    // item is taken out; the selection follows the moved layer only.
    static OverlayLayerOrder movedLayers(const QList<OverlayImage> &layers, std::optional<int> selected, int a, int b);
    static std::optional<int> selectionAfterRemoval(std::optional<int> selected, int removed);

Q_SIGNALS:
    void layerSelected(int index);
    void visibilityToggled(int index);
    void removeRequested(int index);
    void moveRequested(int from, int to);

private:
    QWidget *buildItem(const OverlayImage &layer, int index, bool selected);
    QString layerTitle(int index) const;

    ProviderContainer &m_container;
    ThemeData m_theme;
    QListWidget *m_list = nullptr;
    int m_count = 0;
};
