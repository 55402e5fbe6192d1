/*
 * Lets the user collect PNG and JPEG files, put them in order, choose page settings and write them
 * into one PDF. The image list, page size, fit option, output folder and busy flag are the page's
 * state; they are changed through mutate, which then runs refresh to bring the widgets in line.
 * Picked and dropped files both end in addFiles, which filters them and gives each entry an id.
 * File dialogs, thumbnails and the conversion are coroutines, and each checks after its wait that
 * the widget it serves still exists. A conversion asks for a folder if none is set, hands the
 * paths to the PDF service in list order and reports the result as a notification.
 */
#include "features/document_tools/ui/pages/images_to_pdf/images_to_pdf_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/utils/format_utils.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/file_drop_area.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_file_list.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_drop_zone.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/document_tool_panels.h"
#include "features/document_tools/ui/widgets/reorderable_card_list.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kImagesToPdfTool = QStringLiteral("images_to_pdf");
// The side of the thumbnail square. The cache lookup in buildImageCard and the load in
// loadThumbnail both ask for twice this value; keep the two calls alike.
constexpr int kThumbnail = 48;

// Scaled to cover the square, cut to its middle.
QPixmap coverSquare(const QImage &image, int side)
{
    // The shorter side becomes exactly the square's side and the longer one overhangs. A 400 × 200
    // image with side 48 is scaled to 96 × 48, and the copy starts at x = (96 - 48) / 2 = 24, y =
    // 0.
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return QPixmap::fromImage(scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side));
}

// Both parameters are taken by value, because the coroutine outlives the call that starts it and
// references could dangle after the wait. The QPointer turns null if the label is destroyed
// meanwhile, for example when its card is replaced.
QCoro::Task<> loadThumbnail(QPointer<QLabel> label, QString path)
{
    auto load = ImageThumbnailCache::load(path, kThumbnail * 2);
    const std::optional<QImage> image = co_await load;
    // When loading fails or gives an empty image, the placeholder icon set by buildImageCard
    // stays.
    if (label && image && !image->isNull())
        label->setPixmap(coverSquare(*image, kThumbnail));
}

} // namespace

// Uses the same style as totalSizeFormatted, so the sizes on the cards and the total read alike.
QString ImageFile::formattedSize() const
{
    return formatBytes(size, byte_sizes::tenthsToMega);
}

// Builds everything first and calls refresh last, since refresh touches the clear button, the
// stack, the list, the settings panel and both setting controls without null checks.
ImagesToPdfPage::ImagesToPdfPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    QHBoxLayout *actions = nullptr;
    // Also fills in actions, the header row that takes the clear button below.
    QVBoxLayout *column = buildDocumentPageColumn(m_container, m_theme, this, QStringLiteral("images_to_pdf_page"),
                                                  t("document_tools.images_to_pdf", "图片转 PDF"), &actions);
    m_clear = makeTextButton(t("document_tools.clear", "清空"), QStringLiteral("clear_all"),
                             m_theme.colorScheme.primary, this);
    m_clear->setObjectName(MCPDebugKeys::imagesToPdfClear());
    connect(m_clear, &QPushButton::clicked, this, [this] { clearFiles(); });
    actions->addWidget(m_clear);

    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);
    // The empty state must be added first: refresh selects index 0 for an empty list and index 1
    // for the work area.
    m_body->addWidget(buildEmptyState());
    QWidget *list = buildImageList();
    buildSettings();
    m_body->addWidget(buildDocumentWorkArea(m_theme, list, m_settings));
    refresh();
}

