/*
 * Lets a user choose or drop one picture, turn it in quarter turns, mirror it and save the result
 * under a "_rotated" name. Picture, angle, flips, quality and output choice live in page members;
 * the control handlers change those members and then call refresh(), which copies the state back
 * into the widgets. Loading and saving are coroutines: loadImage() fills m_picture and resets the
 * transform, while applyTransform() takes a copy of the settings and passes it to the rotate
 * service. An empty picture path shows the drop zone, a set one the editor.
 */
#include "features/image_tools/ui/pages/image_rotate/image_rotate_page.h"

#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/raster/raster_transform.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/data/services/transform/image_rotate_service.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "features/image_tools/ui/widgets/tool_option_widgets.h"
#include "features/image_tools/ui/widgets/transform_page_parts.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QTransform>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Puts "_rotated" before the last extension: "photo.jpg" becomes "photo_rotated.jpg" and
// "a.tar.gz" becomes "a.tar_rotated.gz". The path is built from strings alone, with no look at
// whether such a file exists.
QString rotatedOutputPath(const QString &folder, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The test is dot > 0, not >= 0, so a name like ".hidden" counts as all stem and becomes
    // ".hidden_rotated". A name without a dot gives -1 and takes the same branch.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return QDir(folder).filePath(stem + QStringLiteral("_rotated") + extension);
}

// Draws a 20-pixel icon and turns it clockwise by the given degrees, so one glyph serves several
// directions: "flip" turned by 90 stands for the vertical flip, and "arrow_upward" turned by 0 to
// 270 marks the four angles.
QIcon turnedIcon(const QString &name, const QColor &colour, int degrees)
{
    const QPixmap pixmap = AppIcons::pixmap(name, colour, 20);
    return QIcon(pixmap.transformed(QTransform().rotate(degrees)));
}

} // namespace

// Builds the widgets first and calls refresh() last, because refresh() uses the reset button,
// stack, cards, chips and bottom bar without null checks.
ImageRotatePage::ImageRotatePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageRotatePage());
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    m_body = new QStackedWidget(this);
    // The order of insertion fixes the indexes that refresh() switches between: 0 is the drop
    // zone, 1 the editor.
    m_body->addWidget(buildDropZone());
    // Built in this order, so the focus moves from the preview to the settings.
    QWidget *preview = buildPreviewArea();
    m_body->addWidget(new AdaptiveSidePanelLayout(preview, buildSettingsPanel(), editorSidePanelOptions()));
    column->addWidget(m_body, 1);
    column->addWidget(buildBottomBar());
    refresh();
}

// Looks up a translation for literal strings. Both arguments are read as UTF-8, which the Chinese
// fallback texts need.
QString ImageRotatePage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// The title with the reset action.
QWidget *ImageRotatePage::buildAppBar()
{
    QWidget *appBar = ImageToolLayout::buildAppBar(
        m_container, m_theme, {text("image_tools.rotate.title", "旋转与翻转"), {}, QStringLiteral("rotate_right")},
        this);
    m_reset = ImageToolLayout::addAppBarAction(appBar, QStringLiteral("refresh"),
                                               text("image_tools.common.reset", "重置"), m_theme.colorScheme.onSurface);
    m_reset->setObjectName(MCPDebugKeys::rotateReset());
    connect(m_reset, &QToolButton::clicked, this, [this] { resetTransform(); });
    return appBar;
}

// Both ways in, the button and a drop, end in loadImage(). The handlers cannot await, so they
// start the coroutine through fireAndForget().
QWidget *ImageRotatePage::buildDropZone()
{
    auto *dropZone = new ImageDropZone(
        m_container, m_theme,
        singleImageDropZoneOptions(text("image_tools.rotate.select_image", "选择需要旋转或翻转的图片"),
                                   text("image_tools.drop_zone.supported_formats", "支持 JPG、PNG、WebP 格式"),
                                   QStringLiteral("rotate_right")));
    connect(dropZone, &ImageDropZone::selectImageRequested, this, [this] { fireAndForget(selectFile()); });
    // One picture is edited at a time, so the first dropped path is taken and the rest are
    // ignored. constFirst() needs a list that is not empty.
    connect(dropZone, &ImageDropZone::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(loadImage(paths.constFirst())); });
    return withPageMargin(dropZone);
}

