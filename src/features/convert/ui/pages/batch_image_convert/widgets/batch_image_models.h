#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

class ProviderContainer;

enum class BatchImageStatus {
    idle,
    processing,
    completed,
    failed,
};

// "BatchImageStatus.idle" and so on.
QString toString(BatchImageStatus status);
// What an entry shows: "等待转换", "转换中", "已完成", "失败" (the
// fallbacks, shown without a container).
QString statusText(BatchImageStatus status, ProviderContainer *container = nullptr);

// One entry of the batch list; the path is unique within the list.
struct BatchImageFile
{
    QString path;
    QString name;
    BatchImageStatus status = BatchImageStatus::idle;
    std::optional<QString> outputPath;
    QString error; // why it failed, naming the file: its tooltip

    static BatchImageFile fromPath(const QString &path);

    bool operator==(const BatchImageFile &) const = default;
};

// The batch list behind the grid. Entries change in place during a run, so
// only their rows repaint; nothing here holds a widget per entry.
class BatchImageListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchImageListModel)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        StatusRole,
        StatusTextRole,
        OutputPathRole,
        // The output path when results are shown and the entry has one, else empty.
        OpenablePathRole,
    };

    explicit BatchImageListModel(ProviderContainer *container, QObject *parent = nullptr);
    ~BatchImageListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<BatchImageFile> &files() const { return m_files; }
    // Appends the paths not listed yet (also against earlier ones of the
    // same call), in order; answers how many were added.
    int addPaths(const QStringList &paths);
    void clear();
    void setEntry(int row, const BatchImageFile &file);
    // Every entry back to idle without an output path.
    void resetAll();
    int count(BatchImageStatus status) const;
    void setResultShown(bool shown);
    bool isResultShown() const { return m_resultShown; }

private:
    ProviderContainer *m_container = nullptr;
    QList<BatchImageFile> m_files;
    QSet<QString> m_paths;
    bool m_resultShown = false;
};
