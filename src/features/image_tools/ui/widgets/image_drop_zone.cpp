/*
 * Shows a framed drop target with picker buttons and turns a drop into a filtered list of paths.
 * Drag and hover events set two flags, from which updateLook and paintEvent derive the look, while
 * one animation drives the scale of the painted frame. A drop runs through handleDroppedPaths,
 * which ends the drag state, sorts the paths, warns about the rejected ones and emits the rest.
 * When the zone is hidden while it holds the focus, a deferred check moves the focus to an option
 * control in the nearest visible side panel layout.
 */
#include "features/image_tools/ui/widgets/image_drop_zone.h"

#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/focus/focus_return.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/tool_style.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

ImageDropZoneOptions singleImageDropZoneOptions(const QString &title, const QString &subtitle, const QString &icon)
{
    return {.title = title,
            .subtitle = subtitle,
            .icon = icon,
            .allowMultiple = false,
            .supportedFormats = {QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("WebP"),
                                 QStringLiteral("GIF"), QStringLiteral("BMP")},
            .folderButton = false};
}

ImageDropZone::ImageDropZone(ProviderContainer &container, const ThemeData &theme, ImageDropZoneOptions options,
                             QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_theme(theme)
    , m_options(std::move(options))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageDropZone());
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(m_options.title);
    setAccessibleDescription(m_options.subtitle);
    // The signal reports focus moves anywhere in the application, so onFocusChanged has to pick
    // out the ones that start in this zone.
    connect(qApp, &QApplication::focusChanged, this, &ImageDropZone::onFocusChanged);

    // One animation serves both directions: forward grows the frame from 1.0 to 1.05, backward
    // brings it back, in 200 ms either way.
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(1.05);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setZoneScale(value.toDouble()); });

    const ColorScheme &scheme = m_theme.colorScheme;
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);

    // The scroll area lets a low window scroll the texts and buttons. It takes no focus itself, so
    // Tab goes straight to the buttons, and its background is transparent so that the frame drawn
    // by paintEvent shows through.
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignCenter);
    column->setContentsMargins(24, 24, 24, 24);

    m_iconTile = new QWidget(content);
    m_iconTile->setObjectName(MCPDebugKeys::imageDropZoneIcon());
    m_iconTile->setAttribute(Qt::WA_StyledBackground);
    // The selector is the object name set above; the two must stay the same or the gradient is
    // lost. It also keeps the gradient off the icon label inside.
    m_iconTile->setStyleSheet(QStringLiteral("#image_drop_zone_icon { border-radius: 20px; background: "
                                             "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                                  .arg(cssColor(scheme.primaryContainer), cssColor(scheme.secondaryContainer)));
    auto *tileLayout = new QHBoxLayout(m_iconTile);
    tileLayout->setContentsMargins(20, 20, 20, 20);
    m_icon = new QLabel(m_iconTile);
    tileLayout->addWidget(m_icon);
    column->addWidget(m_iconTile, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    m_title = makeTextLabel(m_options.title, m_theme.textTheme.titleLarge, scheme.onSurface, content);
    m_title->setObjectName(MCPDebugKeys::imageDropZoneTitle());
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addSpacing(8);
    auto *subtitle = makeTextLabel(m_options.subtitle, m_theme.textTheme.bodyMedium, semantic.textSecondary, content);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(24);

    column->addLayout(buildButtons(content));
    column->addSpacing(24);
    column->addWidget(buildFormatsHint(content), 0, Qt::AlignHCenter);

    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(scroll);
    // Has to come last: it uses the icon, the title and the icon tile, and it gives the icon its
    // first pixmap.
    updateLook();
}

// Select image, and select folder when the page takes folders.
QHBoxLayout *ImageDropZone::buildButtons(QWidget *content)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // A stretch on either side keeps the buttons centred, whether there are one or two.
    buttons->addStretch();
    m_selectImage = makeFilledButton(
        i18n::tr(&m_container, QStringLiteral("image_tools.drop_zone.add_image"), QStringLiteral("Select image")),
        QStringLiteral("add"), m_theme, content);
    m_selectImage->setObjectName(MCPDebugKeys::imageDropZoneSelectImage());
    connect(m_selectImage, &QPushButton::clicked, this, &ImageDropZone::selectImageRequested);
    buttons->addWidget(m_selectImage);
    // Without this option m_selectFolder stays null, so code that uses it must check first.
    if (m_options.folderButton) {
        m_selectFolder = makeOutlinedButton(
            i18n::tr(&m_container, QStringLiteral("image_tools.drop_zone.add_folder"), QStringLiteral("Select folder")),
            QStringLiteral("folder_open"), m_theme, content);
        m_selectFolder->setObjectName(MCPDebugKeys::imageDropZoneSelectFolder());
        connect(m_selectFolder, &QPushButton::clicked, this, &ImageDropZone::selectFolderRequested);
        buttons->addWidget(m_selectFolder);
    }
    buttons->addStretch();
    return buttons;
}

// The supported formats under the buttons.
QWidget *ImageDropZone::buildFormatsHint(QWidget *content)
{
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    auto *hint = new QWidget(content);
    hint->setObjectName(MCPDebugKeys::imageDropZoneHint());
    hint->setAttribute(Qt::WA_StyledBackground);
    hint->setStyleSheet(QStringLiteral("#image_drop_zone_hint { border-radius: 14px; background: %1; }")
                            .arg(cssColor(semantic.surfaceSubtle)));
    auto *hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(12, 6, 12, 6);
    hintRow->addWidget(makeIconLabel(QStringLiteral("info_outline"), semantic.textSecondary, 16, hint));
    // The names are joined as they are written in the options, so the single image set reads "JPG,
    // PNG, WebP, GIF, BMP" in place of {formats}.
    auto *hintText =
        makeTextLabel(i18n::tr(&m_container, QStringLiteral("image_tools.drop_zone.supported_formats_hint"),
                               QStringLiteral("Supported formats: {formats}"),
                               {{QStringLiteral("formats"), m_options.supportedFormats.join(QStringLiteral(", "))}}),
                      m_theme.textTheme.bodySmall, semantic.textSecondary, hint);
    hintText->setObjectName(MCPDebugKeys::imageDropZoneFormats());
    hintRow->addWidget(hintText);
    return hint;
}

ImageDropZone::~ImageDropZone() = default;

// Stores the factor and asks for a repaint. Just the painted frame uses it, so the layout and the
// child widgets keep their size during the animation.
void ImageDropZone::setZoneScale(double scale)
{
    m_scale = scale;
    update();
}

void ImageDropZone::handleDroppedPaths(const QStringList &paths)
{
    // Comes before the early return, so that the frame shrinks back even when the drop held no
    // local path.
    onDragExit();
    if (paths.isEmpty())
        return;
    QStringList accepted;
    QStringList rejected;
    QStringList formats;
    // The options hold display names such as "WebP", so they are lowered here to compare with the
    // lower-case extension of a path.
    for (const QString &format : m_options.supportedFormats)
        formats << format.toLower();
    for (const QString &path : paths) {
        // Tested before the extension, so a folder named photos.old is taken as a folder and not
        // rejected for "old".
        if (ImageFolderScanner::isDirectory(path)) {
            accepted << path;
            continue;
        }
        const QString extension = lowerExtensionAfterDot(path);
        if (formats.contains(extension))
            accepted << path;
        else if (!rejected.contains(extension))
            rejected << extension;
    }
    // The warning does not stop the drop: the accepted paths of a mixed drop are still handed on
    // below.
    if (!rejected.isEmpty()) {
        m_container.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_container, QStringLiteral("image_tools.common.unsupported_format"),
                              QStringLiteral("Unsupported format: {formats}"),
                              {{QStringLiteral("formats"), rejected.join(QStringLiteral(", "))}}));
    }
    // Keeps the promise that filesDropped carries at least one path, and makes constFirst valid
    // below.
    if (accepted.isEmpty())
        return;
    // Cut after the filter, so dropping b.txt and then a.png still yields a.png.
    if (!m_options.allowMultiple)
        accepted = QStringList{accepted.constFirst()};
    Q_EMIT filesDropped(accepted);
}

void ImageDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // An enter event left unaccepted brings no drop, and the dragging flag stays off.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    m_isDragging = true;
    // If the shrinking run is still going, the new direction turns it round from its present scale
    // and start() changes nothing; otherwise the run begins at 1.0.
    m_animation->setDirection(QAbstractAnimation::Forward);
    m_animation->start();
    updateLook();
}

void ImageDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    QFrame::dragLeaveEvent(event);
    onDragExit();
}

void ImageDropZone::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    // No leave event follows a drop, so the drag state is ended inside this call.
    handleDroppedPaths(paths);
}

void ImageDropZone::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    m_isHovering = true;
    updateLook();
}

void ImageDropZone::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    m_isHovering = false;
    updateLook();
}

// The icon and title sizes depend on the width of the zone, so they are worked out again on each
// resize.
void ImageDropZone::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    updateLook();
}

void ImageDropZone::onDragExit()
{
    // A drop handled without a drag before it must not animate: starting backward from rest would
    // make the frame jump to 1.05 and shrink.
    if (!m_isDragging)
        return;
    m_isDragging = false;
    m_animation->setDirection(QAbstractAnimation::Backward);
    m_animation->start();
    updateLook();
}

// Brings the icon, title and glow in line with the width and the two flags. It may be called at
// any time after construction, and whoever changes a flag must call it.
void ImageDropZone::updateLook()
{
    const bool compact = AppLayoutConstraints::isCompact(width());
    const int iconSize = compact ? 40 : 48;
    m_icon->setPixmap(AppIcons::pixmap(m_options.icon, m_theme.colorScheme.primary, iconSize));
    m_icon->setFixedSize(iconSize, iconSize);
    applyTextStyle(m_title, compact ? m_theme.textTheme.titleMedium : m_theme.textTheme.titleLarge,
                   m_theme.colorScheme.onSurface);
    // Bold is set after applyTextStyle, so the weight of the text style cannot replace it.
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    if (isActive()) {
        // The tile owns its effect and deletes the old one when a new one is set or null is
        // passed, so a fresh glow per call does not pile up. With no offset the glow spreads
        // evenly on all sides.
        auto *glow = new QGraphicsDropShadowEffect(m_iconTile);
        glow->setColor(withOpacity(m_theme.colorScheme.primary, 0.3));
        glow->setBlurRadius(20);
        glow->setOffset(0, 0);
        m_iconTile->setGraphicsEffect(glow);
    } else {
        m_iconTile->setGraphicsEffect(nullptr);
    }
    update();
}

void ImageDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel of inset leaves room for the active outline, whose 2 pixel pen reaches 1 pixel
    // beyond the path.
    const QRectF full = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The zone grows from its centre while a drag is over it.
    const QPointF centre = full.center();
    // Moving the origin to the centre and back keeps the centre fixed: at scale 1.05 a point 100
    // pixels from it is drawn 105 pixels away.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    QPainterPath frame;
    frame.addRoundedRect(full, 16, 16);
    if (isActive()) {
        QLinearGradient gradient(full.topLeft(), full.bottomRight());
        gradient.setColorAt(0, m_theme.colorScheme.primaryContainer);
        gradient.setColorAt(1, m_theme.colorScheme.secondaryContainer);
        painter.fillPath(frame, gradient);
        painter.setPen(QPen(m_theme.colorScheme.primary, 2));
    } else {
        painter.setPen(QPen(m_theme.divider.color, 1));
    }
    painter.drawPath(frame);
}

void ImageDropZone::onFocusChanged(QWidget *old, QWidget *now)
{
    // Goes on only when the focus leaves a widget of the zone for nothing at all or for a widget
    // elsewhere in the same window. Moves between the zone's own buttons and moves to another
    // window end here.
    if (!old || !isAncestorOf(old) || (now && (isAncestorOf(now) || now->window() != window())))
        return;
    // The swap that puts the input in the zone's place takes the focus off
    // the zone and gives it to the first control of the input: look once it
    // is done.
    QTimer::singleShot(0, this, [this] {
        // A zone that is still visible means an ordinary move such as Tab, which is left alone,
        // and so is focus that has reached another window. With the zone as the timer's context,
        // nothing runs if it is deleted first.
        QWidget *focus = QApplication::focusWidget();
        if (isVisible() || (focus && (isAncestorOf(focus) || focus->window() != window())))
            return;
        // Without a suitable control the focus stays where the swap put it.
        if (QWidget *first = firstOptionControl())
            first->setFocus(Qt::OtherFocusReason);
    });
}

// Climbs from the parent towards the window and searches the whole subtree at each level, so the
// layout closest to the zone is found before those of other pages. Returns null when no visible
// layout has a focusable widget.
QWidget *ImageDropZone::firstOptionControl() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        QList<AdaptiveSidePanelLayout *> layouts = up->findChildren<AdaptiveSidePanelLayout *>();
        // findChildren leaves out the widget it is called on, so an ancestor that is itself such a
        // layout is added by hand, in front.
        if (auto *own = qobject_cast<AdaptiveSidePanelLayout *>(up))
            layouts.prepend(own);
        for (AdaptiveSidePanelLayout *layout : std::as_const(layouts)) {
            // Pages that are not showing may hold layouts too; focus must not go to one of them.
            if (!layout->isVisible())
                continue;
            if (QWidget *first = firstFocusableIn(layout->scope()))
                return first;
        }
        // Tested after the search, so the window itself is covered, but the climb does not go on
        // into the parent of a dialog.
        if (up->isWindow())
            break;
    }
    return nullptr;
}