// The transformed picture and the quick actions.
QWidget *ImageRotatePage::buildPreviewArea()
{
    auto *previewArea = new QWidget;
    previewArea->setObjectName(MCPDebugKeys::rotatePreviewArea());
    previewArea->setAttribute(Qt::WA_StyledBackground);
    // The rule selects by object name, so it takes effect only while the debug key set above has
    // this same value. The same holds for the quick action strip below.
    previewArea->setStyleSheet(QStringLiteral("#rotate_preview_area { background: rgba(0,0,0,222); }"));
    auto *previewColumn = new QVBoxLayout(previewArea);
    previewColumn->setContentsMargins(16, 16, 16, 16);
    m_previewLabel = new QLabel(previewArea);
    m_previewLabel->setObjectName(MCPDebugKeys::rotatePreview());
    m_previewLabel->setAlignment(Qt::AlignCenter);
    // With the Ignored policy the label's size hint plays no part in the layout. Otherwise the
    // pixmap set by refresh() would feed its own size back into the layout and keep the area from
    // shrinking with the window.
    m_previewLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    previewColumn->addWidget(m_previewLabel, 1);
    auto *quick = new QWidget(previewArea);
    quick->setObjectName(MCPDebugKeys::rotateQuickActions());
    quick->setAttribute(Qt::WA_StyledBackground);
    quick->setStyleSheet(
        QStringLiteral("#rotate_quick_actions { background: rgba(255,255,255,25); border-radius: 12px; }"));
    auto *quickRow = new QHBoxLayout(quick);
    quickRow->setSpacing(8);
    struct Quick
    {
        QString name, icon, label;
        int turn;
    };
    // The order matters: the connections below and refresh() reach these buttons by index, 0 and 1
    // for the turns, 2 and 3 for the flips. A new action belongs at the end, or those indexes must
    // change too.
    const QList<Quick> actions{{QStringLiteral("rotate_left"), QStringLiteral("rotate_left"),
                                text("image_tools.rotate.left_90", "左转90°"), 0},
                               {QStringLiteral("rotate_right"), QStringLiteral("rotate_right"),
                                text("image_tools.rotate.right_90", "右转90°"), 0},
                               {QStringLiteral("flip_horizontal"), QStringLiteral("flip"),
                                text("image_tools.rotate.flip_horizontal", "水平翻转"), 0},
                               {QStringLiteral("flip_vertical"), QStringLiteral("flip"),
                                text("image_tools.rotate.flip_vertical", "垂直翻转"), 90}};
    for (const Quick &action : actions) {
        auto *button = new QPushButton(action.label, quick);
        button->setObjectName(QStringLiteral("rotate_quick_") + action.name);
        button->setToolTip(action.label);
        button->setIcon(turnedIcon(action.icon, QColor::fromRgbF(1, 1, 1, 0.7), action.turn));
        // The flips are states that stay on, so their buttons can be checked; a quarter turn is a
        // single step and its button cannot.
        button->setCheckable(action.name.startsWith(QLatin1String("flip")));
        // On focus the padding drops by 2 pixels on each side, which leaves room for a focus
        // outline without the button growing. The ring rule is appended after arg() has run, so
        // its text is not searched for placeholders.
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: rgba(255,255,255,25); color: rgba(255,255,255,178); border-radius: 8px; "
                "padding: 8px 12px; border: none; }"
                "QPushButton:checked { background: %1; color: %2; border: 1px solid %2; }"
                "QPushButton:focus { padding: 6px 10px; }")
                .arg(cssColor(withOpacity(m_theme.colorScheme.primary, 0.3)), cssColor(m_theme.colorScheme.primary))
            + ThemeRenderer::outlinedFocusRing(m_theme, QStringLiteral("QPushButton:focus")));
        quickRow->addWidget(button);
        m_quickActions << button;
    }
    // The left turn is passed as -90; rotate() brings the sum back into 0 to 359.
    connect(m_quickActions[0], &QPushButton::clicked, this, [this] { rotate(-90); });
    connect(m_quickActions[1], &QPushButton::clicked, this, [this] { rotate(90); });
    connect(m_quickActions[2], &QPushButton::clicked, this, [this] { toggleFlip(true); });
    connect(m_quickActions[3], &QPushButton::clicked, this, [this] { toggleFlip(false); });
    previewColumn->addWidget(quick, 0, Qt::AlignHCenter);
    return previewArea;
}

