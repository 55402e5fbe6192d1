#pragma once

#include <QtWidgets/QWidget>

#include <functional>

// A plain area that takes dropped files and folders (local paths, in drop
// order) and reports the drag entering and leaving it.
class FileDropArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDropArea)

public:
    explicit FileDropArea(std::function<void(const QStringList &)> onDropped, QWidget *parent = nullptr);
    ~FileDropArea() override;

    void setDragCallbacks(std::function<void()> onEnter, std::function<void()> onExit);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    std::function<void(const QStringList &)> m_onDropped;
    std::function<void()> m_onEnter;
    std::function<void()> m_onExit;
};
