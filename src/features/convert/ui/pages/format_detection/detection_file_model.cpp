/*
 * Holds the filtered files as a flat list with a pointer-to-row index beside it, so that a changed
 * entry finds its tile without a search. setFiles refills both inside one model reset. Thumbnail
 * state is keyed by path instead and outlives a reset: takeThumbnailRequest claims a path,
 * thumbnailArrived starts its clock, and the two fade queries read that clock.
 */
#include "features/convert/ui/pages/format_detection/detection_file_model.h"

#include <algorithm>

namespace {

constexpr qint64 kFadeMs = 200;

} // namespace

DetectionFileModel::DetectionFileModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

DetectionFileModel::~DetectionFileModel() = default;

int DetectionFileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant DetectionFileModel::data(const QModelIndex &index, int role) const
{
    const DetectionFile *file = index.isValid() ? fileAt(index.row()) : nullptr;
    if (!file)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return file->name;
    case PathRole:
        return file->path;
    case StatusRole:
        return int(file->status);
    case SelectedRole:
        return file == m_selected;
    case RemovableRole:
        return file->status == DetectionFileStatus::pending;
    default:
        return {};
    }
}

void DetectionFileModel::setFiles(const DetectionFileList &files, const DetectionFile *selected)
{
    // Stored before the comparison, so a change of selection alone still reaches the tiles through
    // dataChanged.
    m_selected = selected;
    if (files == m_files) {
        if (!m_files.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_files.size()) - 1));
        return;
    }
    beginResetModel();
    m_files = files;
    m_rows.clear();
    m_rows.reserve(m_files.size());
    for (int row = 0; row < m_files.size(); ++row)
        m_rows.insert(m_files.at(row).get(), row);
    endResetModel();
}

const DetectionFile *DetectionFileModel::fileAt(int row) const
{
    return row >= 0 && row < m_files.size() ? m_files.at(row).get() : nullptr;
}

// Gives -1 for a file that the filter has left out.
int DetectionFileModel::rowOf(const DetectionFile *file) const
{
    return m_rows.value(file, -1);
}

bool DetectionFileModel::takeThumbnailRequest(const QString &path)
{
    if (m_requested.contains(path))
        return false;
    m_requested.insert(path);
    return true;
}

void DetectionFileModel::thumbnailArrived(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    m_arrivals.insert(path, timer);
    // Scans by path, because m_rows is keyed by entry and not by path.
    for (int row = 0; row < m_files.size(); ++row) {
        if (m_files.at(row)->path == path)
            Q_EMIT dataChanged(index(row), index(row));
    }
}

double DetectionFileModel::thumbnailOpacity(const QString &path) const
{
    const auto it = m_arrivals.constFind(path);
    if (it == m_arrivals.cend())
        return 1.0;
    // The cast keeps the fraction: 50 ms into the fade gives 0.25, where whole-number division
    // would give 0.
    return std::clamp(double(it->elapsed()) / kFadeMs, 0.0, 1.0);
}

bool DetectionFileModel::isFading() const
{
    return std::any_of(m_arrivals.cbegin(), m_arrivals.cend(),
                       [](const QElapsedTimer &timer) { return timer.elapsed() < kFadeMs; });
}
