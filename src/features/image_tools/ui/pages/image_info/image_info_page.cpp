/*
 * Shows the basic facts of one picture as labelled rows next to its preview. A pick or a drop
 * leads to loadImage(), which clears the old facts, starts the preview and the inspection under
 * one ticket, and stores each result when it arrives. refresh() then picks the shell's view and
 * rebuilds the rows from m_facts. The preview callback skips that rebuild, because the picture
 * changes no row.
 */
#include "features/image_tools/ui/pages/image_info/image_info_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/widgets/analysis_page_kit.h"
#include "features/image_tools/ui/widgets/analysis_texts.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

// Built on the first call and shared afterwards, so the returned reference stays valid. JPEG and
// TIFF are listed under both of their spellings.
const QStringList &pickerExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("webp"), QStringLiteral("bmp"),  QStringLiteral("gif"),
                                        QStringLiteral("tif"),  QStringLiteral("tiff")};
    return extensions;
}

} // namespace

// The order matters: the section column and the preview card are made first, then the body that
// joins them, then the shell that takes the body. refresh() reaches into all of them and therefore
// comes last.
ImageInfoPage::ImageInfoPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageInfoPage());
    m_sections = new QWidget;
    m_sections->setObjectName(MCPDebugKeys::infoSections());
    m_sectionColumn = new QVBoxLayout(m_sections);
    m_sectionColumn->setContentsMargins(0, 0, 0, 0);
    m_sectionColumn->setSpacing(16);
    // buildPreviewCard() also fills m_previewCard, m_preview, m_nameRow, m_fileName and m_replace,
    // which the later refresh() uses. The callback derives the preview height from the body's
    // width alone.
    m_body = new HalvesOrColumnView(buildPreviewCard(), m_sections,
                                    [](const QSize &body) { return compactPreviewHeight(body.width()); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_shell = new AnalysisPageShell(
        m_container, m_theme,
        {.objectName = QStringLiteral("info_shell"),
         .title = analysisText(m_container, "image_tools.info.title", "图片基本信息"),
         .icon = QStringLiteral("info"),
         .clearText = analysisText(m_container, "image_tools.common.clear", "清空"),
         .loadingText = analysisText(m_container, "image_tools.info.analyzing", "正在分析图片..."),
         .zone = {.title = analysisText(m_container, "image_tools.info.select_image", "选择图片查看信息"),
                  .subtitle = analysisText(m_container, "image_tools.info.supported_formats",
                                           "支持 JPG、PNG、WebP、BMP、GIF 等格式"),
                  .icon = QStringLiteral("info"),
                  .supportedFormats = analysisPictureFormats()}},
        m_body, this);
    connect(m_shell, &AnalysisPageShell::selectImageRequested, this, [this] { fireAndForget(selectFile()); });
    connect(m_shell, &AnalysisPageShell::imageDropped, this,
            [this](const QString &path) { fireAndForget(loadImage(path)); });
    connect(m_shell, &AnalysisPageShell::clearRequested, this, [this] { clearImage(); });
    column->addWidget(m_shell);
    refresh();
}

ImageInfoPage::~ImageInfoPage() = default;

// The share of 560 steps up at a width of 600: a body 599 wide gives 0.54 * 560 = 302.4, one 600
// wide gives 0.64 * 560 = 358.4.
double ImageInfoPage::compactPreviewHeight(double bodyWidth)
{
    return (bodyWidth < 600 ? 0.54 : 0.64) * 560;
}

QWidget *ImageInfoPage::buildPreviewCard()
{
    m_previewCard = new QFrame;
    m_previewCard->setObjectName(MCPDebugKeys::infoPreviewCard());
    // Takes the object name set just above, so the two lines cannot change places.
    m_previewCard->setStyleSheet(analysisCardStyle(m_previewCard->objectName(), m_theme));
    auto *card = new QVBoxLayout(m_previewCard);
    card->setContentsMargins(1, 1, 1, 8);
    card->setSpacing(8);
    m_preview = new CheckerboardView(m_previewCard);
    m_preview->setObjectName(MCPDebugKeys::infoPreview());
    card->addWidget(m_preview, 1);
    m_nameRow = new QBoxLayout(QBoxLayout::LeftToRight);
    // These two margins of 12 are the 24 that arrangeNameRow() subtracts when it shortens the file
    // name.
    m_nameRow->setContentsMargins(12, 0, 12, 0);
    m_fileName = makeTextLabel({}, m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, m_previewCard);
    m_fileName->setObjectName(MCPDebugKeys::infoFileName());
    // Lets the label become narrower than its text; otherwise a long file name would force the
    // card wide.
    m_fileName->setMinimumWidth(10);
    m_replace = makeTextButton(analysisText(m_container, "image_tools.info.replace_image", "更换"),
                               QStringLiteral("refresh"), m_theme.colorScheme.primary, m_previewCard);
    m_replace->setObjectName(MCPDebugKeys::infoReplaceImage());
    connect(m_replace, &QPushButton::clicked, this, [this] { fireAndForget(selectFile()); });
    m_nameRow->addWidget(m_fileName, 1);
    m_nameRow->addWidget(m_replace, 0, Qt::AlignRight);
    card->addLayout(m_nameRow);
    return m_previewCard;
}

QCoro::Task<> ImageInfoPage::selectFile()
{
    // Tested after the picker returns, because the page may have been closed meanwhile. Without a
    // path the picture on screen is left alone.
    const QPointer<ImageInfoPage> self(this);
    auto pick = pickImageFile(pickerExtensions());
    const std::optional<QString> path = co_await pick;
    if (!self || !path)
        co_return;
    auto load = loadImage(*path);
    co_await load;
}

// The path is a value parameter so that it lives in the coroutine's frame for as long as the load
// runs.
QCoro::Task<> ImageInfoPage::loadImage(QString path)
{
    const LatestRequestGuard::Ticket ticket = m_reads.take();
    // The facts on screen always belong to the path on screen.
    m_path = path;
    m_facts.reset();
    m_loading = true;
    m_picture = QImage();
    refresh();
    // Sets the picture on the preview directly instead of calling refresh(), which would recreate
    // the rows for nothing. It is stored in m_picture as well, since the next refresh() passes
    // that member to the preview again.
    showAnalysisPreview(this, path, ticket, 1600, [this](const QImage &picture) {
        m_picture = picture;
        m_preview->setImage(m_picture);
    });
    const ImageInfoService *service = m_container.read(imageInfoServiceProvider);
    auto inspect = showAnalysisOutcome(
        m_container, this, ticket, path, awaitOutcome(service->inspect(path), imageLoadErrorText),
        {"image_tools.info.read_failed", "无法读取图片信息: {error}"}, [this](const Outcome<ImageFileInfo> &facts) {
            // Cleared on success and on failure alike, or the page would stay in its loading view.
            // After a failure m_facts remains empty and the result view appears with placeholders.
            m_loading = false;
            if (facts)
                m_facts = *facts;
            refresh();
        });
    co_await inspect;
}

// Brings the members back to their starting values and invalidates the reads in progress, then
// lets refresh() switch the shell to its empty view.
void ImageInfoPage::clearImage()
{
    m_reads.invalidate();
    m_path.reset();
    m_facts.reset();
    m_loading = false;
    m_picture = QImage();
    refresh();
}

// Throws the rows away and builds new ones on each refresh(), so a list obtained from rows()
// describes one build and should not be kept across a load or a clear.
void ImageInfoPage::rebuildSections()
{
    clearLayout(m_sectionColumn);
    const QString dash = QStringLiteral("-");
    // Hides the default values of an absent result behind a dash, so the table below can name its
    // fields without testing m_facts each time.
    const auto text = [&](const QString &value) { return m_facts ? value : dash; };
    const auto number = [&](const char *key, const char *fallback, int value) {
        return analysisText(m_container, key, fallback, {{QStringLiteral("value"), QString::number(value)}});
    };
    // A copy with defaults stands in when there are no facts. Width and height do not go through
    // text(), so those two rows then show a pixel count of 0 instead of a dash.
    const ImageFileInfo facts = m_facts.value_or(ImageFileInfo{});
    const int width = m_facts ? facts.width : 0;
    const int height = m_facts ? facts.height : 0;
    // The key and fallback pointers refer to string literals, which outlive the table. The value
    // is already final text.
    struct Row
    {
        const char *key;
        const char *fallback;
        QString value;
    };
    // The name and icon are converted with fromLatin1() below and must stay plain ASCII; the
    // fallback title goes through analysisText() and may hold Chinese.
    struct Section
    {
        const char *name;
        const char *key;
        const char *fallback;
        const char *icon;
        QList<Row> rows;
    };
    // The order here is the order on screen, both for sections and for the rows in them. Colour
    // depth is the total per pixel: 8 bits per channel with 4 channels is shown as 32.
    const QList<Section> sections{
        {"info_file_section",
         "image_tools.info.file_info",
         "文件信息",
         "folder_open",
         {{"image_tools.info.filename", "文件名", text(facts.name)},
          {"image_tools.info.file_path", "文件路径", text(facts.path)},
          {"image_tools.info.file_size", "文件大小", text(facts.sizeText)},
          {"image_tools.info.modified_time", "修改时间", text(facts.modifiedText)}}},
        {"info_image_section",
         "image_tools.info.image_props",
         "图片属性",
         "photo",
         {{"image_tools.info.format", "格式", text(facts.format)},
          {"image_tools.info.dimensions", "尺寸", text(facts.dimensions)},
          {"image_tools.info.width", "宽度", number("image_tools.info.pixels_value", "{value} 像素", width)},
          {"image_tools.info.height", "高度", number("image_tools.info.pixels_value", "{value} 像素", height)},
          {"image_tools.info.aspect_ratio", "宽高比", text(facts.aspectRatio)},
          {"image_tools.info.total_pixels", "总像素", text(facts.pixelCount)}}},
        {"info_color_section",
         "image_tools.info.color_info",
         "颜色信息",
         "palette",
         {{"image_tools.info.color_depth", "色彩深度",
           m_facts ? number("image_tools.info.bits_value", "{value} 位", facts.bitsPerChannel * facts.channels) : dash},
          {"image_tools.info.color_channels", "颜色通道",
           m_facts ? number("image_tools.info.channels_value", "{value} 通道", facts.channels) : dash},
          {"image_tools.info.has_transparency", "是否透明",
           !m_facts         ? dash
           : facts.hasAlpha ? analysisText(m_container, "image_tools.common.yes", "是")
                            : analysisText(m_container, "image_tools.common.no", "否")}}}};
    for (const Section &section : sections) {
        // Created without a parent and passed to makeAnalysisSection() together with its rows. The
        // rows are children of this widget, which is how rows() can find them below m_sections.
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const Row &row : section.rows)
            rows->addWidget(new SelectableInfoRow(m_theme, analysisText(m_container, row.key, row.fallback), row.value,
                                                  0.24, 80, 120, content));
        m_sectionColumn->addWidget(
            makeAnalysisSection(m_theme, QString::fromLatin1(section.name), QString::fromLatin1(section.icon),
                                analysisText(m_container, section.key, section.fallback), content));
    }
}

