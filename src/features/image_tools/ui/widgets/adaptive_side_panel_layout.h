#pragma once

#include <QtWidgets/QWidget>

#include <optional>

struct AdaptiveSidePanelOptions
{
    int primaryFlex = 3;
    int sideFlex = 2;
    double minPrimaryWidth = 520;
    double sidePanelWidthFactor = 0.28;
    double minSidePanelWidth = 300;
    double maxSidePanelWidth = 420;
    double gap = 0;
    // Height limit of the panel when stacked; without one the two share the height.
    std::optional<double> maxStackedPanelHeight;
};

// The crop and rotate editors: preview at flex 3, panel 300 to 360 wide,
// at most 380 high when stacked.
AdaptiveSidePanelOptions editorSidePanelOptions();

// A primary view with a settings panel beside it (on the right) when the
// width allows, else the panel below it at full width.
class AdaptiveSidePanelLayout final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdaptiveSidePanelLayout)

public:
    AdaptiveSidePanelLayout(QWidget *primary, QWidget *panel, AdaptiveSidePanelOptions options,
                            QWidget *parent = nullptr);
    ~AdaptiveSidePanelLayout() override;

    bool isSideBySide() const { return m_sideBySide; }
    QWidget *primary() const { return m_primary; }
    QWidget *panel() const { return m_panel; }
    double panelWidthFor(double width) const;
    bool sideBySideFor(double width) const;

    // The axis of the panel of the nearest enclosing layout, or none.
    static std::optional<Qt::Orientation> maybeAxisOf(const QWidget *widget);

Q_SIGNALS:
    void arrangementChanged(bool sideBySide);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QWidget *m_primary;
    QWidget *m_panel;
    AdaptiveSidePanelOptions m_options;
    bool m_sideBySide = false;
};
