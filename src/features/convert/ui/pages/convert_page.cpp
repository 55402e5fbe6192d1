/*
 * Builds the conversion home: a title in the frame's bar and, below it, one section of tool cards
 * per group. The constructor makes the lasting parts once; refresh() then fills m_column from
 * toolEntries() and runs again through followThemeAndLanguage, so m_title and m_column must exist
 * before its first call. A card's action leads either to openTool(), which hands a new page to the
 * navigator, or to showSupportedFormats().
 */
#include "features/convert/ui/pages/convert_page.h"

#include "core/debug/keys/convert.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/tool_card.h"
#include "core/widgets/cards/tool_catalog_frame.h"
#include "core/widgets/tools/follow_theme_and_language.h"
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

// These ids must equal the group strings used in toolEntries(). An entry with any other group gets
// no card, because refresh() only visits these two.
const QString kImageGroup = QStringLiteral("image");
const QString kGeneralGroup = QStringLiteral("general");

} // namespace

ConvertPage::ConvertPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::convertPage());
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const ToolCatalogFrame frame = buildToolCatalogFrame(this, QStringLiteral("convert_lite"));
    paintThemeBackground({this, frame.content, frame.bar});
    m_title = new QLabel(frame.bar);
    m_title->setObjectName(MCPDebugKeys::convertLiteTitle());
    frame.barRow->addWidget(m_title);
    // A layout of its own for the sections, so refresh() can empty it without touching the stretch
    // and whatever else frame.column holds.
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(32);
    frame.column->addLayout(m_column);
    frame.column->addStretch();
    frame.scroll->setWidget(frame.content);
    // Runs only after m_column has been nested in the frame's column, because refresh() asks it
    // for its parent widget and a layout on its own has none.
    refresh();
    // The cards and sections re-colour themselves.
    followThemeAndLanguage(
        this, m_watcher, [this] { refresh(); }, [this] { styleTitle(); });
}

ConvertPage::~ConvertPage() = default;

// The cards take their texts when made: a new language makes new ones.
void ConvertPage::refresh()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    m_title->setText(i18n::tr(&m_container, QStringLiteral("nav.convert"), QStringLiteral("格式转换")));
    styleTitle();
    // The old sections go first; otherwise each language change would add a second set below them.
    clearLayout(m_column);
    // A nested layout has no widget itself; parentWidget() climbs to the one that carries the
    // outer layout.
    QWidget *content = m_column->parentWidget();
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    // A scheme without a tertiary colour holds an invalid QColor, and the secondary colour stands
    // in.
    const QColor imageAccent = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    struct Group
    {
        QString id;
        QString title;
        QString icon;
        QColor accent;
    };
    // The order here is the order of the sections on the page; within a section the cards keep the
    // order of toolEntries().
    const QList<Group> groups{{kImageGroup, text(QStringLiteral("convert_tools.home.image_group"), "图片格式转换"),
                               QStringLiteral("image"), imageAccent},
                              {kGeneralGroup, text(QStringLiteral("convert_tools.home.general_group"), "通用工具"),
                               QStringLiteral("build"), status.success}};
    const QList<ConvertToolEntry> entries = toolEntries(&m_container);
    for (const Group &group : groups) {
        std::vector<ToolCard *> cards;
        for (const ConvertToolEntry &entry : entries) {
            if (entry.group != group.id)
                continue;
            const QString id = entry.id;
            // Both lambdas are wrapped because the conditional operator needs one common type. The
            // id is captured by value, since the action runs on a later click, when the entries of
            // this call are gone. The formats tool is picked out here because openTool() has no
            // page for it.
            std::function<void()> action = id == QLatin1String("supported_formats")
                                               ? std::function<void()>([this] { showSupportedFormats(); })
                                               : std::function<void()>([this, id] { openTool(id); });
            auto *card =
                new ToolCard(entry.icon, entry.title, entry.description, std::move(action), entry.semanticLabel, 180);
            card->setObjectName(MCPDebugKeys::convertLiteTool(id));
            cards.push_back(card);
        }
        auto *section = new ConvertSection(group.title, group.icon, group.accent, std::move(cards), content);
        m_column->addWidget(section);
        section->refreshVisibleTools();
    }
}

// The colour and font are written into a style sheet as fixed values, so they have to be set again
// on a theme change. That change runs this method alone and leaves the cards standing.
void ConvertPage::styleTitle()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, theme.colorScheme.onSurface, 1.0, 700));
}

QString ConvertPage::text(const QString &key, const char *fallback) const
{
    return i18n::tr(&m_container, key, QString::fromUtf8(fallback));
}

QList<ConvertToolEntry> ConvertPage::toolEntries(ProviderContainer *container)
{
    // Builds one entry whose texts are looked up under its id: "convert_image" with the part
    // "title" reads "convert_tools.home.convert_image.title". The id therefore serves as
    // translation key, as debug key and as the choice made in openTool(), and renaming it touches
    // all three.
    const auto tool = [container](const char *group, const char *id, const char *title, const char *description,
                                  const char *semantic, const char *icon) {
        const QString key = QStringLiteral("convert_tools.home.") + QString::fromLatin1(id);
        const auto text = [&](const char *part, const char *fallback) {
            return i18n::tr(container, key + QLatin1Char('.') + QString::fromLatin1(part), QString::fromUtf8(fallback));
        };
        return ConvertToolEntry{QString::fromLatin1(group), QString::fromLatin1(id),
                                text("title", title),       text("description", description),
                                text("semantic", semantic), QString::fromLatin1(icon)};
    };
    // detect_format has to stay last, as the title of entries.last() is replaced below. A new tool
    // goes in before it.
    QList<ConvertToolEntry> entries{
        tool("image", "convert_image", "图片转换", "转换 PNG、JPG、BMP、GIF、TIFF", "转换图片格式", "swap_horiz"),
        tool("image", "batch_convert_image", "批量转换", "批量转换图片格式", "批量转换图片", "layers"),
        tool("general", "supported_formats", "支持格式", "查看支持的图片格式", "查看支持格式", "list"),
        tool("general", "detect_format", "格式诊断", "检测并修复文件扩展名", "诊断文件格式", "healing"),
    };
    // The diagnosis page's own title names its card.
    entries.last().title =
        i18n::tr(container, QStringLiteral("convert_tools.detection.title"), QStringLiteral("格式诊断"));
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
    // The page is made without a parent. When the navigator does not take it, nobody else owns it
    // and it is deleted here; after a successful push it is no longer touched. An unknown id
    // leaves the pointer null and pushes nothing.
    if (page && !Navigator::pushFrom(this, page))
        delete page;
}

ResponsiveDialog *ConvertPage::showSupportedFormats()
{
    // The policy supplies only the fallback hint; a translation under the hint's key replaces it.
    // The two format lists and the two category titles are passed in the same order and have to be
    // changed together.
    const ConvertCapabilityPolicy policy = ConvertCapabilityPolicy::forFlavor(kAppFlavor);
    // The image tools also open WebP, which conversion does not take: a tab of its own says so.
    return showSupportedFormatsDialog(
        m_container, this,
        {{QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("GIF"), QStringLiteral("BMP"),
          QStringLiteral("TIFF")},
         {QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("WebP"), QStringLiteral("GIF"),
          QStringLiteral("BMP")}},
        i18n::tr(&m_container, QStringLiteral("convert_tools.supported_formats.hint"), policy.supportedFormatsHint()),
        {text(QStringLiteral("convert_tools.supported_formats.image_category"), "图片格式"),
         text(QStringLiteral("convert_tools.supported_formats.image_tools_category"), "图片工具可打开")});
}
