#pragma once

#include "core/layout/adaptive_side_panel_layout.h"
#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

class ProviderContainer;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// A tool page's vertical scroller: no frame, no focus stop of its own, the
// content as wide as the view.
QScrollArea *toolScrollArea(QWidget *content, QWidget *parent);

// The crop and rotate editors: preview at flex 3, panel 300 to 360 wide,
// at most 380 high when stacked.
AdaptiveSidePanelOptions editorSidePanelOptions();

struct ImageToolLayoutOptions
{
    QString title;
    QString subtitle;
    QString icon;
};

// The frame of an image tool page: app bar with a back button, the primary
// area beside (or above) the settings panel, and an optional bottom bar.
class ImageToolLayout final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageToolLayout)

public:
    ImageToolLayout(ProviderContainer &container, const ThemeData &theme, ImageToolLayoutOptions options, QWidget *body,
                    QWidget *settingsPanel, QWidget *parent = nullptr);
    ~ImageToolLayout() override;

    AdaptiveSidePanelLayout *bodyLayout() const { return m_sidePanelLayout; }
    // Shows or hides the page's bottom bar (kept by the layout, owned by it).
    void setBottomBar(QWidget *bar);
    QWidget *bottomBar() const { return m_bottomBar; }

    // The app bar of every image tool page: back button, icon tile, titles.
    static QWidget *buildAppBar(ProviderContainer &container, const ThemeData &theme,
                                const ImageToolLayoutOptions &options, QWidget *page);

    // An icon action at the end of an app bar built above.
    static QToolButton *addAppBarAction(QWidget *appBar, const QString &icon, const QString &tooltip,
                                        const QColor &color);

private:
    AdaptiveSidePanelLayout *m_sidePanelLayout = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_bottomBar = nullptr;
};