// The picture facts, the angle and flip choices, quality and output.
QWidget *ImageRotatePage::buildSettingsPanel()
{
    auto *panel = new QScrollArea;
    // Keeps the scroll area itself out of the tab order, so the focus goes straight to the
    // controls inside.
    panel->setFocusPolicy(Qt::NoFocus);
    panel->setFrameShape(QFrame::NoFrame);
    // Together with the resizable widget below, this holds the content to the width of the
    // viewport, which is what makes the chips wrap instead of running out to the side.
    panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *settings = new QVBoxLayout(content);
    settings->setContentsMargins(16, 16, 16, 16);
    settings->setSpacing(16);
    m_originalCard =
        new ImageInfoCard(m_theme, text("image_tools.rotate.original", "原始图片"),
                          {text("image_tools.common.file", "文件"), text("image_tools.common.dimensions", "尺寸")});
    settings->addWidget(m_originalCard);
    m_outputCard = new ImageInfoCard(
        m_theme, text("image_tools.rotate.output_info", "输出信息"),
        {text("image_tools.common.dimensions", "尺寸"), text("image_tools.rotate.rotation", "旋转"),
         text("image_tools.rotate.horizontal", "水平翻转"), text("image_tools.rotate.vertical", "垂直翻转")});
    m_outputCard->setObjectName(MCPDebugKeys::rotateOutputCard());
    settings->addWidget(m_outputCard);
    settings->addWidget(makeTextLabel(text("image_tools.rotate.rotation_angle", "旋转角度"),
                                      m_theme.textTheme.titleSmall, m_theme.colorScheme.onSurface));
    // Angle and flip choices wrap onto further rows when the panel is narrow.
    auto *anglesBox = new QWidget;
    auto *angles = new WrapLayout(anglesBox, 8, 8);
    angles->setContentsMargins(0, 0, 0, 0);
    // Each chip's index times 90 is its angle. rotationOption() and refresh() rely on that, so the
    // values must stay in rising steps of 90 from 0.
    for (int option : {0, 90, 180, 270}) {
        QPushButton *button = makeChoiceChip(m_theme, QStringLiteral("%1°").arg(option), {});
        button->setObjectName(QStringLiteral("rotate_angle_%1").arg(option));
        button->setIcon(turnedIcon(QStringLiteral("arrow_upward"), m_theme.colorScheme.primary, option));
        // The angle is captured by value, since the loop variable is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, option] { setAngle(option); });
        angles->addWidget(button);
        m_rotationOptions << button;
    }
    settings->addWidget(anglesBox);
    settings->addWidget(makeTextLabel(text("image_tools.rotate.flip", "翻转"), m_theme.textTheme.titleSmall,
                                      m_theme.colorScheme.onSurface));
    auto *flipsBox = new QWidget;
    auto *flips = new WrapLayout(flipsBox, 12, 8);
    flips->setContentsMargins(0, 0, 0, 0);
    m_flipHorizontalTile = makeChoiceChip(m_theme, text("image_tools.rotate.flip_horizontal", "水平翻转"), {});
    m_flipHorizontalTile->setObjectName(MCPDebugKeys::rotateFlipHorizontal());
    m_flipHorizontalTile->setIcon(turnedIcon(QStringLiteral("flip"), m_theme.colorScheme.primary, 0));
    m_flipVerticalTile = makeChoiceChip(m_theme, text("image_tools.rotate.flip_vertical", "垂直翻转"), {});
    m_flipVerticalTile->setObjectName(MCPDebugKeys::rotateFlipVertical());
    m_flipVerticalTile->setIcon(turnedIcon(QStringLiteral("flip"), m_theme.colorScheme.primary, 90));
    for (QPushButton *tile : {m_flipHorizontalTile, m_flipVerticalTile})
        flips->addWidget(tile);
    // These chips change the same two flags as the quick action buttons. refresh() then sets the
    // checks on both pairs, so they stay in step whichever one was clicked.
    connect(m_flipHorizontalTile, &QPushButton::clicked, this, [this] { toggleFlip(true); });
    connect(m_flipVerticalTile, &QPushButton::clicked, this, [this] { toggleFlip(false); });
    settings->addWidget(flipsBox);
    m_qualityRow = new QualitySliderRow(m_theme, text("image_tools.common.output_quality", "输出质量"));
    connect(m_qualityRow, &QualitySliderRow::qualityChanged, this, [this](int quality) {
        m_quality = quality;
        refresh();
    });
    settings->addWidget(m_qualityRow);
    m_outputRow = new OutputLocationRow(m_container, m_theme, QStringLiteral("image_tools.rotate.select_dir"));
    // The mode is stored before refresh(), because refresh() writes m_outputMode back into the
    // row; in the other order the row would be given the old mode.
    connect(m_outputRow, &OutputLocationRow::modeChanged, this, [this](const QString &mode) {
        m_outputMode = mode;
        refresh();
    });
    connect(m_outputRow, &OutputLocationRow::chooseFolderRequested, this, [this] { fireAndForget(selectOutputDir()); });
    settings->addWidget(m_outputRow);
    settings->addStretch();
    panel->setWidget(content);
    return panel;
}