// Searches the widget tree at all depths, because the rows sit inside the section widgets and are
// not direct children of m_sections.
QList<SelectableInfoRow *> ImageInfoPage::rows() const
{
    return m_sections->findChildren<SelectableInfoRow *>();
}

QList<std::pair<QString, QString>> ImageInfoPage::shownRows() const
{
    QList<std::pair<QString, QString>> shown;
    for (const SelectableInfoRow *row : rows())
        shown.append({row->name(), row->value()});
    return shown;
}

void ImageInfoPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeNameRow();
}

// Decides by the card's width, not the page's, since the card may take just part of the page.
// Below 600 the button goes under the name and no longer takes width from it.
void ImageInfoPage::arrangeNameRow()
{
    const bool stacked = m_previewCard->width() < 600;
    m_nameRow->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Starts from the full path so that a name cut earlier can grow again. With a button 80 wide,
    // a card of 700 leaves 700 - 24 - 80 = 596 for the name; a stacked card of 400 leaves 376. The
    // floor of 10 matches the label's minimum width.
    if (m_path)
        m_fileName->setText(m_fileName->fontMetrics().elidedText(
            lastPathSegment(*m_path), Qt::ElideRight,
            std::max(10, m_previewCard->width() - 24 - (stacked ? 0 : m_replace->width()))));
}

// Without a path the empty view wins whatever m_loading says. The rows are rebuilt in that case
// too, so no facts of a cleared picture linger in them.
void ImageInfoPage::refresh()
{
    if (!m_path)
        m_shell->setView(AnalysisPageShell::View::empty);
    else
        m_shell->setView(m_loading ? AnalysisPageShell::View::loading : AnalysisPageShell::View::result);
    m_preview->setImage(m_picture);
    rebuildSections();
    arrangeNameRow();
}
