/*
 * Converts one picture at a time on a page made of a file area, output choices, a settings panel
 * and a result card. A picked or dropped path goes through selectFile, which prepares folder and
 * name; start then builds the request, awaits the coordinator and stores the outcome. Handlers
 * write the page's members first and then call refresh, which copies them into the widgets, while
 * rebuildResult handles the card alone. The flag m_converting spans the wait and keeps a second
 * conversion from starting.
 */
#include "features/convert/ui/pages/image_convert/pages/image_convert_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/convert.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/data/services/image_convert_coordinator_provider.h"
#include "features/convert/ui/pages/image_convert/widgets/image_convert_file_preview.h"
#include "features/convert/ui/widgets/convert_result_card.h"
#include "features/convert/ui/widgets/convert_tool_layout.h"
#include "features/convert/ui/widgets/file_drop_zone.h"
#include "features/convert/ui/widgets/inputs/convert_settings_panel.h"
#include "features/convert/ui/widgets/inputs/output_directory_card.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// A failure as the user reads it: a picture that cannot be read named in
// the interface language, the converter's other texts as they are.
QString convertFailureText(ProviderContainer &container, const ImageConvertResult &result, const QString &input)
{
    // A missing message and an empty one are treated alike and give the general failure text, so
    // the user never gets a blank notice.
    const QString error = result.errorMessage.value_or(QString());
    if (error.isEmpty())
        return i18n::tr(&container, QStringLiteral("feedback.image_convert_failed"), QStringLiteral("图片转换失败"));
    return PictureFailure::unreadableText(container, error, input).value_or(error);
}

// Used for the prefilled name and for the default that normalizedOutputFileName passes on, since
// both come from defaultOutputFileName.
const QString kSuffix = QStringLiteral("_converted");

// The name serves as object name and as style selector, so the background applies to the card and
// not to the labels inside it. It must therefore be usable as a style sheet id. The card is made
// without a parent; the layout it is added to gives it one.
QWidget *headerCard(const ThemeData &theme, const QString &title, const QString &subtitle, const QString &icon,
                    const QString &name)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    const ColorScheme &scheme = theme.colorScheme;
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 16px; }")
                            .arg(name, cssColor(withOpacity(scheme.primaryContainer, 0.35))));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    auto *tile = new QLabel(card);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }")
                            .arg(cssColor(withOpacity(scheme.primary, 0.12))));
    tile->setPixmap(AppIcons::pixmap(icon, scheme.primary, 24, card->devicePixelRatioF()));
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *heading = makeTextLabel(title, theme.textTheme.titleMedium, scheme.onSurface, card);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    texts->addWidget(heading);
    texts->addWidget(
        makeTextLabel(subtitle, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, card));
    row->addLayout(texts, 1);
    return card;
}

} // namespace

