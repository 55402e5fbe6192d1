/*
 * Offers an area where a picture can be picked, dropped or cleared, and reports each request by
 * signal. It doesn't adopt a dropped file itself: the page answers by calling setFile(), the one
 * place where the shown path changes. setFile() switches between the empty page and the file page
 * and starts an asynchronous thumbnail load, whose result counts only while its ticket is current.
 * Drag signals drive an animation, and its value, m_hoverAmount, is what paintEvent() mixes into
 * border and fill.
 */
#include "features/convert/ui/widgets/file_drop_zone.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/convert.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/focus/pressable.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/file_drop_area.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_style.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// Side of the thumbnail box in logical pixels; the load asks for twice as much and showThumbnail()
// crops to it.
constexpr int kThumbnailSide = 120;

} // namespace

FileDropZone::FileDropZone(ProviderContainer &container, const ThemeData &theme, FileDropZoneOptions options,
                           QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_theme(theme)
    , m_options(std::move(options))
{
    exposeAsPushButton(this, [this] { Q_EMIT pickRequested(); });
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::convertFileDropZone());
    setCursor(Qt::PointingHandCursor);
    // A tab stop: Enter or Space picks, as a click does.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_options.title);
    setAccessibleDescription(i18n::tr(&m_container, QStringLiteral("convert_tools.drop_zone.description"),
                                      QStringLiteral("点击选择文件，或将文件拖放到此处")));

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    // The running value is stored so that paintEvent() can read it and setHovering() can reverse
    // from it.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverAmount = value.toDouble();
        update();
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_dropArea = new FileDropArea(this);
    connect(m_dropArea, &FileDropArea::filesDropped, this, &FileDropZone::handleDroppedPaths);
    connect(m_dropArea, &FileDropArea::dragEntered, this, [this] { setHovering(true); });
    connect(m_dropArea, &FileDropArea::dragLeft, this, [this] { setHovering(false); });
    outer->addWidget(m_dropArea);
    auto *areaLayout = new QVBoxLayout(m_dropArea);
    areaLayout->setContentsMargins(16, 16, 16, 16);
    m_states = new QStackedWidget(m_dropArea);
    areaLayout->addWidget(m_states);

    // The order matters: the empty state becomes page 0 and the file state page 1, the indexes
    // setFile() uses. Both need m_states to exist.
    buildEmptyState();
    buildFileState();

    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    // A child of the zone itself and in no layout, so it floats over the drop area: resizeEvent()
    // places it and setFile() shows and raises it.
    m_clear = makeIconButton(QStringLiteral("close"),
                             i18n::tr(&m_container, QStringLiteral("common.clear"), QStringLiteral("清除")),
                             semantic.textSecondary, this);
    m_clear->setObjectName(MCPDebugKeys::convertDropZoneClear());
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, &FileDropZone::clearRequested);
}

// Builds page 0 once from the options. The stretches above and below centre the column, and those
// around the labels centre their row.
void FileDropZone::buildEmptyState()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    // Empty: icon tile, title, subtitle, extension labels.
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch();
    auto *tile = new QLabel(empty);
    tile->setFixedSize(80, 80);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 16px; }")
                            .arg(cssColor(withOpacity(scheme.primary, 0.1))));
    tile->setPixmap(AppIcons::pixmap(m_options.icon, scheme.primary, 48, devicePixelRatioF()));
    emptyColumn->addWidget(tile, 0, Qt::AlignHCenter);
    auto *title = makeTextLabel(m_options.title, m_theme.textTheme.titleMedium, scheme.onSurface, empty);
    title->setObjectName(MCPDebugKeys::convertDropZoneTitle());
    title->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(title);
    auto *subtitle = makeTextLabel(m_options.subtitle, m_theme.textTheme.bodySmall, semantic.textSecondary, empty);
    subtitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(subtitle);
    m_labels = new QWidget(empty);
    auto *labelRow = new QHBoxLayout(m_labels);
    labelRow->setContentsMargins(0, 4, 0, 0);
    labelRow->setSpacing(6);
    labelRow->addStretch();
    for (const QString &extension : m_options.allowedExtensions) {
        auto *label = new QLabel(extension.toUpper(), m_labels);
        label->setObjectName(MCPDebugKeys::convertDropZoneExtension());
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; "
                                            "padding: 1px 6px; font-size: 11px; }")
                                 .arg(cssColor(scheme.surfaceContainerHigh), cssColor(semantic.textSecondary)));
        labelRow->addWidget(label);
    }
    labelRow->addStretch();
    // Set explicitly in both cases, because extensionLabels() reads this flag to tell whether
    // there are labels to report.
    m_labels->setVisible(!m_options.allowedExtensions.isEmpty());
    emptyColumn->addWidget(m_labels);
    emptyColumn->addStretch();
    m_states->addWidget(empty);
}