// Builds the strip with cancel, status and save. refresh() hides it as long as no picture path is
// set.
QWidget *ImageRotatePage::buildBottomBar()
{
    m_bottomBar = makeBottomStrip(m_theme, QStringLiteral("rotate_bottom_bar"), this);
    // The cast is not checked at run time, so makeBottomStrip() has to deliver a strip whose
    // layout is a QHBoxLayout.
    auto *barRow = static_cast<QHBoxLayout *>(m_bottomBar->layout());
    m_cancel =
        makeOutlinedButton(text("image_tools.common.cancel", "取消"), QStringLiteral("close"), m_theme, m_bottomBar);
    m_cancel->setObjectName(MCPDebugKeys::rotateCancel());
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    m_status = new QLabel(m_bottomBar);
    m_status->setObjectName(MCPDebugKeys::rotateStatus());
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_save = makeFilledButton(text("image_tools.common.save", "保存"), QStringLiteral("save"), m_theme, m_bottomBar);
    m_save->setObjectName(MCPDebugKeys::rotateSave());
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(applyTransform()); });
    barRow->addWidget(m_cancel);
    // The stretch gives the status text the free width and pushes save to the far end.
    barRow->addWidget(m_status, 1);
    barRow->addWidget(m_save);
    return m_bottomBar;
}

ImageRotatePage::~ImageRotatePage() = default;

// The order counts for 90 and 270 degrees: a horizontal mirror applied before a quarter turn gives
// the same picture as a vertical mirror applied after it. Swapping the two calls would therefore
// show a different picture from the one saved.
QImage ImageRotatePage::transformedPreview(const QImage &source, int angle, bool flipHorizontal, bool flipVertical)
{
    // The service turns first and mirrors the turned picture; so does the preview.
    return RasterTransform::mirror(RasterTransform::rotate(source, angle), flipHorizontal, flipVertical);
}

// Gives a null image while no preview is decoded, which refresh() takes as the sign to draw the
// hourglass instead.
QImage ImageRotatePage::previewImage() const
{
    if (m_picture.preview.isNull())
        return {};
    return transformedPreview(m_picture.preview, m_angle, m_flipHorizontal, m_flipVertical);
}

// Joins the active parts in the order they are applied: 90 degrees with a horizontal flip reads
// "旋转90° + 水平翻转" with the fallback texts. Without a change the result is empty, which is why
// statusText() tests hasChange() first.
QString ImageRotatePage::transformDescription() const
{
    QStringList parts;
    if (m_angle != 0)
        parts << i18n::tr(&m_container, QStringLiteral("image_tools.rotate.rotation_degrees"),
                          QStringLiteral("旋转{angle}°"), {{QStringLiteral("angle"), m_angle}});
    if (m_flipHorizontal)
        parts << i18n::tr(&m_container, QStringLiteral("image_tools.rotate.flip_horizontal"),
                          QStringLiteral("水平翻转"));
    if (m_flipVertical)
        parts << i18n::tr(&m_container, QStringLiteral("image_tools.rotate.flip_vertical"), QStringLiteral("垂直翻转"));
    return parts.join(QStringLiteral(" + "));
}

QString ImageRotatePage::statusText() const
{
    return hasChange() ? transformDescription()
                       : i18n::tr(&m_container, QStringLiteral("image_tools.rotate.select_operation"),
                                  QStringLiteral("请选择旋转或翻转操作"));
}

// Takes the name without its prefix, such as "flip_vertical", and gives null for an unknown one.
QPushButton *ImageRotatePage::quickAction(const QString &name) const
{
    for (QPushButton *button : m_quickActions) {
        if (button->objectName() == QStringLiteral("rotate_quick_") + name)
            return button;
    }
    return nullptr;
}

// Integer division picks the chip: 270 gives index 3, while 360 gives 4 and -90 gives -1, both of
// which return null. Angles in between are cut down, so 135 finds the 90 degree chip.
QPushButton *ImageRotatePage::rotationOption(int angle) const
{
    const int index = angle / 90;
    return index >= 0 && index < m_rotationOptions.size() ? m_rotationOptions[index] : nullptr;
}