// Puts the policy first, because the drop zone, the settings panel and the hints take their
// extensions, formats and texts from it. The widgets are made before the closing refresh, which
// uses the member pointers unchecked.
ImageConvertPage::ImageConvertPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
    , m_policy(ConvertCapabilityPolicy::forFlavor(AppFlavor::lite))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageConvertPage());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(headerCard(
        m_theme, text("convert_tools.home.image_group", "图片格式转换"),
        i18n::tr(&m_container, QStringLiteral("convert_tools.image.subtitle"), m_policy.imageConvertSubtitle()),
        QStringLiteral("image"), QStringLiteral("image_convert_header")));

    m_dropZone = new FileDropZone(m_container, m_theme,
                                  {.allowedExtensions = m_policy.imageInputExtensions(),
                                   .icon = QStringLiteral("image"),
                                   .title = text("convert_tools.image.pick_title", "选择要转换的图片"),
                                   .subtitle = text("convert_tools.image.pick_subtitle", "支持拖放或点击选择")},
                                  content);
    // The two ways in differ: pickFile gives the allowed extensions to the dialog, while a dropped
    // path is tested in dropFile. Both end in selectFile.
    connect(m_dropZone, &FileDropZone::pickRequested, this, [this] { fireAndForget(pickFile()); });
    connect(m_dropZone, &FileDropZone::fileDropped, this, &ImageConvertPage::dropFile);
    connect(m_dropZone, &FileDropZone::clearRequested, this, &ImageConvertPage::clearFile);
    m_dropZone->setObjectName(MCPDebugKeys::convertLitePickImage());
    m_dropZone->setFixedHeight(280);
    column->addWidget(m_dropZone);

    // The preview, folder, name and start button share one parent, so refresh can show or hide
    // them together depending on whether a file is selected.
    m_fileSection = new QWidget(content);
    auto *fileColumn = new QVBoxLayout(m_fileSection);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    fileColumn->setSpacing(12);
    m_preview = new ImageConvertFilePreview(m_theme, m_fileSection);
    fileColumn->addWidget(m_preview);
    m_folderCard =
        new OutputFolderCard(m_container, m_theme, MCPDebugKeys::convertLitePickImageOutputDir(), m_fileSection);
    connect(m_folderCard, &OutputFolderCard::chooseRequested, this, [this] { fireAndForget(pickOutputFolder()); });
    fileColumn->addWidget(m_folderCard);
    m_nameCard = new OutputFileNameCard(m_container, m_theme, QStringLiteral("convert_lite_image_output_file_name"),
                                        m_fileSection);
    connect(m_nameCard, &OutputFileNameCard::edited, this, &ImageConvertPage::refresh);
    fileColumn->addWidget(m_nameCard);
    m_start =
        makeFilledButton(text("convert_tools.start", "开始转换"), QStringLiteral("play_arrow"), m_theme, m_fileSection);
    m_start->setObjectName(MCPDebugKeys::convertLiteStartImageConvert());
    m_start->setMinimumHeight(44);
    connect(m_start, &QPushButton::clicked, this, [this] { fireAndForget(start()); });
    fileColumn->addWidget(m_start);
    column->addWidget(m_fileSection);

    m_progress = new ConvertProgressIndicator(m_theme, -1,
                                              text("convert_tools.image.progress", "正在转换图片，请稍候..."), content);
    column->addWidget(m_progress);
    // Stays in the column as a fixed place for the result card, which rebuildResult throws away
    // and makes anew.
    m_resultHolder = new QWidget(content);
    m_resultLayout = new QVBoxLayout(m_resultHolder);
    m_resultLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_resultHolder);

    m_settings = createImageConvertSettingsPanel(
        m_container, m_theme, m_policy.imageOutputFormats(),
        i18n::tr(&m_container, QStringLiteral("convert_tools.image.hint"), m_policy.singleImageHint()));
    // The panel reports a choice, the page stores it, and refresh hands the stored values back
    // through setValues. The members are thus what start reads, not the panel.
    connect(m_settings, &ConvertSettingsPanel::targetSelected, this, &ImageConvertPage::changeTargetFormat);
    connect(m_settings, &ConvertSettingsPanel::qualityChanged, this, &ImageConvertPage::setQuality);
    connect(m_settings, &ConvertSettingsPanel::losslessChanged, this, &ImageConvertPage::setLossless);

    QWidget *appBar = ImageToolLayout::buildAppBar(
        m_container, m_theme,
        {text("convert_tools.home.convert_image.title", "图片转换"), {}, QStringLiteral("swap_horiz")}, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ConvertToolLayout(m_theme, appBar, content, m_settings, this));
    // Needs the settings panel and the file widgets, so it comes after they are built. With no
    // file selected yet it hides the file section.
    refresh();
}

ImageConvertPage::~ImageConvertPage() = default;

// The key is plain ASCII, but the fallback holds Chinese text in UTF-8, which fromLatin1 would
// garble. That is why the two are converted differently.
QString ImageConvertPage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

QLineEdit *ImageConvertPage::nameField() const
{
    return m_nameCard->field();
}

// Depends only on its arguments: the target label becomes an extension through the policy, and the
// input path supplies the base of the name.
QString ImageConvertPage::defaultOutputFileName(const ConvertCapabilityPolicy &policy, const QString &path,
                                                const QString &target)
{
    return LiteOutputFileTarget::fileNameFromInput(policy.outputExtension(target), path, kSuffix);
}

// Needs a selected file, since m_selectedPath is dereferenced without a test; start and
// changeTargetFormat check it before calling. The extension follows the current m_target, so that
// has to be set first.
QString ImageConvertPage::normalizedOutputFileName() const
{
    return LiteOutputFileTarget::normalizeFileName(m_policy.outputExtension(m_target),
                                                   defaultOutputFileName(m_policy, *m_selectedPath, m_target),
                                                   nameField()->text());
}

