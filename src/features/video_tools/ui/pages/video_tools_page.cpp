#include "features/video_tools/ui/pages/video_tools_page.h"

#include "core/debug/keys/video_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/tool_card.h"
#include "core/widgets/cards/tool_catalog_frame.h"
#include "core/widgets/tools/tool_style.h"
#include "features/video_tools/ui/pages/video_info_lite_page.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

VideoToolsPage::VideoToolsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::videoToolsPage());
    const ThemeData theme = toolKitTheme(container);
    const ColorScheme &scheme = theme.colorScheme;
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#video_tools_page, #video_tools_lite_content { background: %1; }")
                      .arg(cssColor(scheme.surface)));
    const ToolCatalogFrame frame = buildToolCatalogFrame(this, QStringLiteral("video_tools_lite"));
    QLabel *title =
        makeTextLabel(i18n::tr(&m_container, QStringLiteral("video_tools.lite.title"), QStringLiteral("Video Tools")),
                      theme.textTheme.titleLarge, scheme.onSurface, frame.bar);
    title->setObjectName(MCPDebugKeys::videoToolsLiteTitle());
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    frame.barRow->addWidget(title);
    QVBoxLayout *column = frame.column;
    column->setSpacing(0);

    const QString cardTitle =
        i18n::tr(&m_container, QStringLiteral("video_tools.info.title"), QStringLiteral("Basic Video Information"));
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
                                    frame.content);
    column->addWidget(section);
    column->addSpacing(32);
    column->addStretch();
    frame.scroll->setWidget(frame.content);
    section->refreshVisibleTools();
}

VideoToolsPage::~VideoToolsPage() = default;

void VideoToolsPage::openInfo()
{
    auto *page = new VideoInfoLitePage(m_container);
    if (!Navigator::pushFrom(this, page))
        delete page;
}