// Decodes both arguments as UTF-8, which the Chinese fallback texts need.
QString ImagesToPdfPage::t(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// The accepted extensions are listed here, in selectFiles and in isSupportedImagePath. They have
// to be changed together, and addFiles goes by the last of them whatever a dialog or drop zone let
// through.
QWidget *ImagesToPdfPage::buildEmptyState()
{
    DocumentDropZone *zone = nullptr;
    QWidget *empty = buildDocumentEmptyState(
        m_theme, QStringLiteral("images_to_pdf_empty_state"), QStringLiteral("picture_as_pdf"),
        t("document_tools.images_to_pdf", "图片转 PDF"),
        t("document_tools.images_to_pdf_desc", "将多张图片合并为单个 PDF 文档，支持自定义页面设置"),
        {.title = t("document_tools.add_images_to_convert", "添加要转换的图片"),
         .subtitle = t("document_tools.images_format_hint_lite", "Lite 支持 PNG、JPG、JPEG"),
         .icon = QStringLiteral("add_photo_alternate"),
         .accentColor = m_theme.colorScheme.secondary,
         .allowedExtensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")},
         .minHeight = 280},
        &zone);
    // A signal handler can't wait for a coroutine, so the task is started and left to run.
    // selectFiles guards itself against the page being closed.
    connect(zone, &DocumentDropZone::tapped, this, [this] { fireAndForget(selectFiles()); });
    connect(zone, &DocumentDropZone::filesDropped, this, &ImagesToPdfPage::addFiles);
    return empty;
}

QWidget *ImagesToPdfPage::buildImageList()
{
    // The whole list panel takes drops, unfiltered: unsupported files are counted in a warning.
    auto *dropArea = new FileDropArea;
    connect(dropArea, &FileDropArea::filesDropped, this, [this](const QStringList &paths) {
        if (!paths.isEmpty())
            addFiles(paths);
    });
    dropArea->setObjectName(MCPDebugKeys::imagesToPdfListDrop());
    auto *dropColumn = new QVBoxLayout(dropArea);
    dropColumn->setContentsMargins(0, 0, 0, 0);
    // The panel only reports what the user did. Adding goes to selectFiles and a finished drag to
    // onReorder, and the cards change when refresh sets them again.
    m_list = new DocumentFileListPanel(m_theme, {.badgeIcon = QStringLiteral("image"),
                                                 .addText = t("document_tools.add_images", "添加图片"),
                                                 .addButtonName = MCPDebugKeys::imagesToPdfAddFiles(),
                                                 .hintText = t("document_tools.drag_to_reorder_images",
                                                               "拖拽图片卡片可调整顺序，也可以继续拖入更多图片")});
    connect(m_list, &DocumentFileListPanel::addRequested, this, [this] { fireAndForget(selectFiles()); });
    connect(m_list, &DocumentFileListPanel::reordered, this, &ImagesToPdfPage::onReorder);
    dropColumn->addWidget(m_list);
    return dropArea;
}

// Each item carries its enum value as data, and refresh finds the item by that value. The entries
// can therefore be reordered without touching other code.
QWidget *ImagesToPdfPage::buildPageSizeChoice()
{
    m_sizeChoice = new QComboBox;
    m_sizeChoice->setObjectName(MCPDebugKeys::imagesToPdfPageSize());
    m_sizeChoice->addItem(QStringLiteral("A4 (210 × 297 mm)"), int(PdfImagePageSize::a4));
    m_sizeChoice->addItem(QStringLiteral("Letter (8.5 × 11 in)"), int(PdfImagePageSize::letter));
    m_sizeChoice->addItem(QStringLiteral("A3 (297 × 420 mm)"), int(PdfImagePageSize::a3));
    m_sizeChoice->addItem(QStringLiteral("A5 (148 × 210 mm)"), int(PdfImagePageSize::a5));
    m_sizeChoice->setMinimumHeight(36);
    // activated is sent only for a choice made by the user, so the setCurrentIndex call in refresh
    // doesn't come back here.
    connect(m_sizeChoice, &QComboBox::activated, this, [this](int index) {
        const auto size = PdfImagePageSize(m_sizeChoice->itemData(index).toInt());
        mutate([this, size] { m_pageSize = size; });
    });
    return m_sizeChoice;
}

// Builds a title and subtitle with a check box beside them. Only the box reacts to clicks, as the
// texts are plain labels.
QWidget *ImagesToPdfPage::buildFitChoice()
{
    auto *fitBox = new QWidget;
    auto *fitRow = new QHBoxLayout(fitBox);
    fitRow->setContentsMargins(0, 0, 0, 0);
    auto *fitTexts = new QVBoxLayout;
    fitTexts->setSpacing(2);
    QLabel *fitTitle = makeTextLabel(t("document_tools.fit_to_page", "适应页面大小"), m_theme.textTheme.bodyMedium,
                                     m_theme.colorScheme.onSurface, fitBox);
    fitTitle->setWordWrap(true);
    fitTexts->addWidget(fitTitle);
    QLabel *fitSubtitle = makeTextLabel(t("document_tools.image_scales_to_fit", "图片将缩放以适应页面"),
                                        m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary,
                                        fitBox);
    fitSubtitle->setWordWrap(true);
    fitTexts->addWidget(fitSubtitle);
    fitRow->addLayout(fitTexts, 1);
    m_fit = new QCheckBox(fitBox);
    m_fit->setObjectName(MCPDebugKeys::imagesToPdfFit());
    // The box has no text of its own: the title beside it names it.
    m_fit->setAccessibleName(fitTitle->text());
    // Set before the signal is connected. Otherwise toggled would run mutate and refresh while the
    // settings panel is still being built and m_settings isn't assigned.
    m_fit->setChecked(true);
    // toggled also fires when refresh calls setChecked. That does no harm: the handler stores the
    // value already held, and the inner refresh finds the box and the field equal.
    connect(m_fit, &QCheckBox::toggled, this, [this](bool on) { mutate([this, on] { m_fitToPage = on; }); });
    fitRow->addWidget(m_fit);
    return fitBox;
}

// The two choice cards are created inside the argument of the panel's constructor, so their
// builders run before m_settings has a value and must not use it.
void ImagesToPdfPage::buildSettings()
{
    // The three stat labels are matched by position with the setValue calls in refresh: image
    // count, total size, page count.
    m_settings = new DocumentOutputSettingsPanel(
        m_container, m_theme,
        {.toolId = kImagesToPdfTool,
         .heading = t("document_tools.conversion_settings", "转换设置"),
         .defaultName = QStringLiteral("images"),
         .extraCards = {new OptionCard(m_theme, t("document_tools.page_size", "页面大小"),
                                       QStringLiteral("aspect_ratio"), buildPageSizeChoice()),
                        new OptionCard(m_theme, t("document_tools.image_scaling", "图片缩放"),
                                       QStringLiteral("photo_size_select_large"), buildFitChoice())},
         .statLabels = {t("document_tools.image_count_label", "图片数量"), t("document_tools.total_size", "总大小"),
                        t("document_tools.estimated_pages", "预计页数")},
         .startIcon = QStringLiteral("picture_as_pdf"),
         .startText = t("document_tools.generate_pdf", "生成 PDF"),
         .busyText = t("document_tools.converting", "转换中...")});
    connect(m_settings, &DocumentOutputSettingsPanel::selectFolderRequested, this,
            [this] { fireAndForget(selectOutputDirectory()); });
    // Without a folder the next conversion asks for one, so clearing it brings the question back.
    connect(m_settings, &DocumentOutputSettingsPanel::clearFolderRequested, this,
            [this] { mutate([this] { m_outputDirectory.reset(); }); });
    connect(m_settings, &DocumentOutputSettingsPanel::startRequested, this, [this] { fireAndForget(startConvert()); });
}

ImagesToPdfPage::~ImagesToPdfPage() = default;

// Gives the raw text of the field. It is turned into a file name only in startConvert.
QString ImagesToPdfPage::outputName() const
{
    return m_settings->nameField()->text();
}

// Adds up the sizes stored when the files were added, without going back to the disk. The 64-bit
// sum holds totals beyond 4 GB.
QString ImagesToPdfPage::totalSizeFormatted() const
{
    qint64 total = 0;
    for (const ImageFile &image : m_images)
        total += image.size;
    return formatBytes(total, byte_sizes::tenthsToMega);
}

// Decides by existence and extension and doesn't open the file. A folder named "a.png" fails at
// isFile, while "scan.old.PNG" passes, since suffix() is the part after the last dot and case is
// ignored.
bool ImagesToPdfPage::isSupportedImagePath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString extension = info.suffix().toLower();
    return extension == QLatin1String("png") || extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");
}

