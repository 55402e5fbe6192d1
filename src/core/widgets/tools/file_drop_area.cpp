/*
 * Turns drags that carry local files into lists of paths, either through an event filter put on an
 * existing widget or through a widget of its own that emits signals. Both take their paths from
 * droppedLocalPaths, which drops every URL that is not a local file.
 */
#include "core/widgets/tools/file_drop_area.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QAbstractScrollArea>

namespace {

class FileDropFilter final : public QObject
{
public:
    FileDropFilter(std::function<void(const QStringList &)> onDropped, QObject *parent)
        : QObject(parent)
        , m_onDropped(std::move(onDropped))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (droppedLocalPaths(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList paths = droppedLocalPaths(drop->mimeData());
            // False passes the event on to the widget, which keeps its own handling of text and
            // remote addresses.
            if (paths.isEmpty())
                return false;
            drop->acceptProposedAction();
            if (m_onDropped)
                m_onDropped(paths);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    std::function<void(const QStringList &)> m_onDropped;
};

} // namespace

QStringList droppedLocalPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

void takeFileDrops(QWidget *target, std::function<void(const QStringList &)> onDropped)
{
    // The target owns the filter, so both go together. A second call adds another filter instead
    // of replacing the first, and Qt asks the one installed last first.
    auto *filter = new FileDropFilter(std::move(onDropped), target);
    target->setAcceptDrops(true);
    target->installEventFilter(filter);
    // Qt delivers drags over a scroll area's content to its viewport, a separate child widget, so
    // a filter on the area alone would miss them.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(target)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(filter);
    }
}

FileDropArea::FileDropArea(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

FileDropArea::~FileDropArea() = default;

void FileDropArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    Q_EMIT dragEntered();
}

void FileDropArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    Q_EMIT dragLeft();
}

void FileDropArea::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedLocalPaths(event->mimeData());
    event->acceptProposedAction();
    // Qt sends no leave event after a drop, so the signal is raised here to let listeners undo
    // what dragEntered began.
    Q_EMIT dragLeft();
    Q_EMIT filesDropped(paths);
}