// The chosen folder wins over the folder of the input. With neither a folder nor a file the result
// is empty.
QString ImageConvertPage::outputFolder() const
{
    if (m_chosenFolder)
        return *m_chosenFolder;
    return m_selectedPath ? QFileInfo(*m_selectedPath).absolutePath() : QString();
}

QCoro::Task<> ImageConvertPage::pickFile()
{
    // The page may be closed while the dialog is open, so the pointer is tested before selectFile.
    // A cancelled dialog leaves the present file in place.
    QPointer<ImageConvertPage> self(this);
    auto pick = pickImageFile(m_policy.imageInputExtensions());
    const std::optional<QString> path = co_await pick;
    if (self && path)
        selectFile(*path);
}

void ImageConvertPage::dropFile(const QString &path)
{
    // A refused file changes nothing but the notice: the earlier selection, name and result
    // remain.
    if (!m_policy.isInputAllowed(path)) {
        m_container.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_container, QStringLiteral("feedback.image_format_unsupported"),
                              QStringLiteral("当前版本不支持该图片格式")));
        return;
    }
    selectFile(path);
}

void ImageConvertPage::selectFile(const QString &path)
{
    m_selectedPath = path;
    // The folder is taken from the first file and then kept. After /a/x.png the folder is /a, and
    // choosing /b/y.png next still writes to /a, until another folder is picked or clearFile
    // forgets it.
    if (!m_chosenFolder)
        m_chosenFolder = QFileInfo(path).absolutePath();
    // Replaces a name typed for the previous file, as it would no longer fit the new input.
    nameField()->setText(defaultOutputFileName(m_policy, path, m_target));
    // The old outcome belongs to the old file. It is dropped before rebuildResult, which then
    // removes the card.
    m_resultShown = false;
    m_lastResult.reset();
    refresh();
    rebuildResult();
}

// Also forgets the folder, so the next file brings its own. Target format, quality and the
// lossless choice are kept for it.
void ImageConvertPage::clearFile()
{
    m_selectedPath.reset();
    m_chosenFolder.reset();
    m_lastResult.reset();
    m_resultShown = false;
    nameField()->clear();
    refresh();
    rebuildResult();
}

QCoro::Task<> ImageConvertPage::pickOutputFolder()
{
    QPointer<ImageConvertPage> self(this);
    // The leading colons are needed: inside the class the plain name means this very method, which
    // would call itself instead of opening the folder dialog.
    auto pick = ::pickOutputFolder();
    const std::optional<QString> folder = co_await pick;
    if (self && folder) {
        m_chosenFolder = *folder;
        refresh();
    }
}

void ImageConvertPage::changeTargetFormat(const QString &label)
{
    // Set before the name is worked out, because normalizedOutputFileName reads m_target for the
    // extension. The text in the field is passed through it, so a typed name is taken into account
    // here, unlike in selectFile.
    m_target = label;
    if (m_selectedPath)
        nameField()->setText(normalizedOutputFileName());
    refresh();
}

void ImageConvertPage::setQuality(int quality)
{
    m_quality = quality;
    refresh();
}

void ImageConvertPage::setLossless(bool lossless)
{
    m_lossless = lossless;
    refresh();
}

