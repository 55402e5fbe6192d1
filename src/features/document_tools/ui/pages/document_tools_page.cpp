/*
 * Shows the document tools as cards grouped in sections and opens the page behind a card when it
 * is pressed. refresh() reads the theme and the translation tables, asks groups() for the
 * catalogue and rebuilds the sections from it, at construction and again when the language or the
 * text styles change. A press carries the tool's id to openTool(), which has createToolPage() make
 * the page and the navigator show it. The id strings are the link between groups() and
 * createToolPage(), so an id changed in one must be changed in the other.
 */
#include "features/document_tools/ui/pages/document_tools_page.h"

#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/state/providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/tool_card.h"
#include "core/widgets/tools/follow_theme_and_language.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/pages/document_stats/document_stats_page.h"
#include "features/document_tools/ui/pages/file_hash/file_hash_page.h"
#include "features/document_tools/ui/pages/images_to_pdf/images_to_pdf_page.h"
#include "features/document_tools/ui/pages/markdown_editor/markdown_editor_page.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/document_tools/ui/pages/pdf_split/pdf_split_page.h"
#include "features/document_tools/ui/pages/text_diff/text_diff_page.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_page.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

// The title label and the column must exist before the first refresh(), which writes to both
// without a check.
DocumentToolsPage::DocumentToolsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::documentToolsPage());
    // A QWidget subclass does not paint a style sheet background by itself; this attribute turns
    // that on.
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 16, 24, 8);
    m_title = new QLabel(bar);
    m_title->setObjectName(MCPDebugKeys::documentToolsTitle());
    barRow->addWidget(m_title);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    // Made without a parent because setWidget() below hands it to the scroll area. Its layout is
    // installed before that call, as QScrollArea requires.
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::documentToolsContent());
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(32);
    scroll->setWidget(content);
    paintThemeBackground({this, content});
    refresh();
    // The cards and sections re-colour themselves; other text styles rebuild them.
    followThemeAndLanguage(
        this, m_watcher, [this] { refresh(); },
        [this] {
            // m_textTheme holds the styles of the last rebuild, so a theme that differs just in
            // its colours keeps the existing cards.
            const ThemeData &now = ThemeContextX::of(this);
            if (!sameTextShapes(m_textTheme, now.textTheme))
                refresh();
        });
}

DocumentToolsPage::~DocumentToolsPage() = default;

// Each call replaces the sections and their cards with new ones, so no pointer to a card should be
// kept across it.
void DocumentToolsPage::refresh()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_textTheme = theme.textTheme;
    m_title->setText(i18n::tr(&m_container, QStringLiteral("document_tools.title"), QStringLiteral("文档工具")));
    applyTextStyle(m_title, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
    clearLayout(m_column);
    QWidget *content = m_column->parentWidget();
    for (const DocumentToolGroup &group : groups(theme, &m_container)) {
        std::vector<ToolCard *> cards;
        for (const DocumentToolEntry &tool : group.tools) {
            // The press handler outlives the catalogue list, which is gone once the loop ends, so
            // it captures its own copy of the id.
            const QString id = tool.id;
            auto *card = new ToolCard(
                tool.icon, tool.title, tool.description, [this, id] { openTool(id); }, tool.title);
            card->setObjectName(MCPDebugKeys::documentLiteTool(id));
            cards.push_back(card);
        }
        auto *section = new ToolSection(group.title, group.icon, group.accent, std::move(cards), content);
        section->setObjectName(MCPDebugKeys::documentToolGroup());
        // The sections share one object name; this property is what tells them apart.
        section->setProperty("groupTitle", group.title);
        m_column->addWidget(section);
    }
    // Takes up the spare height, so that a short catalogue stays at the top instead of spreading
    // its sections out.
    m_column->addStretch();
}

