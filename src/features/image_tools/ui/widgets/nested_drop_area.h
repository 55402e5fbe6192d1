#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

struct NestedDropAreaOptions
{
    // A drop that an inner drop target took is not reported again: the
    // inner target's own handling is the one action on it.
    bool actOnce = false;
};

// A drop area around content that may hold drop targets of its own (an
// ImageDropZone, a list taking files). Qt hands a drag to one widget only,
// so the area also watches the drag events of everything inside it: it
// knows of enter, leave and drop wherever inside it they land. Its signals
// come after the event has been delivered, so a page may rebuild in them.
class NestedDropArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NestedDropArea)

public:
    explicit NestedDropArea(QWidget *content, NestedDropAreaOptions options = {}, QWidget *parent = nullptr);
    ~NestedDropArea() override;

    // A drag with files is over the area or anything inside it.
    bool isDragging() const { return m_dragging; }
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    // A drag is over the area or not any more (a drop ends it, before
    // filesDropped).
    void draggingChanged(bool dragging);
    // The local paths of a drop, in drop order; never empty.
    void filesDropped(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void scheduleSettle();
    void settle();

    QWidget *m_content = nullptr;
    NestedDropAreaOptions m_options;
    bool m_dragging = false;
    bool m_reportedDragging = false;
    bool m_settleScheduled = false;
    bool m_dropPending = false;
    bool m_innerTookDrop = false;
    QStringList m_dropPaths;
};