QCoro::Task<> ImageConvertPage::start()
{
    // Without a file there is nothing to convert, and the second test stops a repeated call while
    // one conversion is still waiting.
    if (!m_selectedPath || m_converting)
        co_return;
    QPointer<ImageConvertPage> self(this);
    const QString folder = outputFolder();
    m_converting = true;
    // The previous card goes away before the new conversion begins, so an old outcome is not on
    // show beside the progress line.
    m_resultShown = false;
    m_lastResult.reset();
    refresh();
    rebuildResult();
    // Input and settings are copied before the wait, because the members can change while the
    // conversion runs. The failure text further down then still speaks of the file that was
    // converted.
    const QString input = *m_selectedPath;
    // Joins folder and name with a separator: /pics and a.webp give /pics/a.webp.
    const QString output = QDir(folder).filePath(normalizedOutputFileName());
    const bool lossless = m_lossless;
    const int quality = m_quality;
    const QString target = m_target;
    const ImageConvertCoordinator *coordinator = m_container.read(imageConvertCoordinatorProvider);
    try {
        auto work = coordinator->convert(ImageConvertRequest{input, lossless, output, quality, target});
        const ImageConvertResult result = co_await work;
        if (!self)
            co_return;
        // Both members are needed, as rebuildResult shows a card only when the flag is set and a
        // result is stored. A failed conversion is stored as well, so its card can give the
        // reason.
        m_lastResult = result;
        m_resultShown = true;
        AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
        if (result.success) {
            feedback.success(i18n::tr(&m_container, QStringLiteral("feedback.image_convert_complete"),
                                      QStringLiteral("图片转换完成")));
        } else {
            feedback.localFailure(convertFailureText(m_container, result, input));
        }
    } catch (...) {
        // A thrown error, unlike a result that reports failure, must still unlock the page, or the
        // start button would stay disabled. The error is then passed on. The page may be gone here
        // too, hence the test.
        if (self) {
            m_converting = false;
            refresh();
        }
        throw;
    }
    // Cleared before refresh, which derives the button, the progress line and the editable fields
    // from it.
    m_converting = false;
    refresh();
    rebuildResult();
}

// Reads the members and writes the widgets without deciding anything itself, so it can be called
// after each change. The result card is left out, and callers that alter the result call
// rebuildResult as well.
void ImageConvertPage::refresh()
{
    const bool selected = m_selectedPath.has_value();
    if (selected)
        m_dropZone->setFile(m_selectedPath, true);
    else
        m_dropZone->setFile(std::nullopt);
    m_fileSection->setVisible(selected);
    // Both calls make sense only with a file: the path is dereferenced here, and the folder falls
    // back to the one of that file.
    if (selected) {
        m_preview->setPath(*m_selectedPath);
        m_folderCard->setFolder(outputFolder());
    }
    // Folder, name and start button are locked during a conversion, as the output path has already
    // been fixed by then.
    m_folderCard->chooseButton()->setEnabled(!m_converting);
    m_nameCard->setEditable(!m_converting);
    m_start->setEnabled(!m_converting);
    m_start->setText(m_converting ? text("document_tools.converting", "转换中...")
                                  : text("convert_tools.start", "开始转换"));
    m_start->setIcon(m_converting ? busyRingIcon(m_theme.colorScheme.onPrimary)
                                  : AppIcons::icon(QStringLiteral("play_arrow"), m_theme.colorScheme.onPrimary, 18));
    m_progress->setVisible(m_converting);
    m_settings->setValues({m_target, m_quality, m_lossless});
}

// Clears the old card before the early return, so calling this with no result is the way to remove
// it, and at most one card is ever present.
void ImageConvertPage::rebuildResult()
{
    clearLayout(m_resultLayout);
    m_resultHolder->setVisible(m_resultShown && m_lastResult);
    if (!m_resultShown || !m_lastResult)
        return;
    const ImageConvertResult &result = *m_lastResult;
    ConvertResultCardData data;
    data.success = result.success;
    // Uses the same failure text as the notice in start, so card and notice agree on the reason.
    data.message = result.success ? text("convert_tools.image.success", "转换成功")
                                  : convertFailureText(m_container, result, m_selectedPath.value_or(QString()));
    data.originalSize = result.originalSize;
    data.convertedSize = result.convertedSize;
    // Without an output path there is nothing to open, so both buttons are left off and the
    // signals below are not connected.
    data.openFileButton = result.outputPath.has_value();
    data.openFolderButton = result.outputPath.has_value();
    data.objectName = MCPDebugKeys::convertLiteImageResultCard();
    auto *card = new ConvertResultCard(m_container, m_theme, std::move(data), m_resultHolder);
    if (result.outputPath) {
        // Path and service pointer are captured by value, because m_lastResult, to which result
        // refers, may be reset while the card still exists.
        const QString path = *result.outputPath;
        FileUtilsService *files = m_container.read(fileUtilsServiceProvider);
        connect(card, &ConvertResultCard::openFileRequested, this,
                [files, path] { fireAndForget(files->openFile(path)); });
        connect(card, &ConvertResultCard::openFolderRequested, this,
                [files, path] { fireAndForget(files->revealInExplorer(path)); });
    }
    m_resultLayout->addWidget(card);
}
