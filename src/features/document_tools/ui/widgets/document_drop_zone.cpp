/*
 * Draws a rounded box that grows slightly under the pointer or a drag, and turns clicks, press
 * keys and file drops into two signals. The constructor builds the labels once; applySizes() gives
 * them their measures, and resizeEvent() calls it again when the width moves to the other size
 * class. Hover and drag handlers start the scale animation, whose ticks store m_scale and repaint;
 * the drag and drop handlers also set m_dragging. paintEvent() reads both fields. dropEvent()
 * keeps the local files and passes them through acceptedPaths() before it emits.
 */
#include "features/document_tools/ui/widgets/document_drop_zone.h"

#include "core/debug/keys/document_tools.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/focus/pressable.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

DocumentDropZone::DocumentDropZone(const ThemeData &theme, DocumentDropZoneOptions options, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_options(std::move(options))
{
    exposeAsPushButton(this, [this] { Q_EMIT tapped(); });
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::documentDropZone());
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    // A tab stop like the image pages' pick button: Enter or Space picks.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(m_options.minHeight);
    setAccessibleName(m_options.title);
    setAccessibleDescription(m_options.subtitle);
    // An unset accent is settled here, before applySizes() tints the icon, its circle and the
    // chips with it.
    if (!m_options.accentColor.isValid())
        m_options.accentColor = theme.colorScheme.primary;
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);

    m_column = new QVBoxLayout(this);
    m_column->addStretch();
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = makeTextLabel(m_options.title, theme.textTheme.titleLarge, theme.colorScheme.onSurface, this);
    m_title->setObjectName(MCPDebugKeys::documentDropZoneTitle());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_column->addWidget(m_title);
    m_subtitle = makeTextLabel(m_options.subtitle, theme.textTheme.bodyMedium, semantic.textSecondary, this);
    m_subtitle->setObjectName(MCPDebugKeys::documentDropZoneSubtitle());
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_column->addWidget(m_subtitle);
    // With an empty extension list m_chips stays null, which is why applySizes() tests it.
    if (!m_options.allowedExtensions.isEmpty()) {
        m_chips = new QWidget(this);
        auto *wrap = new WrapLayout(m_chips, 10, 10);
        for (const QString &extension : m_options.allowedExtensions) {
            auto *chip = new QLabel(extension.toUpper(), m_chips);
            chip->setObjectName(MCPDebugKeys::documentDropZoneChip());
            wrap->addWidget(chip);
            m_chipLabels << chip;
        }
        m_column->addWidget(m_chips, 0, Qt::AlignHCenter);
    }
    m_column->addStretch();

    m_scaleAnimation = new QVariantAnimation(this);
    m_scaleAnimation->setDuration(150);
    m_scaleAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });
    // Comes after the labels and the column exist, because it writes to them. m_large is still
    // true here, so the first layout is the large one.
    applySizes();
}

DocumentDropZone::~DocumentDropZone() = default;

QStringList DocumentDropZone::acceptedPaths(const QStringList &paths, const QStringList &allowedExtensions)
{
    if (allowedExtensions.isEmpty())
        return paths;
    // The list is lowered here and the path's ending below, so "PDF" in the list matches "a.pdf"
    // and the reverse.
    QStringList allowed;
    for (const QString &extension : allowedExtensions)
        allowed << extension.toLower();
    QStringList accepted;
    for (const QString &path : paths) {
        // Without a dot the whole path is compared, so it never matches.
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        // Only the text after the last dot counts: "scan.tar.GZ" is compared as "gz". The path
        // itself is kept unchanged, in its original case.
        if (allowed.contains((dot < 0 ? path : path.mid(dot + 1)).toLower()))
            accepted << path;
    }
    return accepted;
}

