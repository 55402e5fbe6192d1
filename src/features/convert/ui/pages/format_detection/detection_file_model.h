#pragma once

#include "features/convert/domain/models/detection_models.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QSet>

// The tiles the grid shows: the filtered entries by identity, which one is
// selected, and the thumbnails that arrived (with when, for the fade-in).
// The view builds only the tiles it paints.
class DetectionFileModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionFileModel)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        StatusRole,
        SelectedRole,
        RemovableRole,
    };

    explicit DetectionFileModel(QObject *parent = nullptr);
    ~DetectionFileModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces the shown entries; the same entries in the same order only repaint.
    void setFiles(const DetectionFileList &files, const DetectionFile *selected);
    const DetectionFileList &files() const { return m_files; }
    const DetectionFile *fileAt(int row) const;
    const DetectionFile *selected() const { return m_selected; }
    int rowOf(const DetectionFile *file) const;

    // Thumbnail bookkeeping: each path is asked for once.
    bool takeThumbnailRequest(const QString &path);
    void thumbnailArrived(const QString &path);
    // 0 → 1 over the fade after the thumbnail arrived; 1 when none is fading.
    double thumbnailOpacity(const QString &path) const;
    bool isFading() const;

private:
    DetectionFileList m_files;
    QHash<const DetectionFile *, int> m_rows;
    const DetectionFile *m_selected = nullptr;
    QSet<QString> m_requested;
    QHash<QString, QElapsedTimer> m_arrivals;
};
