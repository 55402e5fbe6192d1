/*
 * Builds the frame shared by image tool pages: a column with the app bar on top, the body and
 * settings panel below it, and a bottom bar that can be swapped. The app bar functions are static
 * and work without an ImageToolLayout, but they depend on each other: addAppBarAction relies on
 * the row that buildAppBar leaves behind.
 */
#include "core/widgets/tools/tool_layout.h"

#include "core/debug/keys/core.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/focus/tab_reading_order.h"
#include "core/widgets/tools/tool_style.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QScrollArea *toolScrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is resized with the view. As the horizontal bar is off, content whose minimum
    // width exceeds the view is cut off with no bar to reach the rest.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the content.
    scroll->setWidget(content);
    return scroll;
}

AdaptiveSidePanelOptions editorSidePanelOptions()
{
    // Designated initialisers must follow the order of the struct's fields. sidePanelFlex is left
    // out and keeps its default, unlike in ImageToolLayout, which sets it to 2.
    return {.primaryFlex = 3,
            .minPrimaryWidth = 560,
            .minSidePanelWidth = 300,
            .maxSidePanelWidth = 360,
            .sidePanelWidthFactor = 0.3,
            .gap = 0,
            .stackedSidePanelMaxHeight = 380};
}

ImageToolLayout::ImageToolLayout(ProviderContainer &container, const ThemeData &theme, ImageToolLayoutOptions options,
                                 QWidget *body, QWidget *settingsPanel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::imageToolLayout());
    // Tiles come with the files, after the run button was made.
    keepTabChainInLayoutOrder(this);
    // Without this attribute a QWidget subclass does not paint a background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(buildAppBar(container, theme, options, this));
    m_sidePanelLayout = new AdaptiveSidePanelLayout(body, settingsPanel,
                                                    {.primaryFlex = 3,
                                                     .sidePanelFlex = 2,
                                                     .minPrimaryWidth = 560,
                                                     .minSidePanelWidth = 300,
                                                     .maxSidePanelWidth = 380,
                                                     .sidePanelWidthFactor = 0.3,
                                                     .gap = 0,
                                                     .stackedSidePanelMaxHeight = 360},
                                                    this);
    // Stretch 1 gives the spare height to this part; the app bar and a bottom bar are added
    // without stretch.
    m_column->addWidget(m_sidePanelLayout, 1);
}

ImageToolLayout::~ImageToolLayout() = default;

void ImageToolLayout::setBottomBar(QWidget *bar)
{
    if (m_bottomBar == bar)
        return;
    // The old bar is hidden but not deleted: removeWidget leaves its parent unchanged, so it stays
    // a child of this page and can be set again later.
    if (m_bottomBar) {
        m_column->removeWidget(m_bottomBar);
        m_bottomBar->hide();
    }
    m_bottomBar = bar;
    if (m_bottomBar) {
        // The page's run button is in it: a notice sits above it.
        AppFeedbackListener::keepClearOfNotices(m_bottomBar);
        m_column->addWidget(m_bottomBar);
        // A bar that an earlier swap hid would stay hidden without this.
        m_bottomBar->show();
    }
}

QWidget *ImageToolLayout::buildAppBar(ProviderContainer &container, const ThemeData &theme,
                                      const ImageToolLayoutOptions &options, QWidget *page)
{
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    auto *bar = new QWidget(page);
    bar->setObjectName(MCPDebugKeys::imageToolAppBar());
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    auto *back = makeIconButton(QStringLiteral("arrow_back"),
                                i18n::tr(&container, QStringLiteral("image_tools.common.back"), QStringLiteral("Back")),
                                scheme.onSurface, bar);
    back->setObjectName(MCPDebugKeys::imageToolBack());
    // page is the connection's context, so the connection ends with it. The navigator is looked up
    // at the click, not now, because the page may not be inside one yet; without one the click
    // does nothing.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator *navigator = Navigator::of(page))
            navigator->pop();
    });
    row->addWidget(back);
    auto *tile = new QWidget(bar);
    tile->setObjectName(MCPDebugKeys::imageToolAppBarIcon());
    tile->setAttribute(Qt::WA_StyledBackground);
    // The selector spells the object name out, so it must stay equal to imageToolAppBarIcon() or
    // the tile loses its gradient. Selecting by name also keeps the style off the icon label
    // inside. The colours are fixed in the text here, so a theme switch needs a new bar or a new
    // sheet.
    tile->setStyleSheet(QStringLiteral("#image_tool_app_bar_icon { border-radius: 10px; background: "
                                       "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                            .arg(cssColor(scheme.primaryContainer), cssColor(scheme.secondaryContainer)));
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(8, 8, 8, 8);
    tileRow->addWidget(makeIconLabel(options.icon, scheme.primary, 22, tile));
    row->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = makeTextLabel(options.title, theme.textTheme.titleLarge, scheme.onSurface, bar);
    title->setObjectName(MCPDebugKeys::imageToolTitle());
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    titles->addWidget(title);
    if (!options.subtitle.isEmpty()) {
        auto *subtitle = makeTextLabel(options.subtitle, theme.textTheme.bodySmall, semantic.textSecondary, bar);
        titles->addWidget(subtitle);
    }
    // The titles take the spare width, which pushes actions added later to the right end.
    row->addLayout(titles, 1);
    // This gap must remain the last item, since addAppBarAction inserts just before it.
    row->addSpacing(8);
    return bar;
}

QToolButton *ImageToolLayout::addAppBarAction(QWidget *appBar, const QString &icon, const QString &tooltip,
                                              const QColor &color)
{
    QToolButton *action = makeIconButton(icon, tooltip, color, appBar);
    // The cast is unchecked, so appBar must come from buildAppBar. A fresh bar has four items
    // (back, tile, titles, gap): the first action goes in at index 3, the next at 4, so actions
    // stand in the order they were added.
    auto *row = static_cast<QHBoxLayout *>(appBar->layout());
    row->insertWidget(row->count() - 1, action); // before the closing gap
    return action;
}