// Builds page 1 with an empty name and no picture; setFile() and showThumbnail() fill them in
// later.
void FileDropZone::buildFileState()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    // A file: thumbnail, name, change button.
    auto *shown = new QWidget;
    auto *shownColumn = new QVBoxLayout(shown);
    shownColumn->setSpacing(8);
    shownColumn->addStretch();
    m_thumbnail = new QLabel(shown);
    m_thumbnail->setObjectName(MCPDebugKeys::convertDropZoneThumbnail());
    m_thumbnail->setFixedSize(kThumbnailSide, kThumbnailSide);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    shownColumn->addWidget(m_thumbnail, 0, Qt::AlignHCenter);
    m_fileName = makeTextLabel({}, m_theme.textTheme.bodyMedium, scheme.onSurface, shown);
    m_fileName->setObjectName(MCPDebugKeys::convertDropZoneFileName());
    m_fileName->setAlignment(Qt::AlignCenter);
    m_fileName->setWordWrap(true);
    // Caps the name at two wrapped lines plus 2 pixels: a line spacing of 17 gives 17 × 2 + 2 =
    // 36. Text beyond that is cut off.
    m_fileName->setMaximumHeight(m_fileName->fontMetrics().lineSpacing() * 2 + 2);
    shownColumn->addWidget(m_fileName);
    QPushButton *change = makeOutlinedButton(
        i18n::tr(&m_container, QStringLiteral("convert_tools.drop_zone.change"), QStringLiteral("更换文件")),
        QStringLiteral("swap_horiz"), m_theme, shown);
    change->setObjectName(MCPDebugKeys::convertDropZoneChange());
    connect(change, &QPushButton::clicked, this, &FileDropZone::pickRequested);
    shownColumn->addWidget(change, 0, Qt::AlignHCenter);
    shownColumn->addStretch();
    m_states->addWidget(shown);
}

FileDropZone::~FileDropZone() = default;

// Asks isHidden(), not isVisible(), so the labels are reported even before the zone is on screen
// or while the file page covers them.
QStringList FileDropZone::extensionLabels() const
{
    QStringList labels;
    if (!m_labels->isHidden())
        for (const QLabel *label : m_labels->findChildren<QLabel *>(MCPDebugKeys::convertDropZoneExtension()))
            labels << label->text();
    return labels;
}

// Shows the given path, or the empty page for nullopt. Calling it again with the same path is
// cheap: the thumbnail stays and nothing is reloaded.
void FileDropZone::setFile(const std::optional<QString> &path, bool clearable)
{
    // Done before the early return below, so a call that changes only `clearable` still updates
    // the button.
    m_clear->setVisible(path.has_value() && clearable);
    m_clear->raise();
    if (path == m_path)
        return;
    m_path = path;
    m_thumbnailShown = false;
    m_brokenShown = false;
    // Makes every load still running stale. It comes before the empty case returns, so a late
    // picture can't mark a cleared zone as showing a thumbnail.
    ++m_thumbnailTicket;
    if (!m_path) {
        m_states->setCurrentIndex(0);
        update();
        return;
    }
    m_fileName->setText(lastPathSegment(*m_path));
    // Drops the previous picture and the broken-image background at once; otherwise they would
    // stand beside the new name until the load ends.
    m_thumbnail->clear();
    m_thumbnail->setStyleSheet({});
    m_states->setCurrentIndex(1);
    loadThumbnail(*m_path);
    update();
}

void FileDropZone::loadThumbnail(const QString &path)
{
    const int ticket = m_thumbnailTicket;
    // The load may end after the zone is destroyed, so the coroutine holds a guarded pointer. The
    // lambda below captures nothing and takes parameters instead: those are copied into the
    // coroutine's frame, while captures would die with the lambda when this method returns.
    QPointer<FileDropZone> self(this);
    // Decoded at twice the box so the cover crop stays sharp.
    auto run = [](QPointer<FileDropZone> zone, QString file, int expected) -> QCoro::Task<> {
        auto load = ImageThumbnailCache::load(file, kThumbnailSide * 2);
        const std::optional<QImage> image = co_await load;
        // Applies the result only if the zone lives and no other file was set meanwhile. Say file
        // A starts with ticket 1 and file B raises it to 2: when A finishes late, 1 differs from 2
        // and its picture is dropped.
        if (zone && zone->m_thumbnailTicket == expected)
            zone->showThumbnail(image);
    };
    fireAndForget(run(self, path, ticket));
}

