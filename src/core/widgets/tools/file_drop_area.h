#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>

class QMimeData;

// The local paths a drag carries, in drop order (none for text or remote
// addresses).
QStringList droppedLocalPaths(const QMimeData *mime);

// Makes an existing widget take dropped files: a drag that carries local
// files is accepted and its paths go to onDropped instead of the widget's
// own handling (an editor would insert the file's address as text); other
// drags, such as text, reach the widget as before. On a scroll area the
// viewport is watched too.
void takeFileDrops(QWidget *target, std::function<void(const QStringList &)> onDropped);

// A plain area that takes dropped files and folders (local paths, in drop
// order, through filesDropped) and reports the drag entering and leaving it.
class FileDropArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDropArea)

public:
    explicit FileDropArea(QWidget *parent = nullptr);
    ~FileDropArea() override;

Q_SIGNALS:
    void filesDropped(const QStringList &paths);
    void dragEntered();
    // A drop ends the drag too: dragLeft comes before filesDropped.
    void dragLeft();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