// Applies the change and redraws before it returns, so callers find the widgets up to date on the
// next line. The change should only write state; each call rebuilds all the cards.
void ImagesToPdfPage::mutate(const std::function<void()> &change)
{
    change();
    refresh();
}

// Makes a new card for each entry on every refresh. The card refers to its entry by id, never by
// position, because a drag or a removal shifts positions.
QWidget *ImagesToPdfPage::buildImageCard(const ImageFile &image)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    auto *thumbnail = new QLabel;
    thumbnail->setObjectName(MCPDebugKeys::imagesToPdfThumbnail());
    thumbnail->setFixedSize(kThumbnail, kThumbnail);
    thumbnail->setAlignment(Qt::AlignCenter);
    thumbnail->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(cssColor(scheme.surfaceContainerHigh)));
    // An image already in the cache is shown at once. This keeps thumbnails from flashing back to
    // the placeholder each time the cards are rebuilt.
    if (const std::optional<QImage> cached = ImageThumbnailCache::cached(image.path, kThumbnail * 2))
        thumbnail->setPixmap(coverSquare(*cached, kThumbnail));
    else {
        thumbnail->setPixmap(AppIcons::pixmap(QStringLiteral("image"), scheme.onSurfaceVariant, 24));
        fireAndForget(loadThumbnail(thumbnail, image.path));
    }
    QLabel *size = makeTextLabel(image.formattedSize(), m_theme.textTheme.bodySmall,
                                 ThemeDataVisualX::semantic(m_theme).textSecondary);
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    QToolButton *remove =
        makeIconButton(QStringLiteral("close"),
                       i18n::tr(&m_container, QStringLiteral("document_tools.delete"), QStringLiteral("删除")),
                       scheme.onSurfaceVariant, actions);
    remove->setObjectName(MCPDebugKeys::imagesToPdfDelete());
    // Copied out, because image refers to an element of a list that may have changed by the time
    // the button is clicked.
    const int id = image.entryId;
    connect(remove, &QToolButton::clicked, this, [this, id] { removeFile(id); });
    row->addWidget(remove);
    auto *card = new DocumentEntryCard(m_theme, image.entryId, thumbnail, image.name, size, actions, 4);
    card->setObjectName(MCPDebugKeys::imagesToPdfCard());
    card->setStyleSheet(
        QStringLiteral("#images_to_pdf_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(cssColor(scheme.surface), cssColor(withOpacity(scheme.outlineVariant, 0.7))));
    return card;
}

// Brings the widgets in line with the state. It reads the fields and writes to widgets, and can be
// called again at any time with the same outcome.
void ImagesToPdfPage::refresh()
{
    m_body->setCurrentIndex(m_images.isEmpty() ? 0 : 1);
    m_clear->setVisible(!m_images.isEmpty());
    // Used for the image count and for the estimated pages, as each image is taken to fill one
    // page: three images show 3 in both places.
    const TrArgs count{{QStringLiteral("count"), int(m_images.size())}};
    const QString countText =
        i18n::tr(&m_container, QStringLiteral("document_tools.image_count"), QStringLiteral("{count} 张图片"), count);
    m_list->setCountText(countText);
    // The two lists are parallel: an id and a card at the same position belong to the same image,
    // so both are filled in one loop.
    QList<int> ids;
    QList<QWidget *> cards;
    for (const ImageFile &image : m_images) {
        ids << image.entryId;
        cards << buildImageCard(image);
    }
    m_list->list()->setCards(ids, cards);
    m_settings->folderSelector()->setFolder(m_outputDirectory);
    DocumentStatsBox *stats = m_settings->stats();
    stats->setValue(0, countText);
    stats->setValue(1, totalSizeFormatted());
    stats->setValue(2, i18n::tr(&m_container, QStringLiteral("document_tools.page_count_value"),
                                QStringLiteral("{count} 页"), count));
    m_settings->startButton()->setBusy(m_converting);
    const int sizeIndex = m_sizeChoice->findData(int(m_pageSize));
    if (m_sizeChoice->currentIndex() != sizeIndex)
        m_sizeChoice->setCurrentIndex(sizeIndex);
    // The comparison stops the cycle of setChecked, toggled, mutate and refresh after one round.
    if (m_fit->isChecked() != m_fitToPage)
        m_fit->setChecked(m_fitToPage);
}

// The page may be closed while the dialog is open, so self is checked before any member is used.
// An empty result, as after a cancelled dialog, leaves the list as it was.
QCoro::Task<> ImagesToPdfPage::selectFiles()
{
    QPointer<ImagesToPdfPage> self(this);
    auto pick = pickDocumentFiles(
        {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")},
        i18n::tr(&m_container, QStringLiteral("document_tools.add_images"), QStringLiteral("选择图片")));
    const QStringList paths = co_await pick;
    if (self && !paths.isEmpty())
        addFiles(paths);
}

// Adds the supported files at the end of the list in the order given and counts the others. The
// same path may be added more than once; each time it becomes a separate entry and so a separate
// image in the PDF.
void ImagesToPdfPage::addFiles(const QStringList &paths)
{
    QList<ImageFile> added;
    int skipped = 0;
    for (const QString &path : paths) {
        if (!isSupportedImagePath(path)) {
            ++skipped;
            continue;
        }
        const QFileInfo info(path);
        // The id comes from a counter that isn't reset when files are removed or the list is
        // cleared, so a new entry can't take the id of an old card. Name and size are recorded now
        // and not read again.
        added << ImageFile{m_nextEntryId++, info.fileName(), path, info.size()};
    }
    // One warning covers the whole batch. Of five dropped files with two unsupported, three are
    // added and the message counts 2. It also appears when nothing could be added.
    if (skipped > 0) {
        m_container.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_container, QStringLiteral("document_tools.images_skipped_unsupported_lite"),
                              QStringLiteral("已跳过 {count} 个不支持的图片文件，Lite 仅支持 PNG、JPG、JPEG"),
                              {{QStringLiteral("count"), skipped}}));
    }
    // Skipped when nothing was accepted, which saves rebuilding the cards for no change.
    if (!added.isEmpty())
        mutate([this, added] { m_images << added; });
}

