/*
 * Shows one picture's EXIF tags and links its GPS position to a web map. A pick or a drop ends in
 * loadImage(), which starts the preview and the tag read separately; each writes its result into
 * the members and calls refresh(). That method derives the visible state from those members, so
 * changes go to the members first and to the widgets through it. The widgets of the loaded view
 * must exist before the first refresh(), because it touches them even while no picture is chosen.
 */
#include "features/image_tools/ui/pages/image_exif/image_exif_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_exif_service.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/image_exif/exif_detail_view.h"
#include "features/image_tools/ui/widgets/analysis_page_kit.h"
#include "features/image_tools/ui/widgets/analysis_texts.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <charconv>

#ifndef ORVANE_MAP_ENDPOINT
// Used when the build defines no value of its own. mapUrl() takes only an https base with a host,
// so with any other value the map button opens nothing.
#define ORVANE_MAP_ENDPOINT "https://www.google.com"
#endif

namespace {

// The shortest text that reads back as the same number; a whole number keeps ".0".
QString shortestNumber(double value)
{
    // Fixed notation without a precision gives the fewest digits that still read back exactly, and
    // never an exponent. If the text needs more than 64 characters, to_chars reports an error and
    // QString::number takes over with six significant digits.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = error == std::errc() ? QString::fromLatin1(buffer, int(end - buffer)) : QString::number(value);
    // 116 comes out of to_chars as "116" and becomes "116.0", while 39.9 already has its point and
    // stays as it is.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// buildLoadedView() runs as an argument of the shell's constructor, so the preview, the detail
// view and the row are set before the shell exists. The closing refresh() needs them and the
// shell, and so has to stay last.
ImageExifPage::ImageExifPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageExifPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_shell = new AnalysisPageShell(
        m_container, m_theme,
        {.objectName = QStringLiteral("exif_shell"),
         .title = analysisText(m_container, "image_tools.exif.title", "EXIF 信息"),
         .icon = QStringLiteral("camera_alt"),
         .clearText = analysisText(m_container, "image_tools.common.clear", "清空"),
         .clearAsText = true,
         .loadingText = analysisText(m_container, "image_tools.exif.reading", "正在读取 EXIF 信息..."),
         .zone = {.title = analysisText(m_container, "image_tools.exif.select_image", "选择图片查看 EXIF 信息"),
                  .subtitle = analysisText(m_container, "image_tools.exif.supported_formats",
                                           "支持 JPG、TIFF、DNG 等包含 EXIF 数据的格式"),
                  .icon = QStringLiteral("camera_alt"),
                  .supportedFormats = {QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("TIFF"),
                                       QStringLiteral("DNG"), QStringLiteral("CR2"), QStringLiteral("NEF"),
                                       QStringLiteral("ARW")}}},
        buildLoadedView(), this);
    connect(m_shell, &AnalysisPageShell::selectImageRequested, this, [this] { fireAndForget(selectFile()); });
    connect(m_shell, &AnalysisPageShell::imageDropped, this,
            [this](const QString &path) { fireAndForget(loadImage(path)); });
    connect(m_shell, &AnalysisPageShell::clearRequested, this, [this] { clearImage(); });
    column->addWidget(m_shell);
    refresh();
}

ImageExifPage::~ImageExifPage() = default;

const Provider<QString> exifMapBaseUrlProvider{[](Ref &) { return ImageExifPage::defaultMapBaseUrl(); }};

QString ImageExifPage::defaultMapBaseUrl()
{
    return QStringLiteral(ORVANE_MAP_ENDPOINT);
}

// Surrounding spaces and trailing slashes go first, so that "/maps" is not preceded by a second
// slash. Latitude comes before longitude: 39.9 and 116 end the link with "/maps?q=39.9,116.0".
QString ImageExifPage::mapUrl(const QString &base, double latitude, double longitude)
{
    QString trimmed = base.trimmed();
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return trimmed + QStringLiteral("/maps?q=") + shortestNumber(latitude) + QLatin1Char(',')
           + shortestNumber(longitude);
}

QWidget *ImageExifPage::buildLoadedView()
{
    // Has no parent yet, as it is handed to the shell by the constructor. Widgets added to m_row
    // become its children because the layout is installed on it.
    m_loaded = new QWidget;
    m_row = new QBoxLayout(QBoxLayout::TopToBottom, m_loaded);
    m_row->setSpacing(16);

    m_previewCard = new QFrame;
    m_previewCard->setObjectName(MCPDebugKeys::exifPreviewCard());
    // The style is built from the object name, so the name has to be set first.
    m_previewCard->setStyleSheet(analysisCardStyle(m_previewCard->objectName(), m_theme));
    auto *card = new QVBoxLayout(m_previewCard);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(8);
    m_preview = new FittedPictureView(
        m_theme, analysisText(m_container, "image_tools.exif.cannot_preview", "无法预览此格式"), m_previewCard);
    m_preview->setObjectName(MCPDebugKeys::exifPreview());
    card->addWidget(m_preview, 1);
    m_fileName = makeTextLabel({}, m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, m_previewCard);
    m_fileName->setObjectName(MCPDebugKeys::exifFileName());
    // Without an explicit minimum a label asks for the full width of its text, and a long file
    // name would keep the card from shrinking.
    m_fileName->setMinimumWidth(10);
    card->addWidget(m_fileName);
    m_replace = makeOutlinedButton(analysisText(m_container, "image_tools.exif.replace_image", "更换图片"),
                                   QStringLiteral("refresh"), m_theme, m_previewCard);
    m_replace->setObjectName(MCPDebugKeys::exifReplaceImage());
    connect(m_replace, &QPushButton::clicked, this, [this] { fireAndForget(selectFile()); });
    card->addWidget(m_replace);
    m_row->addWidget(m_previewCard, 2);

    m_detail = new ExifDetailView(m_container, m_theme);
    connect(m_detail, &ExifDetailView::categoryChosen, this, [this](const QString &id) { selectCategory(id); });
    connect(m_detail, &ExifDetailView::mapRequested, this, [this](const ExifGpsPosition &position) {
        fireAndForget(openInMaps(position.latitude, position.longitude));
    });
    m_row->addWidget(m_detail, 3);
    return m_loaded;
}

QCoro::Task<> ImageExifPage::selectFile()
{
    // The page can be destroyed while the picker is open, so it must be tested before any member
    // is used again. No path means nothing was picked, and the current picture stays.
    const QPointer<ImageExifPage> self(this);
    auto pick =
        pickImageFile({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tiff"), QStringLiteral("tif"),
                       QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("dng"), QStringLiteral("cr2"),
                       QStringLiteral("nef"), QStringLiteral("arw"), QStringLiteral("heic"), QStringLiteral("heif")});
    const std::optional<QString> path = co_await pick;
    if (!self || !path)
        co_return;
    auto load = loadImage(*path);
    co_await load;
}

// The path is taken by value because a coroutine keeps its parameters in its own frame; a
// reference could dangle once the caller has moved on.
QCoro::Task<> ImageExifPage::loadImage(QString path)
{
    // One ticket covers both the preview and the tag read of this picture. The old tags and image
    // are dropped before refresh(), so they never appear beside the new path. The chosen category
    // is kept from picture to picture.
    const LatestRequestGuard::Ticket ticket = m_reads.take();
    m_path = path;
    m_loading = true;
    m_tags.reset();
    m_picture = QImage();
    m_pictureLoading = true;
    refresh();
    // The preview and the tags may arrive in either order, which is why each has its own loading
    // flag and its own refresh().
    showAnalysisPreview(this, path, ticket, 1200, [this](const QImage &picture) {
        m_pictureLoading = false;
        m_picture = picture;
        refresh();
    });
    const ImageExifService *service = m_container.read(imageExifServiceProvider);
    auto read = showAnalysisOutcome(
        m_container, this, ticket, path, awaitOutcome(service->read(path), imageLoadErrorText),
        {"image_tools.exif.read_failed", "读取 EXIF 信息失败: {error}"}, [this](Outcome<ExifTagMap> &tags) {
            m_loading = false;
            // A failed read and an empty tag map both leave m_tags unset, so the detail view
            // treats them alike as a picture without EXIF data.
            if (tags && !tags->isEmpty())
                m_tags = std::move(*tags);
            refresh();
        });
    co_await read;
}

void ImageExifPage::selectCategory(const QString &id)
{
    m_category = id;
    refresh();
}

void ImageExifPage::clearImage()
{
    // Invalidated along with the state, as reads started earlier may still be running when the
    // page is emptied.
    m_reads.invalidate();
    m_path.reset();
    m_tags.reset();
    m_loading = false;
    m_picture = QImage();
    m_pictureLoading = false;
    refresh();
}

QCoro::Task<> ImageExifPage::openInMaps(double latitude, double longitude)
{
    const QString url = mapUrl(m_container.read(exifMapBaseUrlProvider), latitude, longitude);
    if (url.isEmpty())
        co_return;
    FileUtilsService *files = m_container.read(fileUtilsServiceProvider);
    auto open = files->openUrl(url, UrlOrigin::outside);
    co_await open; // nothing to show either way
}

void ImageExifPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Places the preview card beside the details or above them, depending on the page width. It runs
// on each resize and at the end of refresh(), since a new path also changes the file name to be
// shortened.
void ImageExifPage::arrange()
{
    const double width = this->width();
    const int padding = int(AppLayoutConstraints::pagePadding(width));
    m_row->setContentsMargins(padding, padding, padding, padding);
    m_sideBySide = AppLayoutConstraints::canUseAdaptiveSidePanel(width, 0, 320, 560, 240, 0.26);
    m_row->setDirection(m_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (m_sideBySide) {
        // A fixed width sets both the minimum and the maximum, so the stacked branch has to lift
        // both again. Here the card keeps its width and the details take the rest; stacked, the
        // two share the height 2 to 3.
        m_previewCard->setFixedWidth(int(AppLayoutConstraints::listSidePanelWidth(width)));
        m_row->setStretch(0, 0);
        m_row->setStretch(1, 1);
    } else {
        m_previewCard->setMinimumWidth(0);
        m_previewCard->setMaximumWidth(QWIDGETSIZE_MAX);
        m_row->setStretch(0, 2);
        m_row->setStretch(1, 3);
    }
    // Shortened from the full path each time, not from the label, so the name grows back when the
    // card widens. The 24 is the card's left and right margins of 12: a card 300 wide leaves 276
    // for the text.
    if (m_path)
        m_fileName->setText(m_fileName->fontMetrics().elidedText(lastPathSegment(*m_path), Qt::ElideRight,
                                                                 std::max(10, m_previewCard->width() - 24)));
}

// The missing path is tested first, so an empty page wins over the loading flag. A picture whose
// read failed still gets the result view, with its preview and no tags.
void ImageExifPage::refresh()
{
    if (!m_path)
        m_shell->setView(AnalysisPageShell::View::empty);
    else
        m_shell->setView(m_loading ? AnalysisPageShell::View::loading : AnalysisPageShell::View::result);
    m_preview->setImage(m_picture, m_pictureLoading);
    m_detail->setTags(m_tags, m_category);
    arrange();
}
