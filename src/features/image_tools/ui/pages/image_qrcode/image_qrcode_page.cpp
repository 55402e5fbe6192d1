/*
 * Runs a page with two tabs, one that makes QR codes and one that reads them from pictures.
 * m_generate and m_decode, with the loaded pictures beside them, hold the state; handlers change
 * it and call refresh, which hands everything to the views again. Picking, loading, decoding and
 * saving are coroutines: after a wait they check a QPointer to the page before touching members.
 * Logo loads and decodes also hold a ticket from m_logoLoads or m_decodes, so that a result
 * overtaken by a newer request is dropped.
 */
#include "features/image_tools/ui/pages/image_qrcode/image_qrcode_page.h"

#include "core/async/background.h"
#include "core/async/clock.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"
#include "features/image_tools/data/services/code/image_qrcode_service.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_decode_tab.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_generate_panel.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_preview.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// Shared by the file picker and the drop search of the decode tab; the logo picker has its own
// list.
const QStringList &decodeExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("webp")};
    return extensions;
}

// The first picture a drop names: files in drop order, folders searched
// through. Blocking: run it on a worker.
std::optional<QString> firstDroppedPicture(const QStringList &paths)
{
    // A file of another type does not end the search. For notes.txt, a folder holding a.png, then
    // b.jpg, the result is a.png, because the folder comes before b.jpg.
    for (const QString &path : paths) {
        if (ImageFolderScanner::isFile(path)) {
            if (ImageFolderScanner::hasExtension(path, decodeExtensions()))
                return path;
        } else if (ImageFolderScanner::isDirectory(path)) {
            if (std::optional<QString> found = ImageFolderScanner::findFirst(path, decodeExtensions()))
                return found;
        }
    }
    return std::nullopt;
}

} // namespace

ImageQRCodePage::ImageQRCodePage(ProviderContainer &container, int initialTab, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
    , m_clock(&systemClock())
{
    // The callback is registered before the tab bar is created; styleTabs checks for the missing
    // bar for that reason.
    keepThemeCurrent(this, m_theme, [this] { styleTabs(); });
    setObjectName(MCPDebugKeys::imageQrcodePage());
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ImageToolLayout::buildAppBar(
        m_container, m_theme,
        {qrText(m_container, "image_tools.qrcode.title", "二维码工具"), {}, QStringLiteral("qr_code")}, this));

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(MCPDebugKeys::qrcodeTabs());
    m_tabs->setExpanding(false);
    // The divider below is the base line; the shown tab is underlined.
    m_tabs->setDrawBase(false);
    m_tabs->addTab(AppIcons::icon(QStringLiteral("qr_code"), m_theme.colorScheme.primary, 18),
                   qrText(m_container, "image_tools.qrcode.generate", "生成二维码"));
    m_tabs->addTab(AppIcons::icon(QStringLiteral("qr_code_scanner"), m_theme.colorScheme.primary, 18),
                   qrText(m_container, "image_tools.qrcode.decode", "识别二维码"));
    styleTabs();
    // Measured with its sheet before the shown tab is scrolled into view.
    m_tabs->ensurePolished();
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 0, 16, 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch();
    column->addLayout(tabRow);
    column->addWidget(makeDividerLine(m_theme, Qt::Horizontal, this));

    m_bodies = new QStackedWidget(this);
    m_bodies->addWidget(buildGenerateTab());
    m_decodeTab = new QrcodeDecodeTab(m_container, m_theme);
    connect(m_decodeTab, &QrcodeDecodeTab::pickRequested, this, [this] { fireAndForget(selectImageToDecode()); });
    connect(m_decodeTab, &QrcodeDecodeTab::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDroppedFilesForDecode(paths)); });
    connect(m_decodeTab, &QrcodeDecodeTab::reselectRequested, this, &ImageQRCodePage::reselectImage);
    connect(m_decodeTab, &QrcodeDecodeTab::copyRequested, this, &ImageQRCodePage::copyDecodedContent);
    connect(m_decodeTab, &QrcodeDecodeTab::openRequested, this, [this] { fireAndForget(openDecodedUrl()); });
    m_bodies->addWidget(m_decodeTab);
    column->addWidget(m_bodies, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_bodies, &QStackedWidget::setCurrentIndex);
    // The stack is set by hand as well, because a bar that is already on the wanted index sends no
    // currentChanged.
    m_tabs->setCurrentIndex(clampTab(initialTab));
    m_bodies->setCurrentIndex(clampTab(initialTab));
    // Must stay last: refresh uses the panel, the preview and the decode tab, which have to exist
    // by then.
    refresh();
}

