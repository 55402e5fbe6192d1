/*
 * Watches drag events across the application, notes them in members and reports them from a
 * zero-delay timer once delivery is over. The filter always returns false, so inner drop targets
 * still get their events. A settle reports the dragging change first and the dropped files second.
 */
#include "features/image_tools/ui/widgets/nested_drop_area.h"

#include "core/debug/keys/image_tools.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

namespace {

// URLs that are not local files, such as web links, are skipped, so the list can be empty even
// when the drag had URLs.
QStringList localPaths(const QMimeData *mime)
{
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

NestedDropArea::NestedDropArea(QWidget *content, NestedDropAreaOptions options, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_options(options)
{
    setObjectName(MCPDebugKeys::nestedDropArea());
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Drag events go to the innermost target only; the application's filter
    // sees them all, and the area keeps those aimed inside itself.
    qApp->installEventFilter(this);
}

NestedDropArea::~NestedDropArea() = default;

bool NestedDropArea::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragLeave && type != QEvent::Drop)
        return false;
    // Objects other than widgets see drag events too and are passed over. The area is compared
    // separately because isAncestorOf is false for the widget itself.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || (target != this && !isAncestorOf(target)))
        return false;
    if (type == QEvent::DragLeave) {
        // Moving from an inner target onto the area is a leave and an enter
        // in one delivery; the settled state shows no flicker.
        m_dragging = false;
        scheduleSettle();
        return false;
    }
    // The cast holds for enter and drop, as QDragEnterEvent derives from QDropEvent. A leave event
    // does not, so it has to be handled before this.
    const auto *drag = static_cast<QDropEvent *>(event);
    if (!drag->mimeData() || !drag->mimeData()->hasUrls())
        return false;
    if (type == QEvent::DragEnter) {
        m_dragging = true;
        scheduleSettle();
        return false;
    }
    // A drop an inner target ignored travels on to the area itself.
    if (!m_dropPending) {
        m_dropPending = true;
        m_dropPaths = localPaths(drag->mimeData());
        // If an inner target ignores the drop, the first pass sets this to true and the later pass
        // on the area itself sets it back to false, so actOnce still reports the files.
        m_innerTookDrop = target != this;
    } else if (target == this) {
        m_innerTookDrop = false;
    }
    m_dragging = false;
    scheduleSettle();
    return false;
}

void NestedDropArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void NestedDropArea::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
}

void NestedDropArea::scheduleSettle()
{
    // One timer serves a burst of events: a leave followed by an enter ends with m_dragging true
    // again, and settle() sees no change.
    if (m_settleScheduled)
        return;
    m_settleScheduled = true;
    QTimer::singleShot(0, this, [this] { settle(); });
}

void NestedDropArea::settle()
{
    m_settleScheduled = false;
    // A slot may delete the area, so this pointer is checked before members are touched again.
    const QPointer<NestedDropArea> self(this);
    if (m_dragging != m_reportedDragging) {
        m_reportedDragging = m_dragging;
        Q_EMIT draggingChanged(m_dragging);
        if (!self)
            return;
    }
    if (!m_dropPending)
        return;
    m_dropPending = false;
    // The pending state is taken out before the signal, leaving nothing to read or reset after a
    // slot has run.
    const QStringList paths = std::exchange(m_dropPaths, {});
    if (m_options.actOnce && m_innerTookDrop)
        return;
    if (!paths.isEmpty())
        Q_EMIT filesDropped(paths);
}
