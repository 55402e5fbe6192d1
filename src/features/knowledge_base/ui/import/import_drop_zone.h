#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

class ProgressRing;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

// The drop and pick area. Only local files of a drop are passed on, in drop
// order; the drop target stays enabled while scanning, the picks do not.
class ImportDropZone final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportDropZone)

public:
    struct Texts
    {
        QString scanning, dropHere, idleTitle, supports, selectFiles, selectFolder, accessibleName, accessibleHint;
    };

    explicit ImportDropZone(QWidget *parent = nullptr);
    ~ImportDropZone() override;

    void setScanning(bool scanning);
    bool isScanning() const { return m_scanning; }
    bool isDragging() const { return m_dragging; }
    void setTexts(const Texts &texts);

    // The local paths of dropped URLs, in order (other schemes are dropped).
    static QStringList localPathsOf(const QList<QUrl> &urls);

Q_SIGNALS:
    void pickFilesRequested();
    void pickFolderRequested();
    void pathsDropped(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setDragging(bool dragging);
    void refresh();

    bool m_scanning = false;
    bool m_dragging = false;
    double m_highlight = 0;
    Texts m_texts;
    QVariantAnimation *m_animation = nullptr;
    QStackedWidget *m_views = nullptr;
    ProgressRing *m_ring = nullptr;
    QLabel *m_scanningText = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_supports = nullptr;
    QPushButton *m_selectFiles = nullptr;
    QPushButton *m_selectFolder = nullptr;
};