QPushButton *ImageRotatePage::flipTile(bool horizontal) const
{
    return horizontal ? m_flipHorizontalTile : m_flipVerticalTile;
}

QCoro::Task<> ImageRotatePage::selectFile()
{
    auto pick = transform_page::pickAndLoad(this, [this](QString path) { return loadImage(path); });
    co_await pick;
}

QCoro::Task<> ImageRotatePage::loadImage(QString path)
{
    // Cleared before the load starts, so that applyTransform() refuses to run until the new
    // picture is there. An outcome other than loaded leaves it false.
    m_loaded = false;
    auto load = transform_page::loadPicture(m_container, this, m_picture, path, [this] { refresh(); });
    const transform_page::PictureLoad outcome = co_await load;
    // A stale outcome returns before any member is touched, so a superseded load cannot mark the
    // picture as loaded or wipe the current angle and flips.
    if (outcome == transform_page::PictureLoad::stale)
        co_return;
    if (outcome == transform_page::PictureLoad::loaded) {
        m_loaded = true;
        // A new picture starts at 0 degrees without flips, while quality and output choice carry
        // over from the previous one. The reset also calls refresh(), which redraws the page.
        resetTransform();
    }
}

// Offers the current folder to the picker and stores the chosen one in the callback.
// applyTransform() also hands this method to startRun() as its way to ask for a folder.
QCoro::Task<> ImageRotatePage::selectOutputDir()
{
    auto pick = pickOutputFolderFor(this, m_outputDir, [this](const QString &folder) {
        m_outputDir = folder;
        refresh();
    });
    co_await pick;
}

void ImageRotatePage::rotate(int delta)
{
    // The remainder of a negative number is negative in C++, so 360 is added before the second
    // one. From 0, a left turn gives -90, then 270; from 270, a right turn gives 360, then 0.
    m_angle = ((m_angle + delta) % 360 + 360) % 360;
    refresh();
}

// Stores the angle as given, unlike rotate(). Callers must pass 0, 90, 180 or 270: a value of 360
// would count as a change in hasChange() and leave all the angle chips unchecked.
void ImageRotatePage::setAngle(int angle)
{
    m_angle = angle;
    refresh();
}

void ImageRotatePage::toggleFlip(bool horizontal)
{
    if (horizontal)
        m_flipHorizontal = !m_flipHorizontal;
    else
        m_flipVertical = !m_flipVertical;
    refresh();
}

// Touches the transform alone; picture, quality and output settings stay as they are.
void ImageRotatePage::resetTransform()
{
    m_angle = 0;
    m_flipHorizontal = false;
    m_flipVertical = false;
    refresh();
}

// Drops the picture, and the empty path makes refresh() go back to the drop zone. Angle and flips
// keep their values until the next successful load resets them. A transform already running is not
// stopped; it still reports its result and clears m_processing itself.
void ImageRotatePage::cancel()
{
    // The ticket is part of the picture state that loadImage() hands to loadPicture(), so it has
    // to change here along with the path and the preview.
    ++m_picture.ticket;
    m_picture.path.clear();
    m_picture.preview = QImage();
    m_loaded = false;
    refresh();
}

// Runs one save: settle the folder, copy the settings, wait for the service, report the outcome
// and release the busy state. The check for an actual change is not made here but on the save
// button, in refresh().
QCoro::Task<> ImageRotatePage::applyTransform()
{
    // The page can be destroyed while the coroutine waits for the service. The QPointer turns null
    // in that case and is tested before any member is used again.
    QPointer<ImageRotatePage> self(this);
    // Only once the picture has loaded.
    if (!m_loaded)
        co_return;
    auto starting = transform_page::startRun(
        this, m_picture, m_outputMode, m_outputDir, m_processing, [this] { return selectOutputDir(); },
        [this] { refresh(); });
    const std::optional<transform_page::RunTarget> target = co_await starting;
    // Without a target there is nothing to write, so the run ends before the service is called.
    if (!target)
        co_return;
    const QString output = rotatedOutputPath(target->folder, target->input);
    // The settings are copied before the wait, because the user can go on clicking meanwhile. The
    // description is taken at the same moment, so the success message names the transform that was
    // saved and not a later choice.
    const int angle = m_angle;
    const bool horizontal = m_flipHorizontal;
    const bool vertical = m_flipVertical;
    const int quality = m_quality;
    const QString description = transformDescription();
    const ImageRotateService *service = m_container.read(imageRotateServiceProvider);
    auto work = service->transform({target->input, output, angle, horizontal, vertical, quality});
    // Turns the task into a pair of result and failure, so an error arrives as a value and the
    // lines that clear m_processing are still reached.
    auto ending = image_tool_operation::outcomeOf(std::move(work));
    const auto [result, failure] = co_await ending;
    if (!self)
        co_return;
    if (result) {
        // Reports the path the service returns rather than the one asked for, as the two may
        // differ.
        transform_page::reportSaved(m_container, result->outputPath, description);
    } else {
        // Uses the specific text for an unreadable picture if there is one, and otherwise the
        // general text of the exception.
        m_container.notifier(appFeedbackProvider)
            .localFailure(
                i18n::tr(&m_container, QStringLiteral("image_tools.rotate.failed_with_error"),
                         QStringLiteral("处理失败: {error}"),
                         {{QStringLiteral("error"), PictureFailure::unreadableText(m_container, failure, target->input)
                                                        .value_or(exceptionTextForm(failure))}}));
    }
    // Reached after success and failure alike; without it the save button would stay disabled.
    m_processing = false;
    refresh();
}

