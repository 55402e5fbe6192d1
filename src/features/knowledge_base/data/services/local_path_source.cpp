/*
 * Turns files and folders picked for import into path entries, filtered by extension and handed
 * out in batches. A source keeps its position between next() calls, so a large folder is walked
 * only as far as the reader pulls. The folder source reduces its roots on the first pull, then
 * alternates between taking a root and draining that root's listing. A separate scan checks
 * dropped or picked paths one by one and does not descend into folders.
 */
#include "features/knowledge_base/data/services/local_path_source.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>

namespace {

// Shared by all folder sources in the process; atomic because sources may be pulled on different
// workers.
std::atomic<int> g_openListings{0};

LocalPathEntry entryFor(const QString &path, const QString &extension)
{
    return LocalPathEntry{path, QFileInfo(path).fileName(), getMimeType(extension)};
}

} // namespace

PendingFilePathSource::PendingFilePathSource(const QList<PendingFile> &files)
    : m_files(files)
{
}

// Resumes at m_position: five files read with maxCount 2 come as 2, 2, 1 and then an empty batch.
std::vector<LocalPathEntry> PendingFilePathSource::next(int maxCount)
{
    std::vector<LocalPathEntry> batch;
    while (m_position < m_files.size() && int(batch.size()) < maxCount) {
        const PendingFile &file = m_files.at(m_position++);
        batch.push_back(LocalPathEntry{file.path, file.name, getMimeType(file.extension)});
    }
    return batch;
}

// With roots /a, /a/b and /ab, the second is dropped because it starts with "/a/", while /ab
// stays: the appended slash keeps a mere name prefix from matching.
QStringList distinctImportRoots(const QStringList &roots)
{
    struct Root
    {
        QString path;
        QString canonical;
        bool folder = false;
    };
    // Paths are resolved once per root here, so the pairwise comparison below needs no file system
    // access.
    std::vector<Root> resolved;
    resolved.reserve(roots.size());
    for (const QString &root : roots) {
        const QFileInfo info(root);
        resolved.push_back(Root{root, info.canonicalFilePath(), info.isDir()});
    }
    QStringList kept;
    for (std::size_t i = 0; i < resolved.size(); ++i) {
        const Root &root = resolved[i];
        bool covered = false;
        for (std::size_t j = 0; j < resolved.size() && !covered && !root.canonical.isEmpty(); ++j) {
            const Root &other = resolved[j];
            if (i == j || other.canonical.isEmpty())
                continue;
            // Of equal roots the earliest stays; without j < i each would cover the other and both
            // would vanish.
            if (other.canonical == root.canonical)
                covered = j < i;
            else if (other.folder && root.canonical.startsWith(other.canonical + QLatin1Char('/')))
                covered = true;
        }
        if (!covered)
            kept << root.path;
    }
    return kept;
}

FolderScanPathSource::FolderScanPathSource(QStringList roots, std::shared_ptr<std::atomic<int>> produced)
    : m_roots(std::move(roots))
    , m_produced(std::move(produced))
{
}

FolderScanPathSource::~FolderScanPathSource()
{
    closeListing();
}

int FolderScanPathSource::openListings()
{
    return g_openListings.load();
}

// Must run before m_rootIndex moves, since it replaces the list that index points into.
void FolderScanPathSource::prepareRoots()
{
    m_roots = distinctImportRoots(m_roots);
    m_prepared = true;
}

// Does nothing when no listing is open, so next() and the destructor can both call it and the
// counter drops once per listing.
void FolderScanPathSource::closeListing()
{
    if (m_listing) {
        m_listing.reset();
        --g_openListings;
    }
}

std::vector<LocalPathEntry> FolderScanPathSource::next(int maxCount)
{
    if (!m_prepared)
        prepareRoots();
    std::vector<LocalPathEntry> batch;
    // Rejected files don't count towards maxCount, so one call may walk many files before it
    // returns. A batch that fills up leaves the listing open for the next call to continue.
    while (int(batch.size()) < maxCount) {
        if (m_listing) {
            if (!m_listing->hasNext()) {
                closeListing();
                continue;
            }
            const QString path = m_listing->next();
            const QString extension = importExtensionOf(path);
            if (!isAcceptedImportExtension(extension))
                continue;
            batch.push_back(entryFor(path, extension));
            ++*m_produced;
            continue;
        }
        if (m_rootIndex >= m_roots.size())
            break;
        const QString root = m_roots.at(m_rootIndex++);
        const QFileInfo info(root); // follows links
        if (info.isFile()) {
            const QString extension = importExtensionOf(root);
            if (isAcceptedImportExtension(extension)) {
                batch.push_back(entryFor(root, extension));
                ++*m_produced;
            }
        } else if (info.isDir()) {
            // Links below the root are neither listed nor followed.
            m_listing = std::make_unique<QDirIterator>(
                root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
            ++g_openListings;
        }
    }
    return batch;
}

ImportPathScan scanImportPaths(const QStringList &paths, const QSet<QString> &known, bool stopAtFolder)
{
    ImportPathScan scan;
    QSet<QString> seen = known;
    for (const QString &path : paths) {
        const QFileInfo info(path); // follows links
        if (info.isDir()) {
            scan.hasFolder = true;
            if (stopAtFolder) {
                scan.files.clear();
                return scan;
            }
            continue;
        }
        if (!info.isFile())
            continue;
        // One file under several spellings, or a link beside its target, is one file.
        const QString canonical = info.canonicalFilePath();
        // An empty canonical path means the file no longer resolves, for instance because it
        // vanished after the check above.
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        const QString extension = importExtensionOf(path);
        if (!isAcceptedImportExtension(extension))
            continue;
        // Recorded only after the extension check: a link x.bak to report.pdf is skipped without
        // blocking report.pdf later in the list.
        seen.insert(canonical);
        scan.files << PendingFile{path, info.fileName(), info.size(), extension, true};
        scan.canonicalPaths << canonical;
    }
    return scan;
}