ImageQRCodePage::~ImageQRCodePage() = default;

// Unselected tabs carry a transparent border as thick as the selected tab's underline, so a tab
// does not change height when it is chosen.
void ImageQRCodePage::styleTabs()
{
    if (!m_tabs)
        return;
    const ColorScheme &scheme = m_theme.colorScheme;
    m_tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: transparent; border: none; border-bottom: 2px solid transparent;"
                       " padding: 8px 14px; color: %1; }"
                       "QTabBar::tab:selected { border-bottom-color: %2; color: %2; }"
                       "QTabBar::tab:hover:!selected { color: %3; }")
            .arg(cssColor(scheme.onSurfaceVariant), cssColor(scheme.primary), cssColor(scheme.onSurface)));
}

// Tab 0 generates and tab 1 decodes, in the order they were added. Other numbers go to the nearer
// end: -1 gives 0 and 5 gives 1.
int ImageQRCodePage::clampTab(int tab)
{
    return std::clamp(tab, 0, 1);
}

int ImageQRCodePage::currentTab() const
{
    return m_tabs->currentIndex();
}

// Only the bar is moved; the stack follows through the currentChanged connection.
void ImageQRCodePage::setCurrentTab(int tab)
{
    m_tabs->setCurrentIndex(clampTab(tab));
}

// Goes by the logo's path rather than its loaded picture, so the level is already right while the
// logo is still loading.
QChar ImageQRCodePage::effectiveLevel() const
{
    return ImageQrcodeRenderService::effectiveLevel(m_generate.errorCorrectionLevel, m_generate.logoPath.has_value());
}

// The time in milliseconds keeps saves apart: at 1000 ms with the format png the requested name is
// qrcode_1000.png, which then goes through normalizeFileName. The clock is read on every call, so
// two calls can give different names.
QString ImageQRCodePage::outputFileName() const
{
    const QString requested =
        QStringLiteral("qrcode_%1.%2").arg(m_clock->now().toMSecsSinceEpoch()).arg(m_generate.outputFormat);
    return LiteOutputFileTarget::normalizeFileName(m_generate.outputFormat, QStringLiteral("qrcode"), requested);
}

QWidget *ImageQRCodePage::buildGenerateTab()
{
    m_preview = new QrPreviewArea(m_container, m_theme);
    m_panel = new QrcodeGeneratePanel(m_container, m_theme);
    // Makes a slot from a small setter: it stores the value in m_generate, then refreshes. The
    // setter is copied into the slot, since the slot outlives this function.
    const auto changed = [this](auto set) {
        return [this, set](auto value) {
            set(m_generate, value);
            refresh();
        };
    };
    connect(m_panel, &QrcodeGeneratePanel::contentEdited, this, &ImageQRCodePage::setContent);
    connect(m_panel, &QrcodeGeneratePanel::foregroundChosen, this,
            changed([](QrcodeGenerateState &state, const QColor &colour) { state.foregroundColor = colour; }));
    connect(m_panel, &QrcodeGeneratePanel::backgroundChosen, this,
            changed([](QrcodeGenerateState &state, const QColor &colour) { state.backgroundColor = colour; }));
    connect(m_panel, &QrcodeGeneratePanel::levelChosen, this, &ImageQRCodePage::setLevel);
    connect(m_panel, &QrcodeGeneratePanel::pickLogoRequested, this, [this] { fireAndForget(selectLogo()); });
    connect(m_panel, &QrcodeGeneratePanel::removeLogoRequested, this, &ImageQRCodePage::removeLogo);
    connect(m_panel, &QrcodeGeneratePanel::logoSizeChanged, this,
            changed([](QrcodeGenerateState &state, double fraction) { state.logoSize = fraction; }));
    connect(m_panel, &QrcodeGeneratePanel::sizeChanged, this,
            changed([](QrcodeGenerateState &state, int size) { state.qrSize = size; }));
    connect(m_panel, &QrcodeGeneratePanel::formatChosen, this,
            changed([](QrcodeGenerateState &state, const QString &format) { state.outputFormat = format; }));
    connect(m_panel, &QrcodeGeneratePanel::pickFolderRequested, this, [this] { fireAndForget(selectOutputDir()); });
    connect(m_panel, &QrcodeGeneratePanel::saveRequested, this, [this] { fireAndForget(saveQRCode()); });
    return new AdaptiveSidePanelLayout(m_preview, m_panel,
                                       {.primaryFlex = 2,
                                        .minPrimaryWidth = 560,
                                        .minSidePanelWidth = 300,
                                        .maxSidePanelWidth = 380,
                                        .sidePanelWidthFactor = 0.3,
                                        .stackedSidePanelMaxHeight = 380});
}