// The preview pixmap is scaled to the label, so it has to be made again whenever the page changes
// size.
void ImageRotatePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

// Writes the page state into the widgets and must be called after each change to that state. It
// also transforms and scales the preview again every time. The setChecked() calls do not emit
// clicked(), so they cannot start the handlers again.
void ImageRotatePage::refresh()
{
    // The path decides here, not m_loaded: a picture whose path is set but whose preview is still
    // missing already shows the editor, with the hourglass in it.
    const bool hasImage = !m_picture.path.isEmpty();
    m_body->setCurrentIndex(hasImage ? 1 : 0);
    m_reset->setVisible(hasImage);
    m_bottomBar->setVisible(hasImage);
    const QImage shown = previewImage();
    if (shown.isNull()) {
        m_previewLabel->setPixmap(AppIcons::pixmap(QStringLiteral("hourglass_empty"), Qt::white, 32));
    } else {
        // Bounding by the picture size prevents enlargement: a 400 × 300 preview stays that size
        // in an 800 × 600 label. A 1000 × 600 preview in a 500 × 400 label becomes 500 × 300. The
        // lower bound of 1 × 1 covers a label that has no size yet, for which scaling would give a
        // null image.
        const QSize area = m_previewLabel->size().boundedTo(shown.size()).expandedTo(QSize(1, 1));
        m_previewLabel->setPixmap(
            QPixmap::fromImage(shown.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    m_quickActions[2]->setChecked(m_flipHorizontal);
    m_quickActions[3]->setChecked(m_flipVertical);
    // A quarter turn exchanges the sides: 4000 × 3000 becomes 3000 × 4000 at 90 or 270 degrees.
    // Flips and a half turn keep them, so the angle alone decides.
    const bool swapped = m_angle == 90 || m_angle == 270;
    m_originalCard->setValues(
        {m_picture.fileName, QStringLiteral("%1 × %2").arg(m_picture.width).arg(m_picture.height)});
    const QString yes = text("image_tools.common.yes", "是");
    const QString no = text("image_tools.common.no", "否");
    m_outputCard->setValues({QStringLiteral("%1 × %2")
                                 .arg(swapped ? m_picture.height : m_picture.width)
                                 .arg(swapped ? m_picture.width : m_picture.height),
                             QStringLiteral("%1°").arg(m_angle), m_flipHorizontal ? yes : no,
                             m_flipVertical ? yes : no});
    for (qsizetype i = 0; i < m_rotationOptions.size(); ++i)
        m_rotationOptions[i]->setChecked(int(i) * 90 == m_angle);
    m_flipHorizontalTile->setChecked(m_flipHorizontal);
    m_flipVerticalTile->setChecked(m_flipVertical);
    m_qualityRow->setQuality(m_quality);
    m_outputRow->setState(m_outputMode, m_outputDir);
    m_status->setText(statusText());
    m_status->setStyleSheet(
        QStringLiteral("QLabel { font-size: 13px; color: %1; }")
            .arg(cssColor(hasChange() ? m_theme.colorScheme.onSurface : m_theme.inputDecoration.hintColor)));
    // Needs a change to save and no run in progress. Whether the picture has finished loading is
    // not tested here; applyTransform() does that itself.
    m_save->setEnabled(hasChange() && !m_processing);
    m_save->setText(m_processing ? text("image_tools.layout.processing", "处理中...")
                                 : text("image_tools.common.save", "保存"));
}
