/*
 * Shows the video tools home: a title bar and one card that opens the information page. The
 * constructor builds the lasting frame once, and refresh fills in the texts and the card. A theme
 * change needs only applyLook, while a new language runs refresh, which calls applyLook itself.
 * Both use m_title and m_column, so these must exist before the first refresh.
 */
#include "features/video_tools/ui/pages/video_tools_page.h"

#include "core/debug/keys/video_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/tool_card.h"
#include "core/widgets/cards/tool_catalog_frame.h"
#include "core/widgets/tools/follow_theme_and_language.h"
#include "core/widgets/tools/tool_style.h"
#include "features/video_tools/ui/pages/video_info_lite_page.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

VideoToolsPage::VideoToolsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::videoToolsPage());
    setAttribute(Qt::WA_StyledBackground);
    const ToolCatalogFrame frame = buildToolCatalogFrame(this, QStringLiteral("video_tools_lite"));
    m_title = new QLabel(frame.bar);
    m_title->setObjectName(MCPDebugKeys::videoToolsLiteTitle());
    // A long title does not force a minimum width on the bar.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    frame.barRow->addWidget(m_title);
    // The card sits in a layout of its own, so refresh can clear it without removing the spacing
    // and stretch that follow in the frame's column.
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    frame.column->setSpacing(0);
    frame.column->addLayout(m_column);
    frame.column->addSpacing(32);
    frame.column->addStretch();
    frame.scroll->setWidget(frame.content);
    refresh();
    // The card and its section re-colour themselves.
    followThemeAndLanguage(
        this, m_watcher, [this] { refresh(); }, [this] { applyLook(); });
}

// The card takes its texts when made: a new language makes a new one.
void VideoToolsPage::refresh()
{
    m_title->setText(i18n::tr(&m_container, QStringLiteral("video_tools.lite.title"), QStringLiteral("Video Tools")));
    applyLook();
    const ThemeData theme = toolKitTheme(m_container);
    clearLayout(m_column);
    // A nested layout reports the widget of the layout around it, so this works only after the
    // constructor has added m_column to the frame's column.
    QWidget *content = m_column->parentWidget();
    const QString cardTitle =
        i18n::tr(&m_container, QStringLiteral("video_tools.info.title"), QStringLiteral("Basic Video Information"));
    // Made without a parent and handed to the section below.
    auto *card = new ToolCard(
        QStringLiteral("info"), cardTitle,
        i18n::tr(&m_container, QStringLiteral("video_tools.lite.local_info_desc"),
                 QStringLiteral("View locally available file name, size, format, and similar details")),
        [this] { openInfo(); },
        i18n::tr(&m_container, QStringLiteral("video_tools.lite.local_info_semantic"),
                 QStringLiteral("View basic video information")),
        // Wide enough for the English title on one line.
        240);
    card->setObjectName(MCPDebugKeys::videoLiteTool(QStringLiteral("info")));
    auto *section = new ToolSection(i18n::tr(&m_container, QStringLiteral("video_tools.lite.local_info_section"),
                                             QStringLiteral("Local basic video information")),
                                    QStringLiteral("info"), ThemeDataVisualX::statusVisual(theme).info, {card},
                                    content);
    m_column->addWidget(section);
    section->refreshVisibleTools();
}

VideoToolsPage::~VideoToolsPage() = default;

void VideoToolsPage::applyLook()
{
    const ThemeData theme = toolKitTheme(m_container);
    const ColorScheme &scheme = theme.colorScheme;
    // The literals must match the object names of the page and the frame's content.
    setStyleSheet(QStringLiteral("#video_tools_page, #video_tools_lite_content { background: %1; }")
                      .arg(cssColor(scheme.surface)));
    applyTextStyle(m_title, theme.textTheme.titleLarge, scheme.onSurface);
    // Bold is set after the text style, so that a font set by the style does not undo it.
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
}

void VideoToolsPage::openInfo()
{
    // The page has no parent yet. If the push is refused nobody else takes it, so it is deleted
    // here; after a successful push it must not be.
    auto *page = new VideoInfoLitePage(m_container);
    if (!Navigator::pushFrom(this, page))
        delete page;
}