// An id that is no longer in the list removes nothing, so a late or repeated call is harmless.
void ImagesToPdfPage::removeFile(int entryId)
{
    mutate(
        [this, entryId] { m_images.removeIf([entryId](const ImageFile &image) { return image.entryId == entryId; }); });
}

// Empties only the list. The folder, page size and fit option stay for the next set of images.
void ImagesToPdfPage::clearFiles()
{
    mutate([this] { m_images.clear(); });
}

// The list order is the order of the paths given to the PDF service, so a drag changes the order
// of the images in the document.
void ImagesToPdfPage::onReorder(int oldIndex, int newIndex)
{
    mutate([this, oldIndex, newIndex] { moveDroppedEntry(m_images, oldIndex, newIndex); });
}

// Opens at the folder already chosen, if there is one. Cancelling keeps that folder, since only a
// returned value is stored.
QCoro::Task<> ImagesToPdfPage::selectOutputDirectory()
{
    QPointer<ImagesToPdfPage> self(this);
    auto pick = pickDocumentFolder(
        i18n::tr(&m_container, QStringLiteral("document_tools.select_output_folder"), QStringLiteral("选择输出文件夹")),
        m_outputDirectory.value_or(QString()));
    const std::optional<QString> folder = co_await pick;
    if (self && folder)
        mutate([this, folder] { m_outputDirectory = folder; });
}

