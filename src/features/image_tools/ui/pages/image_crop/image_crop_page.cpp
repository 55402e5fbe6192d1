/*
 * Lets the user load one picture, drag a crop frame over it and save the cropped result.
 * ImageCropPage owns the state: picture, frame, preset with its locked ratio, quality and output
 * choice. Whatever changes that state ends in refresh, which chooses the visible view, hands the
 * settings panel a new snapshot and schedules a repaint of CropArea. CropArea reads the page when
 * painting, turns mouse positions into gestures and writes the resulting frame back through
 * setCropRect. Loading, picking and saving are coroutines started from signals, so the page can
 * change while they wait.
 */
#include "features/image_tools/ui/pages/image_crop/image_crop_page.h"

#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/data/services/transform/image_crop_service.h"
#include "features/image_tools/ui/pages/image_crop/crop_settings_panel.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "features/image_tools/ui/widgets/transform_page_parts.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

// Inserts the suffix before the last dot: "a.b.png" becomes "a.b_cropped.png". A dot in first
// place does not count as the start of an extension, so ".png" becomes ".png_cropped", and a name
// without a dot just gets the suffix at its end.
QString stemAndExtensionPath(const QString &folder, const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return QDir(folder).filePath(stem + suffix + extension);
}

// Opposite corners share a cursor because they resize along the same diagonal; outside the frame
// the plain arrow remains.
Qt::CursorShape cursorFor(std::optional<CropDragHandle> handle)
{
    if (!handle)
        return Qt::ArrowCursor;
    switch (*handle) {
    case CropDragHandle::topLeft:
    case CropDragHandle::bottomRight:
        return Qt::SizeFDiagCursor;
    case CropDragHandle::topRight:
    case CropDragHandle::bottomLeft:
        return Qt::SizeBDiagCursor;
    case CropDragHandle::top:
    case CropDragHandle::bottom:
        return Qt::SizeVerCursor;
    case CropDragHandle::left:
    case CropDragHandle::right:
        return Qt::SizeHorCursor;
    case CropDragHandle::move:
        return Qt::SizeAllCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace

ImageCropPage::ImageCropPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageCropPage());
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    // A QWidget subclass does not draw a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *appBar = ImageToolLayout::buildAppBar(
        m_container, m_theme, {t("image_tools.crop.title", "裁剪图片"), {}, QStringLiteral("crop")}, this);
    m_reset = ImageToolLayout::addAppBarAction(appBar, QStringLiteral("refresh"),
                                               t("image_tools.crop.reset_crop", "重置裁剪区域"),
                                               m_theme.colorScheme.onSurface);
    m_reset->setObjectName(MCPDebugKeys::cropReset());
    connect(m_reset, &QToolButton::clicked, this, [this] { resetCrop(); });
    column->addWidget(appBar);

    // The order of the two addWidget calls matters: refresh selects index 0 for the drop zone and
    // index 1 for the editor.
    m_body = new QStackedWidget(this);
    auto *dropZone = new ImageDropZone(
        m_container, m_theme,
        singleImageDropZoneOptions(t("image_tools.crop.select_image", "选择需要裁剪的图片"),
                                   t("image_tools.drop_zone.supported_formats", "支持 JPG、PNG、WebP 格式"),
                                   QStringLiteral("crop")));
    connect(dropZone, &ImageDropZone::selectImageRequested, this, [this] { fireAndForget(selectFile()); });
    // One picture at a time: the first dropped path is used and the rest are ignored. The list
    // must not be empty, as constFirst requires an element.
    connect(dropZone, &ImageDropZone::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(loadImage(paths.constFirst())); });
    m_body->addWidget(withPageMargin(dropZone));

    m_area = new CropArea(this, m_theme);
    m_area->setObjectName(MCPDebugKeys::cropArea());
    m_settings = new CropSettingsPanel(m_container, m_theme);
    // Every handler from the panel stores the choice in the page first and then refreshes, which
    // is how the panel gets to show it.
    connect(m_settings, &CropSettingsPanel::presetChosen, this, &ImageCropPage::setAspectRatio);
    connect(m_settings, &CropSettingsPanel::qualityChanged, this, [this](int quality) {
        m_quality = quality;
        refresh();
    });
    connect(m_settings, &CropSettingsPanel::outputModeChanged, this, [this](const QString &mode) {
        m_outputMode = mode;
        refresh();
    });
    connect(m_settings, &CropSettingsPanel::chooseFolderRequested, this, [this] { fireAndForget(selectOutputDir()); });
    m_body->addWidget(new AdaptiveSidePanelLayout(m_area, m_settings, editorSidePanelOptions()));
    column->addWidget(m_body, 1);

    m_bottomBar = makeBottomStrip(m_theme, QStringLiteral("crop_bottom_bar"), this);
    // The unchecked cast depends on makeBottomStrip giving its strip a QHBoxLayout; another layout
    // type would make the calls on barRow undefined.
    auto *barRow = static_cast<QHBoxLayout *>(m_bottomBar->layout());
    m_cancel =
        makeOutlinedButton(t("image_tools.common.cancel", "取消"), QStringLiteral("close"), m_theme, m_bottomBar);
    m_cancel->setObjectName(MCPDebugKeys::cropCancel());
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    m_save =
        makeFilledButton(t("image_tools.crop.save_crop", "裁剪并保存"), QStringLiteral("crop"), m_theme, m_bottomBar);
    m_save->setObjectName(MCPDebugKeys::cropSave());
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(applyCrop()); });
    barRow->addWidget(m_cancel);
    barRow->addStretch();
    barRow->addWidget(m_save);
    column->addWidget(m_bottomBar);
    // Must stay last, since refresh uses the stack, the area, the panel, the reset button and the
    // bottom bar created above. It also hides the reset button and the bar as long as no picture
    // path is set.
    refresh();
}

