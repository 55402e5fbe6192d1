/*
 * Keeps the batch list's entries and serves them to a view by role. Paths enter through addPaths,
 * which fills m_files and the set m_paths together, so a repeated path is refused without walking
 * the list. During a run setEntry overwrites a single row, while resetAll and setResultShown
 * change what existing rows answer. Apart from clear, changes are announced by row insertions or
 * dataChanged, so a view keeps its place.
 */
#include "features/convert/ui/pages/batch_image_convert/widgets/batch_image_models.h"

#include "core/i18n/language_providers.h"

#include <algorithm>

QString toString(BatchImageStatus status)
{
    switch (status) {
    case BatchImageStatus::idle:
        return QStringLiteral("BatchImageStatus.idle");
    case BatchImageStatus::processing:
        return QStringLiteral("BatchImageStatus.processing");
    case BatchImageStatus::completed:
        return QStringLiteral("BatchImageStatus.completed");
    case BatchImageStatus::failed:
        return QStringLiteral("BatchImageStatus.failed");
    }
    // Reached only with a value outside the enum. The switch has no default, so a compiler can
    // warn when a new status is left out.
    return {};
}

QString statusText(BatchImageStatus status, ProviderContainer *container)
{
    // The key is the prefix plus the status word, such as "convert_tools.batch.status.idle".
    const auto text = [container](const char *key, const char *fallback) {
        return i18n::tr(container, QStringLiteral("convert_tools.batch.status.") + QString::fromLatin1(key),
                        QString::fromUtf8(fallback));
    };
    switch (status) {
    case BatchImageStatus::idle:
        return text("idle", "等待转换");
    case BatchImageStatus::processing:
        return text("processing", "转换中");
    case BatchImageStatus::completed:
        return text("completed", "已完成");
    case BatchImageStatus::failed:
        return text("failed", "失败");
    }
    return {};
}

BatchImageFile BatchImageFile::fromPath(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text: "/a/b.png" becomes
    // "b.png" and "b.png" stays as it is.
    return {path, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), BatchImageStatus::idle, std::nullopt};
}

BatchImageListModel::BatchImageListModel(ProviderContainer *container, QObject *parent)
    : QAbstractListModel(parent)
    , m_container(container)
{
}

BatchImageListModel::~BatchImageListModel() = default;

int BatchImageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant BatchImageListModel::data(const QModelIndex &index, int role) const
{
    // Also rejects rows beyond the list and indexes of another model, so at() below stays in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BatchImageFile &file = m_files.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return file.name;
    case Qt::ToolTipRole:
        return file.status == BatchImageStatus::failed && !file.error.isEmpty() ? file.error : file.path;
    case PathRole:
        return file.path;
    case StatusRole:
        return int(file.status);
    case StatusTextRole:
        return statusText(file.status, m_container);
    case OutputPathRole:
        return file.outputPath.value_or(QString());
    case OpenablePathRole:
        // An entry may have its output path before results are shown; until then this role stays
        // empty.
        return m_resultShown ? file.outputPath.value_or(QString()) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> BatchImageListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(PathRole, "path");
    names.insert(StatusRole, "status");
    names.insert(StatusTextRole, "statusText");
    names.insert(OutputPathRole, "outputPath");
    names.insert(OpenablePathRole, "openablePath");
    return names;
}

int BatchImageListModel::addPaths(const QStringList &paths)
{
    QList<BatchImageFile> added;
    for (const QString &path : paths) {
        // The path is recorded at once, so a repeat later in the same call is skipped too.
        if (m_paths.contains(path))
            continue;
        m_paths.insert(path);
        added << BatchImageFile::fromPath(path);
    }
    // An empty insertion would give a last row before the first, which beginInsertRows does not
    // allow.
    if (added.isEmpty())
        return 0;
    // The last row is inclusive: two paths added to three entries announce rows 3 to 4.
    beginInsertRows({}, int(m_files.size()), int(m_files.size() + added.size() - 1));
    m_files << added;
    endInsertRows();
    return int(added.size());
}

void BatchImageListModel::clear()
{
    beginResetModel();
    m_files.clear();
    // Left filled, the set would refuse the same paths when they are added again.
    m_paths.clear();
    endResetModel();
}

void BatchImageListModel::setEntry(int row, const BatchImageFile &file)
{
    // The path must match because the list may have been cleared and refilled since the caller
    // took its row number. It also keeps m_paths true, as no row changes its path.
    if (row < 0 || row >= m_files.size() || m_files.at(row).path != file.path)
        return;
    m_files[row] = file;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
}

void BatchImageListModel::resetAll()
{
    for (BatchImageFile &file : m_files) {
        file.status = BatchImageStatus::idle;
        file.outputPath.reset();
    }
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_files.size()) - 1));
}

int BatchImageListModel::count(BatchImageStatus status) const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(),
                             [status](const BatchImageFile &file) { return file.status == status; }));
}

void BatchImageListModel::setResultShown(bool shown)
{
    if (m_resultShown == shown)
        return;
    m_resultShown = shown;
    // Only this role depends on the flag, so views need not re-read the others.
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_files.size()) - 1), {OpenablePathRole});
}