// Ends a load in one of two states: the cropped picture, or the broken-image box when there is no
// image or a null one. The two flags are set as opposites here; both are false only while nothing
// has been loaded for the current path.
void FileDropZone::showThumbnail(const std::optional<QImage> &image)
{
    if (image && !image->isNull()) {
        m_thumbnail->setStyleSheet({});
        m_thumbnail->setPixmap(roundedCoverPixmap(*image, kThumbnailSide, 12, devicePixelRatioF()));
        m_thumbnailShown = true;
        m_brokenShown = false;
        return;
    }
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    m_thumbnail->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(cssColor(status.neutralContainer)));
    m_thumbnail->setPixmap(AppIcons::pixmap(QStringLiteral("broken_image"), status.neutral, 40, devicePixelRatioF()));
    m_thumbnailShown = false;
    m_brokenShown = true;
}

// Checks a drop and passes it on as a signal; m_path stays as it was until the page calls
// setFile().
void FileDropZone::handleDroppedPaths(const QStringList &paths)
{
    // Comes first so that the highlight also fades when the drop is empty or refused.
    setHovering(false);
    if (paths.isEmpty())
        return;
    const QString path = paths.constFirst();
    if (!m_options.allowedExtensions.isEmpty()) {
        // Both sides are compared in lower case, so "photo.PNG" passes a list holding "png". A
        // path whose extension isn't listed ends in the warning below, with no signal sent.
        const QString extension = lowerExtensionAfterDot(path);
        bool allowed = false;
        for (const QString &candidate : m_options.allowedExtensions)
            allowed = allowed || candidate.toLower() == extension;
        if (!allowed) {
            m_container.notifier(appFeedbackProvider)
                .warning(i18n::tr(&m_container, QStringLiteral("feedback.unsupported_extension"),
                                  QStringLiteral("不支持的文件格式：.{extension}"),
                                  {{QStringLiteral("extension"), extension}}));
            return;
        }
    }
    Q_EMIT fileDropped(path);
}

void FileDropZone::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    // The new run starts from the present amount: if a drag leaves at 0.4, the highlight fades
    // from 0.4 to 0 instead of jumping to 1 first.
    m_animation->stop();
    m_animation->setStartValue(m_hoverAmount);
    m_animation->setEndValue(hovering ? 1.0 : 0.0);
    m_animation->start();
}

void FileDropZone::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Releasing outside the zone cancels the click, as with an ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pickRequested();
}

void FileDropZone::keyPressEvent(QKeyEvent *event)
{
    if (isPressKey(event))
        Q_EMIT pickRequested();
    else
        QFrame::keyPressEvent(event);
}

void FileDropZone::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const QColor idleBorder = m_path ? withOpacity(scheme.outline, 0.5) : m_theme.divider.color;
    const double t = m_hoverAmount;
    // Blends each channel linearly, alpha included: 0 gives the first colour, 1 the second.
    auto mix = [t](const QColor &a, const QColor &b) {
        return QColor::fromRgbF(
            float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    };
    const QColor border = mix(idleBorder, scheme.primary);
    // Both ends use the same colour, so only the opacity moves: halfway through the animation it
    // is 0.15.
    const QColor fill = mix(withOpacity(scheme.primaryContainer, 0.0), withOpacity(scheme.primaryContainer, 0.3));
    const double width = 1.0 + t;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, width));
    painter.setBrush(fill);
    // A pen is centred on its path, so insetting by half its width keeps the stroke inside the
    // widget. The width grows from 1 to 2, the inset from 0.5 to 1.
    const double inset = width / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 16, 16);
    if (hasFocus()) {
        // The keyboard ring, inside the border in the focus colour.
        painter.setPen(QPen(scheme.primary, 2.5));
        painter.setBrush(Qt::NoBrush);
        // The 2.5 pen centred 4 pixels in covers 2.75 to 5.25, which leaves a gap to the border
        // even at its full width of 2.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 13, 13);
    }
}

void FileDropZone::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Laid out by hand: a child outside a layout keeps Qt's 100×30 unless sized.
    const QSize size = m_clear->sizeHint();
    // Keeps the button 8 pixels from the top and right edges: in a zone 400 wide, a button 32 wide
    // starts at 400 - 32 - 8 = 360.
    m_clear->setGeometry(width() - size.width() - 8, 8, size.width(), size.height());
}

// Works in device pixels throughout. With side 120 and ratio 2 the canvas is 240 × 240; a 400 ×
// 200 image is scaled to 480 × 240 and drawn from x = -120, so 120 pixels are cut on either side.
// The image must not be null, which showThumbnail() checks first.
QPixmap roundedCoverPixmap(const QImage &image, int side, double radius, qreal ratio)
{
    const int device = int(side * ratio);
    const QImage scaled = image.scaled(device, device, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, device, device), radius * ratio, radius * ratio);
    painter.setClipPath(clip);
    painter.drawImage(QPointF((device - scaled.width()) / 2.0, (device - scaled.height()) / 2.0), scaled);
    painter.end();
    // Set only after painting: set earlier, it would make the painter scale the device coordinates
    // a second time. From here on the pixmap measures `side` in logical pixels.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}
