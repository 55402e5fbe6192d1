#pragma once

#include "features/convert/domain/models/format_detection_models.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <utility>

enum class DetectionFileStatus {
    pending,
    processing,
    completed,
    failed,
};

enum class DetectionFilterType {
    all,
    matched,
    mismatch,
    unknown,
    failed,
};

// "全部", "匹配", "不匹配", "未知", "Failed".
QString filterLabel(DetectionFilterType filter);
// The translation key of a filter's label ("convert_tools.detection.filter.all" …).
QString filterLabelKey(DetectionFilterType filter);

// One listed file. The page changes it in place; tiles, the detail panel and
// running passes hold it by identity (the shared pointer), never by copy.
struct DetectionFile
{
    QString name;
    QString path;
    qint64 size = 0;
    DetectionFileStatus status = DetectionFileStatus::pending;
    std::optional<DetectionResult> result;

    bool isUnknown() const;
    bool isFixable() const;
    bool matchesFilter(DetectionFilterType filter) const;

    bool operator==(const DetectionFile &) const = default;
};

using DetectionFileRef = std::shared_ptr<DetectionFile>;
using DetectionFileList = QList<DetectionFileRef>;

// The page's exclusion settings; kept for the life of the page only.
struct DetectionConfig
{
    bool excludeHidden = true;
    QSet<QString> excludedExtensions{QStringLiteral(".ds_store"), QStringLiteral(".gitignore"),
                                     QStringLiteral(".gitkeep")};

    bool shouldExclude(const QString &fileName) const;

    bool operator==(const DetectionConfig &) const = default;
};

struct DetectionSummary
{
    int totalCount = 0;
    int completedCount = 0;
    int failedCount = 0;
    int mismatchCount = 0;
    int unknownCount = 0;
    int fixableCount = 0;
    // Category key and its number of files, in the order of first occurrence.
    QList<std::pair<QString, int>> byCategory;

    static DetectionSummary fromFiles(const DetectionFileList &files);
    static DetectionSummary fromFiles(const QList<DetectionFile> &files);

    bool operator==(const DetectionSummary &) const = default;
};

// The entries that adding paths to a list makes, in order: each path once
// (against the list and earlier paths of the same call), excluded names
// skipped, the size read now (0 when that fails). Blocking (one stat per path).
DetectionFileList makeDetectionFiles(const DetectionFileList &listed, const QStringList &paths,
                                     const DetectionConfig &config);
