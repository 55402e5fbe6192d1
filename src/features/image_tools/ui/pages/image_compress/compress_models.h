#pragma once

#include "features/image_tools/data/services/image_compress_service.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

enum class CompressStatus { pending, processing, completed, failed };

struct CompressFileChanges
{
    CompressStatus status = CompressStatus::pending;
    int progress = 0;
    std::optional<qint64> compressedSize = std::nullopt;
    std::optional<QString> outputPath = std::nullopt;
    std::optional<QString> error = std::nullopt;
};

// One listed picture of the compress page.
struct CompressFile
{
    QString name;
    QString path;
    qint64 size = 0;
    QString extension;
    std::optional<qint64> compressedSize;
    CompressStatus status = CompressStatus::pending;
    int progress = 0;
    std::optional<QString> outputPath;
    std::optional<QString> error;

    CompressFile copyWith(const CompressFileChanges &changes) const;
    // The same input, pending again, without results.
    CompressFile fresh() const;
    bool operator==(const CompressFile &) const = default;
};

// The compress page's file helpers. Picks go through the platform's picker;
// scans and compression block and are meant for a worker.
class CompressActions final
{
public:
    CompressActions() = delete;

    static const QStringList &extensions();

    static QCoro::Task<QStringList> pickFiles();
    static QCoro::Task<std::optional<QString>> pickFolder();
    // Recursive, links followed, each folder once; throws FileSystemError.
    static QStringList scanFolder(const QString &folder);
    static QStringList resolveDroppedPaths(const QStringList &paths);
    static QList<CompressFile> buildFileList(const QStringList &paths, const QSet<QString> &existing);
    // What the service is asked for one listed picture: into outputDir when
    // given (buildOutputPath), else beside the input.
    static ImageCompressRequest compressRequest(const QString &inputPath, int quality, std::optional<int> maxWidth,
                                                std::optional<int> maxHeight, const std::optional<QString> &outputDir,
                                                const QString &suffix);
    static std::optional<QString> buildOutputPath(const QString &inputPath, const std::optional<QString> &outputDir,
                                                  const QString &suffix);
    static QCoro::Task<bool> revealInExplorer(QString path);
};
