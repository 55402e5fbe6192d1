/*
 * Offers an area where files can be dropped or picked and reports the user's wish through signals,
 * without opening a dialog or reading a file itself. A stack holds an idle page and a scanning
 * page, and the scanning flag selects which one shows. Drag events change the dragging flag, which
 * starts an animation of the highlight value; the border and fill are blended from that value on
 * each repaint. Colours, icon and title are set in one refresh step that runs again after a change
 * of texts, theme or drag state.
 */
#include "features/knowledge_base/ui/import/import_drop_zone.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

ImportDropZone::ImportDropZone(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::kbImportDropZone());
    // Without this Qt delivers no drag or drop events to the widget.
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(150);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    // The current value is kept in m_highlight so that paintEvent can blend with it and
    // setDragging can start the next run from it.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_highlight = value.toDouble();
        update();
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    m_views = new QStackedWidget(this);
    outer->addWidget(m_views);

    // Created without a parent; the stack takes ownership when the page is added.
    auto *idle = new QWidget;
    auto *column = new QVBoxLayout(idle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addStretch();
    m_icon = new QLabel(idle);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon);
    m_title = new QLabel(idle);
    m_title->setObjectName(MCPDebugKeys::kbImportDropTitle());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_supports = new QLabel(idle);
    m_supports->setAlignment(Qt::AlignCenter);
    m_supports->setWordWrap(true);
    column->addWidget(m_supports);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_selectFiles = new QPushButton(idle);
    m_selectFiles->setObjectName(MCPDebugKeys::kbImportSelectFiles());
    m_selectFiles->setProperty("variant", QStringLiteral("outlined"));
    // Tests the same flag as mouseReleaseEvent, so both ways to this signal are closed during a
    // scan.
    connect(m_selectFiles, &QPushButton::clicked, this, [this] {
        if (!m_scanning)
            Q_EMIT pickFilesRequested();
    });
    buttons->addWidget(m_selectFiles);
    m_selectFolder = new QPushButton(idle);
    m_selectFolder->setObjectName(MCPDebugKeys::kbImportSelectFolder());
    m_selectFolder->setProperty("variant", QStringLiteral("outlined"));
    connect(m_selectFolder, &QPushButton::clicked, this, [this] {
        if (!m_scanning)
            Q_EMIT pickFolderRequested();
    });
    buttons->addWidget(m_selectFolder);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
    // Must be added before the scanning page: setScanning selects the pages by index, 0 for idle
    // and 1 for scanning.
    m_views->addWidget(idle);

    auto *scanning = new QWidget;
    auto *scanColumn = new QVBoxLayout(scanning);
    scanColumn->addStretch();
    m_ring = new ProgressRing(QColor(), 32, 3, scanning);
    scanColumn->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_scanningText = new QLabel(scanning);
    m_scanningText->setObjectName(MCPDebugKeys::kbImportScanning());
    m_scanningText->setAlignment(Qt::AlignCenter);
    scanColumn->addWidget(m_scanningText);
    scanColumn->addStretch();
    m_views->addWidget(scanning);
    // Has to come last, because it writes to the labels and the ring created above. The ring has
    // no valid colour until then.
    refresh();
}

ImportDropZone::~ImportDropZone() = default;

// Neither checks that a path exists nor removes duplicates; that is left to the receiver of
// pathsDropped.
QStringList ImportDropZone::localPathsOf(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

void ImportDropZone::setScanning(bool scanning)
{
    m_scanning = scanning;
    m_selectFiles->setEnabled(!scanning);
    m_selectFolder->setEnabled(!scanning);
    m_views->setCurrentIndex(scanning ? 1 : 0);
}

void ImportDropZone::setTexts(const Texts &texts)
{
    // Kept as a copy because the title switches between idleTitle and dropHere with each drag;
    // refresh picks the right one.
    m_texts = texts;
    setAccessibleName(texts.accessibleName);
    setAccessibleDescription(texts.accessibleHint);
    m_scanningText->setText(texts.scanning);
    m_supports->setText(texts.supports);
    m_selectFiles->setText(texts.selectFiles);
    m_selectFolder->setText(texts.selectFolder);
    refresh();
}

void ImportDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag without URLs is left unaccepted and does not highlight the area. The scheme is not
    // checked here, only on the drop.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDragging(true);
}

void ImportDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    QFrame::dragLeaveEvent(event);
    setDragging(false);
}

void ImportDropZone::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight has to be reset here.
    setDragging(false);
    const QStringList paths = localPathsOf(event->mimeData()->urls());
    event->acceptProposedAction();
    // A drop that holds only web URLs, for example, is accepted but sends no signal.
    if (!paths.isEmpty())
        Q_EMIT pathsDropped(paths);
}

void ImportDropZone::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The release must still be inside the area, so a user can cancel by moving out before letting
    // go. Clicks on the labels also arrive here, since a plain QLabel passes mouse events on to
    // its parent.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !m_scanning)
        Q_EMIT pickFilesRequested();
}

void ImportDropZone::setDragging(bool dragging)
{
    // Keeps a repeated call from restarting a running animation.
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    m_animation->stop();
    // Starting from the current value avoids a jump: if the drag leaves at 0.4, the highlight runs
    // from 0.4 back to 0, again over the full 200 ms.
    m_animation->setStartValue(m_highlight);
    m_animation->setEndValue(dragging ? 1.0 : 0.0);
    m_animation->start();
    refresh();
}

void ImportDropZone::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        refresh();
}

void ImportDropZone::refresh()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The pixmap has its colour and pixel density baked in, so it must be rendered again when the
    // theme changes.
    m_icon->setPixmap(AppIcons::pixmap(m_dragging ? QStringLiteral("download") : QStringLiteral("cloud_upload"),
                                       scheme.primary, 48, devicePixelRatioF()));
    m_title->setText(m_dragging ? m_texts.dropHere : m_texts.idleTitle);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, scheme.onSurface));
    m_supports->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    m_scanningText->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    m_ring->setColor(scheme.primary);
    update();
}

void ImportDropZone::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border grows with the highlight, from 1 pixel at rest to 2 during a drag.
    const double width = 1 + m_highlight;
    QPen pen(lerpColor(semantic.border, scheme.primary, m_highlight), width, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(lerpColor(withOpacity(scheme.surfaceContainerLow, 0.6), withOpacity(scheme.primaryContainer, 0.5),
                               m_highlight));
    // A pen is centred on its path, so the rectangle is inset by half the pen width to keep the
    // stroke inside the widget: 0.5 pixels at rest, 1 when fully highlighted.
    painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
}