// refresh hands the whole state back to the panel, so the text just typed returns to the panel it
// came from.
void ImageQRCodePage::setContent(const QString &content)
{
    m_generate.content = content;
    refresh();
}

void ImageQRCodePage::setLevel(const QString &level)
{
    m_generate.errorCorrectionLevel = level;
    refresh();
}

void ImageQRCodePage::removeLogo()
{
    // Makes a logo load still under way stale, so it cannot bring the removed logo back. Such a
    // load leaves before it clears the loading flag, which is why the flag is cleared here.
    m_logoLoads.invalidate();
    m_generate.logoPath.reset();
    m_logoImage = QImage();
    m_logoLoading = false;
    refresh();
}

QCoro::Task<> ImageQRCodePage::selectLogo()
{
    const QPointer<ImageQRCodePage> self(this);
    auto pick = pickImageFile({QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")});
    const std::optional<QString> path = co_await pick;
    // A cancelled dialog leaves the current logo as it was, because nothing has been changed up to
    // this point.
    if (!self || !path)
        co_return;
    // Set before loadLogo, whose first refresh already shows the new path and the level that goes
    // with it.
    m_generate.logoPath = *path;
    auto load = loadLogo(*path);
    co_await load;
}

QCoro::Task<> ImageQRCodePage::loadLogo(QString path)
{
    const QPointer<ImageQRCodePage> self(this);
    // Taking a ticket makes earlier ones stale, so of several quick picks only the last one shows
    // its picture.
    const LatestRequestGuard::Ticket ticket = m_logoLoads.take();
    m_logoImage = QImage();
    m_logoLoading = true;
    refresh();
    auto load = loadImagePreviewInBackground(path, 512);
    const ImagePreviewLoad loaded = co_await load;
    // An overtaken load must not clear the loading flag either, as it now belongs to the newer
    // load.
    if (!self || !ticket.isCurrent())
        co_return;
    m_logoLoading = false;
    // If the picture cannot be loaded the logo image stays null, while logoPath keeps the chosen
    // file.
    m_logoImage = loaded.preview ? loaded.preview->image : QImage();
    refresh();
}

// Used by the folder button and by saveQRCode. A cancelled dialog keeps the previous folder, so a
// caller learns the outcome from m_generate.outputDir.
QCoro::Task<> ImageQRCodePage::selectOutputDir()
{
    const QPointer<ImageQRCodePage> self(this);
    auto pick = pickOutputFolder(m_generate.outputDir);
    const std::optional<QString> folder = co_await pick;
    if (!self || !folder)
        co_return;
    m_generate.outputDir = *folder;
    refresh();
}

QCoro::Task<> ImageQRCodePage::saveQRCode()
{
    const QPointer<ImageQRCodePage> self(this);
    // A second click while a file is being written does nothing.
    if (m_generate.isSaving)
        co_return;
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    if (m_generate.content.isEmpty()) {
        feedback.warning(qrText(m_container, "image_tools.qrcode.feedback.enter_content", "请输入二维码内容"));
        co_return;
    }
    if (m_generate.outputDir.isEmpty()) {
        auto pick = selectOutputDir();
        co_await pick;
        // The page stays usable while the folder dialog is awaited: it may have been closed, the
        // dialog cancelled, or another save begun, so all three are checked again.
        if (!self || m_generate.outputDir.isEmpty() || m_generate.isSaving)
            co_return;
    }
    // Set only after the checks above, so that none of their early returns leaves the page marked
    // as saving.
    m_generate.isSaving = true;
    refresh();
    // A copy, so changes made in the panel during the write do not affect the file. The name is
    // built before the next wait and thus uses the same format as the copy.
    const QrcodeGenerateState values = m_generate;
    const QString output = QDir(values.outputDir).filePath(outputFileName());
    const ImageQrcodeRenderService *service = m_container.read(imageQrcodeRenderServiceProvider);
    // Success and failure both come back as an Outcome, so either branch below goes on to clear
    // isSaving.
    auto work = awaitOutcome(
        service->writeQRCode({values.content, values.qrSize, values.errorCorrectionLevel, values.foregroundColor,
                              values.backgroundColor, values.outputFormat, values.logoPath, values.logoSize, output}),
        imageLoadErrorText);
    const Outcome<QString> written = co_await work;
    if (!self)
        co_return; // the file written stays; nobody is left to tell
    if (!written) {
        feedback.localFailure(qrText(m_container, "image_tools.qrcode.feedback.save_failed", "保存失败: {error}",
                                     {{QStringLiteral("error"), written.failure()}}));
    } else {
        feedback.success(qrText(m_container, "image_tools.qrcode.feedback.saved", "已保存到 {file}",
                                {{QStringLiteral("file"), lastPathSegment(*written)}}),
                         {.title = qrText(m_container, "image_tools.qrcode.feedback.saved_title", "二维码已保存")});
    }
    m_generate.isSaving = false;
    refresh();
}

QCoro::Task<> ImageQRCodePage::selectImageToDecode()
{
    const QPointer<ImageQRCodePage> self(this);
    auto pick = pickImageFile(decodeExtensions());
    const std::optional<QString> path = co_await pick;
    // The ticket is taken in decodeImageFile, so opening the dialog and cancelling it does not
    // disturb the picture already shown.
    if (!self || !path)
        co_return;
    auto decode = decodeImageFile(*path);
    co_await decode;
}

QCoro::Task<> ImageQRCodePage::handleDroppedFilesForDecode(QStringList paths)
{
    const QPointer<ImageQRCodePage> self(this);
    // An empty drop leaves before it takes a ticket and so does not overtake a running request.
    if (paths.isEmpty())
        co_return;
    // A later pick or drop supersedes this one while it still searches.
    const LatestRequestGuard::Ticket ticket = m_decodes.take();
    // Searching folders can take long, so it runs on a worker with its own copy of the paths.
    auto search = runInBackground([paths] { return firstDroppedPicture(paths); });
    const std::optional<QString> picture = co_await search;
    if (!self || !ticket.isCurrent())
        co_return;
    if (!picture) {
        m_container.notifier(appFeedbackProvider)
            .warning(qrText(m_container, "image_tools.qrcode.feedback.no_supported_image", "没有找到支持的图片文件"));
        co_return;
    }
    // decodeImageFile takes a fresh ticket, which replaces the one held for the search.
    auto decode = decodeImageFile(*picture);
    co_await decode;
}

// Common end of picking and dropping. The old text and picture are cleared first, so that a
// previous result is never shown beside the new path. Decoding and loading the picture then run
// side by side under one ticket, and a newer request or reselectImage makes both stale together.
QCoro::Task<> ImageQRCodePage::decodeImageFile(QString path)
{
    const QPointer<ImageQRCodePage> self(this);
    const LatestRequestGuard::Ticket ticket = m_decodes.take();
    m_decode.imagePath = path;
    m_decode.isDecoding = true;
    m_decode.decodedContent.reset();
    m_decodePicture = QImage();
    m_decodePictureLoading = true;
    refresh();
    // Not awaited, so the picture can appear before the decoding is done, or the other way round.
    fireAndForget(loadDecodePicture(path, ticket));
    const ImageQRCodeService *service = m_container.read(imageQRCodeServiceProvider);
    auto step = service->decode(path);
    const ImageQRCodeDecodeResult result = co_await step;
    if (!self || !ticket.isCurrent())
        co_return; // closed, or a newer picture took over
    m_decode.isDecoding = false;
    // The text is kept only on success; otherwise the content stays unset, and copyDecodedContent
    // and openDecodedUrl do nothing.
    m_decode.decodedContent = result.success ? result.text : std::nullopt;
    refresh();
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    if (result.success)
        feedback.success(qrText(m_container, "image_tools.qrcode.feedback.decode_complete", "二维码识别完成"));
    else
        feedback.warning(result.error && !result.error->isEmpty()
                             ? *result.error
                             : qrText(m_container, "image_tools.qrcode.feedback.decode_empty", "未识别到二维码内容"));
}

// Uses the caller's ticket instead of taking one, since a new ticket would make the decode it
// belongs to stale.
QCoro::Task<> ImageQRCodePage::loadDecodePicture(QString path, LatestRequestGuard::Ticket ticket)
{
    const QPointer<ImageQRCodePage> self(this);
    auto load = loadImagePreviewInBackground(path, 600);
    const ImagePreviewLoad loaded = co_await load;
    if (!self || !ticket.isCurrent())
        co_return;
    m_decodePictureLoading = false;
    m_decodePicture = loaded.preview ? loaded.preview->image : QImage();
    refresh();
}

void ImageQRCodePage::reselectImage()
{
    // Comes first so that a running decode or picture load finds its ticket stale and cannot
    // refill the cleared tab. Those coroutines then leave without touching the flags, so the flags
    // are reset here.
    m_decodes.invalidate();
    m_decode = {};
    m_decodePicture = QImage();
    m_decodePictureLoading = false;
    refresh();
}

void ImageQRCodePage::copyDecodedContent()
{
    // Without decoded content, or on a platform that offers no clipboard, the method returns
    // without a message.
    if (!m_decode.decodedContent)
        return;
    Clipboard *clipboard = Platform::instance().clipboard.get();
    if (!clipboard)
        return;
    clipboard->setText(*m_decode.decodedContent);
    m_container.notifier(appFeedbackProvider)
        .info(qrText(m_container, "image_tools.qrcode.feedback.copied", "已复制到剪贴板"));
}

QCoro::Task<> ImageQRCodePage::openDecodedUrl()
{
    // The text comes from whatever picture was read, so only what isOpenableLink accepts is passed
    // on to be opened. No member is used after the wait, hence no check that the page still
    // exists.
    if (!m_decode.decodedContent || !QrcodeDecodeTab::isOpenableLink(*m_decode.decodedContent))
        co_return;
    FileUtilsService *files = m_container.read(fileUtilsServiceProvider);
    auto open = files->openUrl(*m_decode.decodedContent);
    co_await open; // nothing to show either way
}

// Hands the full state to all three views, the hidden tab included, so a handler need not know
// which view shows what it changed. The panel receives the level the user chose, while the preview
// receives effectiveLevel, which also takes the logo into account.
void ImageQRCodePage::refresh()
{
    m_panel->setState(m_generate, m_logoImage, m_logoLoading);
    m_preview->setLook({.content = m_generate.content,
                        .level = effectiveLevel(),
                        .foreground = m_generate.foregroundColor,
                        .background = m_generate.backgroundColor,
                        .logo = m_logoImage,
                        .logoLoading = m_logoLoading,
                        .logoFraction = m_generate.logoSize});
    m_decodeTab->setState(m_decode, m_decodePicture, m_decodePictureLoading);
}