ImageCropPage::~ImageCropPage() = default;

// Stores the frame as given, without checking its bounds; during a drag those are kept by the
// gesture controller. It runs for each mouse move that yields a frame.
void ImageCropPage::setCropRect(const CropRectF &rect)
{
    m_rect = rect;
    refresh();
}

QCoro::Task<> ImageCropPage::selectFile()
{
    auto pick = transform_page::pickAndLoad(this, [this](QString path) { return loadImage(path); });
    co_await pick;
}

// The path is taken by value so that the coroutine owns a copy; a reference to an entry in the
// dropped list could dangle once the coroutine is suspended and the signal has returned.
QCoro::Task<> ImageCropPage::loadImage(QString path)
{
    auto load = transform_page::loadPicture(m_container, this, m_picture, path, [this] { refresh(); });
    const transform_page::PictureLoad outcome = co_await load;
    // A stale outcome leaves without touching any member. Of the others, only a loaded picture
    // resets the frame, so a load that did not succeed keeps the present frame and preset.
    if (outcome == transform_page::PictureLoad::stale)
        co_return;
    if (outcome == transform_page::PictureLoad::loaded)
        resetCrop();
}

QCoro::Task<> ImageCropPage::selectOutputDir()
{
    // The folder is stored inside the callback and nothing follows the wait, so this coroutine
    // does not use the page after resuming.
    auto pick = pickOutputFolderFor(this, m_outputDir, [this](const QString &folder) {
        m_outputDir = folder;
        refresh();
    });
    co_await pick;
}

// Runs both for the reset button and after a successful load. It restores the default frame from
// 0.1 to 0.9 and drops the ratio lock, while quality and output choice carry over to the next
// picture.
void ImageCropPage::resetCrop()
{
    m_rect = CropRectF{};
    m_presetKey = QStringLiteral("free");
    m_lockedRatio.reset();
    refresh();
}

void ImageCropPage::setAspectRatio(const QString &key)
{
    m_presetKey = key;
    std::optional<double> ratio;
    // An unknown key ends up like "free": the ratio stays empty and no lock applies.
    for (const CropAspectPreset &preset : CropSettingsPanel::aspectPresets()) {
        if (preset.key == key)
            ratio = preset.ratio;
    }
    m_lockedRatio = ratio;
    // The lock above is kept even without a picture, but the frame is recalculated only when there
    // is a ratio and both image sizes are known. Choosing "free" therefore leaves the frame where
    // it is.
    if (ratio && m_picture.width > 0 && m_picture.height > 0) {
        const NormalizedCropRect fitted = ImageCropService::applyAspectRatio(
            m_picture.height, m_picture.width, {m_rect.left, m_rect.top, m_rect.width(), m_rect.height()}, *ratio);
        // The service describes a rectangle by corner and size, the page by its four edges: left
        // 0.3 with width 0.4 gives right 0.7.
        m_rect = {fitted.left, fitted.top, fitted.left + fitted.width, fitted.top + fitted.height};
    }
    refresh();
}

void ImageCropPage::cancel()
{
    ++m_picture.ticket;
    // The empty path is what brings back the drop zone, because refresh tests nothing else to
    // choose the view. A crop already running is not stopped by this; it continues with the input
    // and values it took at its start.
    m_picture.path.clear();
    m_picture.preview = QImage();
    refresh();
}