// Runs one conversion from the folder question to the notification. From each wait it returns to a
// page that may be gone, so members are used only after self has been checked.
QCoro::Task<> ImagesToPdfPage::startConvert()
{
    // The busy flag also covers the time the folder dialog is open, so a second press of the start
    // button during it does nothing.
    if (m_images.isEmpty() || m_converting)
        co_return;
    QPointer<ImagesToPdfPage> self(this);
    ProviderContainer &container = m_container;
    // Set before the first wait. If it came after the folder question, a second start could get
    // past the check above.
    mutate([this] { m_converting = true; });
    std::optional<QString> folder = m_outputDirectory;
    if (!folder) {
        auto pick = pickDocumentFolder(i18n::tr(&container, QStringLiteral("document_tools.select_output_folder"),
                                                QStringLiteral("选择输出文件夹")));
        folder = co_await pick;
        if (!self)
            co_return;
        // Cancelling the folder question ends the run without a message, but the flag must be
        // taken back or no later start would be accepted.
        if (!folder) {
            mutate([this] { m_converting = false; });
            co_return;
        }
    }
    // A folder picked during this run is kept and shown, so the next conversion doesn't ask again.
    mutate([this, folder] { m_outputDirectory = folder; });
    // The name field is read here, after any folder question, so the run uses the text it holds at
    // this point.
    const QString name =
        LiteOutputFileTarget::normalizeFileName(QStringLiteral("pdf"), QStringLiteral("images"), outputName());
    const QString outputPath = LiteOutputFileTarget{*folder, name}.expectedPath();
    // A copy of the paths in list order. Changes made to the list after this point don't reach the
    // running conversion.
    QStringList paths;
    for (const ImageFile &image : std::as_const(m_images))
        paths << image.path;
    const int imageCount = int(paths.size());
    PdfDocumentOperations *service = container.read(pdfServiceProvider);
    // Closing the page does not stop it: the file is still written.
    auto convert = service->imagesToPdf(
        {.imagePaths = paths, .outputPath = outputPath, .pageSize = m_pageSize, .fitToPage = m_fitToPage});
    const PdfResult result = co_await convert;
    if (!self)
        co_return;
    // Comes before the result is examined, so the start button is released after a success and
    // after a failed result alike.
    mutate([this] { m_converting = false; });
    AppFeedbackNotifier &feedback = container.notifier(appFeedbackProvider);
    // The message prefers what the service reports. A page count of 0 falls back to the number of
    // images handed over, and a missing output path to the one that was requested.
    if (result.success()) {
        feedback.success(
            i18n::tr(&container, QStringLiteral("document_tools.pdf_created_success_with_file"),
                     QStringLiteral("PDF 创建成功，共 {count} 页：{file}"),
                     {{QStringLiteral("count"), result.pageCount > 0 ? result.pageCount : imageCount},
                      {QStringLiteral("file"), QFileInfo(result.outputPath.value_or(outputPath)).fileName()}}));
    } else {
        feedback.localFailure(i18n::tr(&container, QStringLiteral("document_tools.convert_failed"),
                                       QStringLiteral("转换失败：{error}"),
                                       {{QStringLiteral("error"), documentFailureText(container, result)}}));
    }
}