void DocumentDropZone::applySizes()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const int iconSize = m_large ? 56 : 40;
    const int inset = m_large ? 28 : 20;
    // The label is a square of 56 + 2 * 28 = 112 pixels in the large layout and 40 + 2 * 20 = 80
    // in the small one. Half of that as the corner radius makes it a circle.
    const int circle = iconSize + 2 * inset;
    m_icon->setFixedSize(circle, circle);
    m_icon->setPixmap(AppIcons::pixmap(m_options.icon, m_options.accentColor, iconSize));
    m_icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }")
                              .arg(cssColor(withOpacity(m_options.accentColor, 0.12)))
                              .arg(circle / 2));
    applyTextStyle(m_title, m_large ? m_theme.textTheme.titleLarge : m_theme.textTheme.titleMedium, scheme.onSurface);
    QFont titleFont = m_title->font();
    // Bold goes on after the text style and before the height is measured, so the line spacing
    // below belongs to the font that is really shown.
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // Two lines at most; the height holds the label's own margins too.
    const int titleTop = m_large ? 28 : 20;
    const int titleBottom = m_large ? 12 : 8;
    // In the large layout this is two lines plus 2 + 28 + 12 = 42 pixels, in the small one two
    // lines plus 30. The margins set further down must use the same two values, or the second line
    // is cut.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2 + titleTop + titleBottom);
    applyTextStyle(m_subtitle, m_large ? m_theme.textTheme.bodyMedium : m_theme.textTheme.bodySmall,
                   ThemeDataVisualX::semantic(m_theme).textSecondary);
    m_subtitle->setMaximumHeight(m_subtitle->fontMetrics().lineSpacing() * 3 + 2);
    const int side = m_large ? 48 : 24;
    m_subtitle->setContentsMargins(side, 0, side, 0);
    m_column->setSpacing(0);
    // Gaps: below the circle, below the title, above the chips.
    m_icon->setContentsMargins(0, 0, 0, 0);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_title->setContentsMargins(0, titleTop, 0, titleBottom);
    if (m_chips) {
        m_chips->setContentsMargins(0, m_large ? 20 : 12, 0, 0);
        // The text in the surface's text colour: the accent itself reads
        // below 4.5:1 on its own tint in the dark themes.
        for (QLabel *chip : m_chipLabels) {
            chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; "
                                               "padding: 3px 10px; font-size: %3px; font-weight: 600; "
                                               "letter-spacing: 0.5px; }")
                                    .arg(cssColor(scheme.onSurface), cssColor(withOpacity(m_options.accentColor, 0.1)))
                                    .arg(m_large ? 13 : 11));
        }
    }
}

void DocumentDropZone::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool large = AppLayoutConstraints::isMediumOrWider(width());
    // m_large changes only when the width class does, so dragging the window edge does not rebuild
    // the pixmap and the style sheets at each step.
    if (large != m_large) {
        m_large = large;
        applySizes();
    }
}

void DocumentDropZone::animateTo(double scale)
{
    // Starts from the current scale, not from a fixed one: a pointer that leaves while the box is
    // at 1.01 shrinks it from 1.01, without a jump.
    m_scaleAnimation->stop();
    m_scaleAnimation->setStartValue(m_scale);
    m_scaleAnimation->setEndValue(scale);
    m_scaleAnimation->start();
}

void DocumentDropZone::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    animateTo(1.02);
}

void DocumentDropZone::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // While a drag is over the zone the box stays enlarged; dragLeaveEvent() or dropEvent() brings
    // it back.
    if (!m_dragging)
        animateTo(1.0);
}

void DocumentDropZone::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The widget keeps receiving the mouse after a press, so the release can happen outside it.
    // Testing the position lets the user cancel by moving off before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void DocumentDropZone::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base class, which ignores them so that Qt can offer them to the parent.
    if (isPressKey(event))
        Q_EMIT tapped();
    else
        QWidget::keyPressEvent(event);
}

void DocumentDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // Without an accepted enter event Qt delivers no drop here. The extensions are not tested yet,
    // so the highlight also appears for files that the drop will filter out.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    m_dragging = true;
    animateTo(1.02);
    update();
}

void DocumentDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_dragging = false;
    animateTo(1.0);
    update();
}

void DocumentDropZone::dropEvent(QDropEvent *event)
{
    // Qt sends no drag leave event after a drop, so the drag state has to be reset here as well.
    m_dragging = false;
    animateTo(1.0);
    update();
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        // Links to remote addresses have no local path and are left out.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    const QStringList accepted = acceptedPaths(paths, m_options.allowedExtensions);
    // A drop in which no path passes stays silent, which keeps the promise that the signal's list
    // is not empty.
    if (!accepted.isEmpty())
        Q_EMIT filesDropped(accepted);
}

void DocumentDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moving the centre to the origin, scaling and moving back makes the box grow evenly to all
    // sides. Only this painting is scaled; the child labels keep their size and place.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    const double border = m_dragging ? 2.0 : 1.5;
    // The pen is centred on the path, so half its width is taken off, plus 2 pixels of room: 1.5 /
    // 2 + 2 = 2.75 at rest and 3 during a drag.
    const QRectF box = QRectF(rect()).adjusted(border / 2 + 2, border / 2 + 2, -border / 2 - 2, -border / 2 - 2);
    QPainterPath path;
    path.addRoundedRect(box, 20, 20);
    const ColorScheme &scheme = m_theme.colorScheme;
    if (m_dragging) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, withOpacity(m_options.accentColor, 0.15));
        gradient.setColorAt(1, withOpacity(m_options.accentColor, 0.05));
        painter.fillPath(path, gradient);
        painter.setPen(QPen(m_options.accentColor, border));
    } else {
        painter.fillPath(path, scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface);
        painter.setPen(QPen(withOpacity(scheme.outline, 0.5), border));
    }
    painter.drawPath(path);
    if (hasFocus()) {
        // The keyboard ring: inside the border, in the focus colour.
        QPainterPath ring;
        // The ring lies 3 pixels further in, so its radius is 20 - 3 = 17 and its corners run
        // parallel to the border's.
        ring.addRoundedRect(box.adjusted(3, 3, -3, -3), 17, 17);
        painter.setPen(QPen(scheme.primary, 2.5));
        painter.drawPath(ring);
    }
}