QCoro::Task<> ImageCropPage::applyCrop()
{
    // The page may be destroyed while the crop is running, and a QPointer becomes null then,
    // whereas this would dangle.
    QPointer<ImageCropPage> self(this);
    auto starting = transform_page::startRun(
        this, m_picture, m_outputMode, m_outputDir, m_processing, [this] { return selectOutputDir(); },
        [this] { refresh(); });
    const std::optional<transform_page::RunTarget> target = co_await starting;
    // Without a target there is nothing to crop and no message is shown from here.
    if (!target)
        co_return;
    const QString output = stemAndExtensionPath(target->folder, target->input, QStringLiteral("_cropped"));
    // Quality and frame are copied before the wait, so dragging or moving the slider during the
    // crop affects the next save and not this one. The edges are turned into corner and size for
    // the service.
    const int quality = m_quality;
    const NormalizedCropRect rect{m_rect.left, m_rect.top, m_rect.width(), m_rect.height()};
    const ImageCropService *service = m_container.read(imageCropServiceProvider);
    auto work = service->crop({target->input, output, quality, rect});
    // Success and failure both come back as values, so the two share the ending below that clears
    // m_processing.
    auto ending = image_tool_operation::outcomeOf(std::move(work));
    const auto [result, failure] = co_await ending;
    // Has to come before any use of a member, including m_container for the messages.
    if (!self)
        co_return;
    if (result) {
        // A size the result does not provide is shown as 0.
        transform_page::reportSaved(m_container, result->outputPath,
                                    i18n::tr(&m_container, QStringLiteral("image_tools.crop.complete"),
                                             QStringLiteral("裁剪完成: {width}x{height}"),
                                             {{QStringLiteral("width"), result->width.value_or(0)},
                                              {QStringLiteral("height"), result->height.value_or(0)}}));
    } else {
        // An explanation specific to unreadable pictures is preferred; if there is none, the
        // general text of the failure is inserted.
        m_container.notifier(appFeedbackProvider)
            .localFailure(
                i18n::tr(&m_container, QStringLiteral("image_tools.crop.failed"), QStringLiteral("裁剪失败: {error}"),
                         {{QStringLiteral("error"), PictureFailure::unreadableText(m_container, failure, target->input)
                                                        .value_or(exceptionTextForm(failure))}}));
    }
    // Cleared after either outcome, and before refresh, which would otherwise leave the save
    // button disabled with its processing text.
    m_processing = false;
    refresh();
}

// Derives the whole view from the members, so it can be called after any change and as often as
// needed. It relies on no earlier call and changes no setting.
void ImageCropPage::refresh()
{
    const bool hasImage = !m_picture.path.isEmpty();
    m_body->setCurrentIndex(hasImage ? 1 : 0);
    m_reset->setVisible(hasImage);
    m_bottomBar->setVisible(hasImage);
    // Only saving is blocked during a run; cancel, reset, the frame and the settings stay usable.
    m_save->setEnabled(!m_processing);
    m_save->setText(
        m_processing
            ? i18n::tr(&m_container, QStringLiteral("image_tools.layout.processing"), QStringLiteral("处理中..."))
            : i18n::tr(&m_container, QStringLiteral("image_tools.crop.save_crop"), QStringLiteral("裁剪并保存")));
    // Filled by position, so the order must follow the fields of CropSettingsState. Swapping two
    // of the strings, such as mode and folder, would still compile.
    m_settings->setState({m_picture.fileName, m_picture.width, m_picture.height, m_rect, m_presetKey, m_quality,
                          m_outputMode, m_outputDir});
    // Schedules a repaint instead of painting at once, so several refreshes in a row can be merged
    // into one.
    m_area->update();
}

// The page is only borrowed and is read during painting and mouse handling, so it has to outlive
// those events.
CropArea::CropArea(ImageCropPage *page, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    setMinimumSize(200, 200);
}

CropArea::~CropArea() = default;

// Fits the picture into 90 percent of the tighter direction and centres it. In a 1000 by 800 area
// a 4000 by 2000 picture has d = 2, above 1.25, so it gets w = 900, h = 450 and sits at (50, 175).
// A square one takes h = 720, w = 720 at (140, 40). Unknown sizes give an empty rectangle, which
// the mouse handlers check before dividing by it.
QRectF CropArea::displayedRect() const
{
    const double aw = width();
    const double ah = height();
    if (m_page->imageWidth() <= 0 || m_page->imageHeight() <= 0 || aw <= 0 || ah <= 0)
        return {};
    const double d = double(m_page->imageWidth()) / m_page->imageHeight();
    double w = 0;
    double h = 0;
    if (d > aw / ah) {
        w = 0.9 * aw;
        h = w / d;
    } else {
        h = 0.9 * ah;
        w = d * h;
    }
    return {(aw - w) / 2, (ah - h) / 2, w, h};
}

void CropArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.87));
    if (!m_page->hasPreview()) {
        painter.setPen(QPen(Qt::white, 3));
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // starts at the top and runs 270 degrees clockwise. It is a still drawing that stands in
        // until a preview exists.
        painter.drawArc(QRectF(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32), 90 * 16, -270 * 16);
        return;
    }
    const QRectF box = displayedRect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, m_page->preview());
    const CropRectF r = m_page->cropRect();
    const double w = box.width();
    const double h = box.height();
    // From here on the origin is the picture's corner, so a fraction times w or h is directly a
    // drawing position.
    painter.translate(box.topLeft());
    // The four dimmed bands around the frame.
    const QColor dim = QColor::fromRgbF(0, 0, 0, 0.54);
    // The upper and lower bands span the full width and the side bands just the height of the
    // frame. Overlapping bands would look darker at the corners, as the colour is translucent.
    painter.fillRect(QRectF(0, 0, w, r.top * h), dim);
    painter.fillRect(QRectF(0, r.bottom * h, w, h - r.bottom * h), dim);
    painter.fillRect(QRectF(0, r.top * h, r.left * w, (r.bottom - r.top) * h), dim);
    painter.fillRect(QRectF(r.right * w, r.top * h, w - r.right * w, (r.bottom - r.top) * h), dim);
    const QRectF frame(r.left * w, r.top * h, r.width() * w, r.height() * h);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(frame);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.5), 1));
    // Lines at one and two thirds in each direction divide the frame into nine equal fields.
    for (int i = 1; i <= 2; ++i) {
        painter.drawLine(QPointF(frame.left() + frame.width() * i / 3, frame.top()),
                         QPointF(frame.left() + frame.width() * i / 3, frame.bottom()));
        painter.drawLine(QPointF(frame.left(), frame.top() + frame.height() * i / 3),
                         QPointF(frame.right(), frame.top() + frame.height() * i / 3));
    }
    const double cx = frame.center().x();
    const double cy = frame.center().y();
    // The same eight points that detectHandle tests. The drawn squares are 12 pixels wide, but the
    // grab zone depends on the picture: at a displayed width of 900 it reaches nearly 27 pixels
    // sideways from the point.
    const QPointF handles[] = {frame.topLeft(),           frame.topRight(),          frame.bottomLeft(),
                               frame.bottomRight(),       QPointF(cx, frame.top()),  QPointF(cx, frame.bottom()),
                               QPointF(frame.left(), cy), QPointF(frame.right(), cy)};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_theme.colorScheme.primary, 2));
    painter.setBrush(Qt::white);
    for (const QPointF &point : handles)
        painter.drawRoundedRect(QRectF(point.x() - 6, point.y() - 6, 12, 12), 2, 2);
}

void CropArea::mousePressEvent(QMouseEvent *event)
{
    const QRectF box = displayedRect();
    if (event->button() != Qt::LeftButton || box.isEmpty())
        return;
    // Position and size must come from the same box, as the controller divides one by the other. A
    // press outside the frame is passed on as well, but grabs nothing.
    m_gesture.start(m_page->cropRect(), event->position() - box.topLeft(), box.size());
}

void CropArea::mouseMoveEvent(QMouseEvent *event)
{
    const QRectF box = displayedRect();
    if (box.isEmpty())
        return;
    const QPointF local = event->position() - box.topLeft();
    // With no left button held this is hovering, and the test uses the same fractions as a press
    // would, so the cursor shows what a click here would grab.
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursor(
            cursorFor(detectHandle(m_page->cropRect(), QPointF(local.x() / box.width(), local.y() / box.height()))));
        return;
    }
    // The box is measured anew for each event, which works because the controller remembers the
    // start as fractions and not as pixels. If the press grabbed nothing there is no new frame,
    // and the page is left alone.
    if (const std::optional<CropRectF> next =
            m_gesture.update(local, box.size(), m_page->lockedRatio(), m_page->imageWidth(), m_page->imageHeight()))
        m_page->setCropRect(*next);
}

void CropArea::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Called for the release of any button; after it, moves give no frame until the next left
    // press.
    m_gesture.end();
}
