/*
 * Turns paths into list entries and decides how an entry is counted, filtered and labelled.
 * makeDetectionFiles() creates entries that are pending and have no result; the predicates, the
 * filters and the summary then read the status and result that detection leaves in them. An
 * unknown category takes precedence over a mismatch throughout, so the summary's mismatch and
 * unknown counts agree with the filters of the same name.
 */
#include "features/convert/domain/models/detection_models.h"

#include <QtCore/QFileInfo>

#include <algorithm>

namespace {

const QString kUnknown = QStringLiteral("unknown");

// "/a/b/" gives "b", and a path without a slash is returned whole. The size check keeps a lone "/"
// from being chopped away; its last component is empty.
QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// One body serves lists of pointers and lists of values: get turns an element into a DetectionFile
// reference. The counts overlap, as a fixable file is also a mismatch, so they don't add up to the
// total.
template <typename Range, typename Get>
DetectionSummary summarize(const Range &files, Get get)
{
    DetectionSummary summary;
    for (const auto &item : files) {
        const DetectionFile &file = get(item);
        ++summary.totalCount;
        if (file.status == DetectionFileStatus::completed)
            ++summary.completedCount;
        if (file.status == DetectionFileStatus::failed)
            ++summary.failedCount;
        // As the filter: an unknown file counts as unknown, even under a wrong name.
        if (file.result && file.result->isMismatch && !file.isUnknown())
            ++summary.mismatchCount;
        if (file.isUnknown())
            ++summary.unknownCount;
        if (file.isFixable())
            ++summary.fixableCount;
        if (!file.result)
            continue;
        // A linear search over a list, not a map, keeps categories in the order first met: image,
        // video, image gives (image, 2), (video, 1).
        auto it = std::find_if(summary.byCategory.begin(), summary.byCategory.end(),
                               [&file](const auto &entry) { return entry.first == file.result->category; });
        if (it == summary.byCategory.end())
            summary.byCategory.append({file.result->category, 1});
        else
            ++it->second;
    }
    return summary;
}

} // namespace

QString filterLabel(DetectionFilterType filter)
{
    switch (filter) {
    case DetectionFilterType::all:
        return QStringLiteral("全部");
    case DetectionFilterType::matched:
        return QStringLiteral("匹配");
    case DetectionFilterType::mismatch:
        return QStringLiteral("不匹配");
    case DetectionFilterType::unknown:
        return QStringLiteral("未知");
    case DetectionFilterType::failed:
        return QStringLiteral("Failed");
    }
    // Reached only for a value outside the enumeration, as each case returns.
    return {};
}

QString filterLabelKey(DetectionFilterType filter)
{
    switch (filter) {
    case DetectionFilterType::all:
        return QStringLiteral("convert_tools.detection.filter.all");
    case DetectionFilterType::matched:
        return QStringLiteral("convert_tools.detection.filter.matched");
    case DetectionFilterType::mismatch:
        return QStringLiteral("convert_tools.detection.filter.mismatch");
    case DetectionFilterType::unknown:
        return QStringLiteral("convert_tools.detection.filter.unknown");
    case DetectionFilterType::failed:
        return QStringLiteral("convert_tools.detection.filter.failed");
    }
    return {};
}

bool DetectionFile::isUnknown() const
{
    return result && result->category == kUnknown;
}

// An empty detectedExtension means there is no extension to rename to, so such a mismatch is
// counted but not fixable.
bool DetectionFile::isFixable() const
{
    return result && result->isMismatch && !isUnknown() && !result->detectedExtension.isEmpty();
}

// The matched filter also demands a completed status, while mismatch and unknown go by the result
// alone. A pending file without a result therefore shows under "all" only.
bool DetectionFile::matchesFilter(DetectionFilterType filter) const
{
    switch (filter) {
    case DetectionFilterType::all:
        return true;
    case DetectionFilterType::matched:
        return status == DetectionFileStatus::completed && result && !result->isMismatch && !isUnknown();
    case DetectionFilterType::mismatch:
        return result && result->isMismatch && !isUnknown();
    case DetectionFilterType::unknown:
        return isUnknown();
    case DetectionFilterType::failed:
        return status == DetectionFileStatus::failed;
    }
    return false;
}

bool DetectionConfig::shouldExclude(const QString &fileName) const
{
    if (excludeHidden && fileName.startsWith(QLatin1Char('.')))
        return true;
    // The text after the last dot is compared with its dot put back: "x.DS_Store" becomes
    // ".ds_store" and is excluded. A name without a dot is taken whole, so "gitignore" matches
    // ".gitignore" too. Entries of the set must be lower case with a leading dot to match.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString afterDot = dot < 0 ? fileName : fileName.mid(dot + 1);
    return excludedExtensions.contains(QLatin1Char('.') + afterDot.toLower());
}

DetectionSummary DetectionSummary::fromFiles(const DetectionFileList &files)
{
    return summarize(files, [](const DetectionFileRef &file) -> const DetectionFile & { return *file; });
}

DetectionSummary DetectionSummary::fromFiles(const QList<DetectionFile> &files)
{
    return summarize(files, [](const DetectionFile &file) -> const DetectionFile & { return file; });
}

DetectionFileList makeDetectionFiles(const DetectionFileList &listed, const QStringList &paths,
                                     const DetectionConfig &config)
{
    QSet<QString> seen;
    seen.reserve(listed.size() + paths.size());
    // Paths are compared as plain text, so two spellings of one file count as two. The listed
    // pointers must not be null.
    for (const DetectionFileRef &file : listed)
        seen.insert(file->path);
    DetectionFileList made;
    for (const QString &path : paths) {
        if (seen.contains(path))
            continue;
        seen.insert(path);
        const QString name = lastComponent(path);
        if (config.shouldExclude(name))
            continue;
        const QFileInfo info(path);
        const qint64 size = info.exists() ? std::max<qint64>(0, info.size()) : 0;
        made.append(std::make_shared<DetectionFile>(DetectionFile{name, path, size}));
    }
    return made;
}
