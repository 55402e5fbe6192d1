#include "features/convert/ui/pages/convert_page.h"

#include "core/debug/keys/convert.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/tool_card.h"
#include "core/widgets/cards/tool_catalog_frame.h"
#include "features/convert/domain/convert_capability_policy.h"
#include "features/convert/ui/pages/batch_image_convert/pages/batch_image_convert_page.h"
#include "features/convert/ui/pages/format_detection/format_detection_page.h"
#include "features/convert/ui/pages/image_convert/pages/image_convert_page.h"
#include "features/convert/ui/widgets/convert_section.h"
#include "features/convert/ui/widgets/supported_formats_dialog.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kImageGroup = QStringLiteral("图片格式转换");
const QString kGeneralGroup = QStringLiteral("通用工具");

} // namespace

ConvertPage::ConvertPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::convertPage());
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    setAttribute(Qt::WA_StyledBackground);
    const ToolCatalogFrame frame = buildToolCatalogFrame(this, QStringLiteral("convert_lite"));
    paintThemeBackground({this, frame.content, frame.bar});
    auto *title = new QLabel(QStringLiteral("格式转换"), frame.bar);
    title->setObjectName(MCPDebugKeys::convertLiteTitle());
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface, 1.0, 700));
    frame.barRow->addWidget(title);
    QWidget *content = frame.content;
    QVBoxLayout *column = frame.column;
    column->setSpacing(32);

    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const QColor imageAccent = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    struct Group
    {
        QString title;
        QString icon;
        QColor accent;
    };
    const QList<Group> groups{{kImageGroup, QStringLiteral("image"), imageAccent},
                              {kGeneralGroup, QStringLiteral("build"), status.success}};
    for (const Group &group : groups) {
        std::vector<ToolCard *> cards;
        for (const ConvertToolEntry &entry : toolEntries()) {
            if (entry.group != group.title)
                continue;
            const QString id = entry.id;
            std::function<void()> action = id == QLatin1String("supported_formats")
                                               ? std::function<void()>([this] { showSupportedFormats(); })
                                               : std::function<void()>([this, id] { openTool(id); });
            auto *card =
                new ToolCard(entry.icon, entry.title, entry.description, std::move(action), entry.semanticLabel, 180);
            card->setObjectName(MCPDebugKeys::convertLiteTool(id));
            cards.push_back(card);
        }
        auto *section = new ConvertSection(group.title, group.icon, group.accent, std::move(cards), content);
        column->addWidget(section);
        section->refreshVisibleTools();
    }
    column->addStretch();
    frame.scroll->setWidget(content);
}

ConvertPage::~ConvertPage() = default;

const QList<ConvertToolEntry> &ConvertPage::toolEntries()
{
    static const QList<ConvertToolEntry> entries{
        {kImageGroup, QStringLiteral("convert_image"), QStringLiteral("图片转换"),
         QStringLiteral("转换 PNG、JPG、BMP、GIF、TIFF"), QStringLiteral("转换图片格式"), QStringLiteral("swap_horiz")},
        {kImageGroup, QStringLiteral("batch_convert_image"), QStringLiteral("批量转换"),
         QStringLiteral("批量转换图片格式"), QStringLiteral("批量转换图片"), QStringLiteral("layers")},
        {kGeneralGroup, QStringLiteral("supported_formats"), QStringLiteral("支持格式"),
         QStringLiteral("查看支持的图片格式"), QStringLiteral("查看支持格式"), QStringLiteral("list")},
        {kGeneralGroup, QStringLiteral("detect_format"), QStringLiteral("格式诊断"),
         QStringLiteral("检测并修复文件扩展名"), QStringLiteral("诊断文件格式"), QStringLiteral("healing")},
    };
    return entries;
}

void ConvertPage::openTool(const QString &id)
{
    QWidget *page = nullptr;
    if (id == QLatin1String("convert_image"))
        page = new ImageConvertPage(m_container);
    else if (id == QLatin1String("batch_convert_image"))
        page = new BatchImageConvertPage(m_container);
    else if (id == QLatin1String("detect_format"))
        page = new FormatDetectionPage(m_container);
    if (page && !Navigator::pushFrom(this, page))
        delete page;
}

ResponsiveDialog *ConvertPage::showSupportedFormats()
{
    const ConvertCapabilityPolicy policy = ConvertCapabilityPolicy::forFlavor(kAppFlavor);
    // The image tools also open WebP, which conversion does not take: a tab of its own says so.
    return showSupportedFormatsDialog(this,
                                      {{QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("GIF"),
                                        QStringLiteral("BMP"), QStringLiteral("TIFF")},
                                       {QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("WebP"),
                                        QStringLiteral("GIF"), QStringLiteral("BMP")}},
                                      policy.supportedFormatsHint(),
                                      {QStringLiteral("图片格式"), QStringLiteral("图片工具可打开")});
}
