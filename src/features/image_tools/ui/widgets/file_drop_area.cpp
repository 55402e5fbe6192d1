/*
 * Turns drag and drop on a plain widget into callbacks: entering and leaving go to an optional
 * pair, and a drop hands over the local paths it carried.
 */
#include "features/image_tools/ui/widgets/file_drop_area.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>

FileDropArea::FileDropArea(std::function<void(const QStringList &)> onDropped, QWidget *parent)
    : QWidget(parent)
    , m_onDropped(std::move(onDropped))
{
    setAcceptDrops(true);
}

FileDropArea::~FileDropArea() = default;

void FileDropArea::setDragCallbacks(std::function<void()> onEnter, std::function<void()> onExit)
{
    m_onEnter = std::move(onEnter);
    m_onExit = std::move(onExit);
}

void FileDropArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    if (m_onEnter)
        m_onEnter();
}

void FileDropArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    if (m_onExit)
        m_onExit();
}

void FileDropArea::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    // A drop is not followed by a leave event, so the exit callback has to run here as well,
    // before the paths go out.
    if (m_onExit)
        m_onExit();
    // The list can be empty, as when only web links were dropped.
    if (m_onDropped)
        m_onDropped(paths);
}
