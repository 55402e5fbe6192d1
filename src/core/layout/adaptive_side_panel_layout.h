#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <optional>

struct AdaptiveSidePanelOptions
{
    int primaryFlex = 3;
    int sidePanelFlex = 2;
    double minPrimaryWidth = 520;
    double minSidePanelWidth = 300;
    double maxSidePanelWidth = 420;
    double sidePanelWidthFactor = 0.28;
    double gap = 0;
    std::optional<double> stackedSidePanelMaxHeight;
    // Stacked, the primary content keeps this height and the panel gives way
    // down to its own minimum; below both the layout asks for that much, for
    // a scroll area around it to scroll.
    std::optional<double> stackedPrimaryMinHeight;
    std::optional<QColor> sidePanelColor;
    std::optional<QColor> dividerColor;
};

// Tells the side panel's contents which way it was placed: horizontal beside
// the primary content, vertical below it. It also draws the panel's fill and
// the divider line on the side facing the primary content, when given.
class AdaptiveSidePanelScope final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdaptiveSidePanelScope)

public:
    AdaptiveSidePanelScope(QWidget *panel, std::optional<QColor> fill, std::optional<QColor> divider,
                           QWidget *parent = nullptr);
    ~AdaptiveSidePanelScope() override;

    Qt::Orientation axis() const { return m_axis; }
    void setAxis(Qt::Orientation axis);
    bool isDecorated() const { return m_fill.has_value() || m_divider.has_value(); }
    // The axis of the nearest enclosing scope; none outside a side panel.
    static std::optional<Qt::Orientation> maybeAxisOf(const QWidget *context);

Q_SIGNALS:
    // Only when the axis really changed.
    void axisChanged(Qt::Orientation axis);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_axis = Qt::Vertical;
    std::optional<QColor> m_fill;
    std::optional<QColor> m_divider;
};

// The primary content with its side panel: beside it when both fit
// (AppLayoutConstraints::canUseAdaptiveSidePanel), else below it.
class AdaptiveSidePanelLayout final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdaptiveSidePanelLayout)

public:
    // Takes over both views.
    AdaptiveSidePanelLayout(QWidget *primary, QWidget *sidePanel, AdaptiveSidePanelOptions options,
                            QWidget *parent = nullptr);
    ~AdaptiveSidePanelLayout() override;

    bool isSideBySide() const { return m_sideBySide; }
    AdaptiveSidePanelScope *scope() const { return m_scope; }
    QWidget *primary() const { return m_primary; }
    // The panel width used beside the content for an available width.
    double sidePanelWidthFor(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QWidget *m_primary = nullptr;
    AdaptiveSidePanelScope *m_scope = nullptr;
    AdaptiveSidePanelOptions m_options;
    bool m_sideBySide = false;
};