// Builds the list afresh on each call; the order written here is the order refresh() puts on
// screen.
QList<DocumentToolGroup> DocumentToolsPage::groups(const ThemeData &theme, ProviderContainer *container)
{
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    // The texts given as fixed Chinese are the built-in fallbacks of their keys.
    const auto text = [container](const QString &key, const char *fallback) {
        return i18n::tr(container, key, QString::fromUtf8(fallback));
    };
    const auto tool = [&text](const char *id, const char *title, const char *description, const char *icon) {
        // The id doubles as part of the translation key: "merge_pdf" gives
        // "document_tools.catalog.tool.merge_pdf.title" and the same with ".description". Renaming
        // an id therefore also detaches it from its translated texts.
        const QString key = QStringLiteral("document_tools.catalog.tool.") + QString::fromUtf8(id);
        return DocumentToolEntry{QString::fromUtf8(id), text(key + QStringLiteral(".title"), title),
                                 text(key + QStringLiteral(".description"), description), QString::fromUtf8(icon)};
    };
    const auto group = [&text](const char *id, const char *title) {
        return text(QStringLiteral("document_tools.catalog.group.") + QString::fromUtf8(id), title);
    };
    // Each group lists title, icon, accent and tools, in the order of the struct's fields. The
    // text group takes the secondary colour when the scheme has no valid tertiary one.
    return {
        {group("pdf", "PDF 处理"),
         QStringLiteral("picture_as_pdf"),
         status.error,
         {tool("merge_pdf", "PDF 合并", "合并多个 PDF 文件", "merge_type"),
          tool("split_pdf", "PDF 拆分", "按页数或范围拆分 PDF", "call_split"),
          tool("extract_pdf_pages", "提取页面", "提取指定 PDF 页面", "content_cut"),
          tool("images_to_pdf", "图片转 PDF", "将多张图片合成为 PDF", "picture_as_pdf")}},
        {group("markdown", "Markdown"),
         QStringLiteral("code"),
         scheme.primary,
         {tool("md_editor", "Markdown 编辑器", "编辑并预览 Markdown", "edit_note")}},
        {group("text", "文本工具"),
         QStringLiteral("text_fields"),
         scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary,
         {tool("text_diff", "文本对比", "对比两个文档的差异", "compare_arrows"),
          tool("doc_stats", "文档统计", "字数、字符、阅读时间", "analytics"),
          tool("text_transform", "文本转换", "大小写、繁简体等转换", "transform")}},
        {group("utility", "实用工具"),
         QStringLiteral("build"),
         scheme.secondary,
         {tool("file_hash", "文件哈希", "计算 MD5、SHA、CRC32", "fingerprint"),
          tool("pinyin_convert", "拼音标注", "中文转拼音", "abc"),
          tool("chinese_convert", "简繁转换", "简体与繁体中文互转", "translate"),
          tool("case_convert", "大小写转换", "大小写和命名格式转换", "text_format"),
          tool("text_clean", "文本清理", "删除空白、HTML 标签等", "cleaning_services"),
          tool("line_sort", "行排序去重", "排序、去重、添加行号", "sort_by_alpha"),
          tool("width_convert", "全角半角", "全角与半角字符转换", "compress")}},
    };
}

// The page is returned without a parent, so the caller has to pass it on or delete it.
QWidget *DocumentToolsPage::createToolPage(ProviderContainer &container, const QString &id)
{
    if (id == QLatin1String("merge_pdf"))
        return new PdfMergePage(container);
    if (id == QLatin1String("images_to_pdf"))
        return new ImagesToPdfPage(container);
    if (id == QLatin1String("split_pdf"))
        return new PdfSplitPage(container);
    if (id == QLatin1String("extract_pdf_pages"))
        return new PdfExtractPage(container);
    if (id == QLatin1String("text_diff"))
        return new TextDiffPage(container);
    // Ids with no branch of their own, such as "pinyin_convert" or "line_sort", can get a page
    // only through this lookup, which also picks the tab to start on. It runs before the three
    // comparisons below, so a tab registered for one of those ids would win.
    if (const std::optional<TextTransformTab> tab = TextTransformCatalog::tabForTool(id))
        return new TextTransformPage(container, *tab);
    if (id == QLatin1String("md_editor"))
        return new MarkdownEditorPage(container);
    if (id == QLatin1String("doc_stats"))
        return new DocumentStatsPage(container);
    if (id == QLatin1String("file_hash"))
        return new FileHashPage(container);
    return nullptr;
}

// The null from createToolPage() is the sole test for an unknown id. In that case the id itself
// fills {tool} in the warning and nothing is pushed; otherwise the result is whatever the
// navigator reports.
bool DocumentToolsPage::openTool(const QString &id)
{
    QWidget *page = createToolPage(m_container, id);
    if (!page) {
        m_container.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_container, QStringLiteral("document_tools.full.unimplemented_tool"),
                              QStringLiteral("未实现的工具：{tool}"), {{QStringLiteral("tool"), id}}));
        return false;
    }
    return Navigator::pushFrom(this, page);
}
