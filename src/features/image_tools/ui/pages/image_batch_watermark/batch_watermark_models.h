#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// One picture of a batch; status and error change during a run.
struct BatchWatermarkFile
{
    enum class Status { pending, processing, success, failed };

    QString path;
    QString name;
    int width = 0;
    int height = 0;
    Status status = Status::pending;
    std::optional<QString> error;
    // The file the last run wrote for it.
    std::optional<QString> outputPath;

    bool operator==(const BatchWatermarkFile &) const = default;
};

// The batch page's file helpers. The scans block (run them on a worker); the
// pickers go through the platform's seam.
class WatermarkActions final
{
public:
    WatermarkActions() = delete;

    // "jpg", "jpeg", "png", "webp".
    static const QStringList &extensions();

    static QCoro::Task<QStringList> pickFiles();
    static QCoro::Task<std::optional<QString>> pickFolder();

    // Recursive, links followed, each folder once, in listing order; a
    // listing error ends the scan with what was found until then.
    static QStringList scanDirectoryForImages(const QString &folder);
    // Supported files as they are, folders by their scan, in drop order.
    static QStringList resolveDroppedPaths(const QStringList &paths);

    // The stored size from the header, turned when the upright picture is
    // turned; throws with the reason when the file is no picture. Blocking.
    static QSize readImageSize(const QString &path, const std::optional<QSize> &uprightThumbnail);
    // The header's size, then a reduced-size decode (kept as the card's
    // thumbnail) to be sure the picture decodes; none with a debug line when
    // it does not.
    static QCoro::Task<std::optional<BatchWatermarkFile>> loadImageFile(QString path);
};
