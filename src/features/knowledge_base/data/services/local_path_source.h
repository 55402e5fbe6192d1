#pragma once

#include "features/knowledge_base/domain/models/kb_import_models.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <atomic>
#include <memory>
#include <vector>

class QDirIterator;

// A lazy producer of path entries that the ingest service pulls in batches.
// One reader at a time (it may pull on a worker); destroying the source
// stops it and releases what it holds.
class LocalPathSource
{
public:
    virtual ~LocalPathSource() = default;
    // Up to maxCount further entries; empty once the source is exhausted.
    virtual std::vector<LocalPathEntry> next(int maxCount) = 0;
};

// The selected files of the dialog, in list order.
class PendingFilePathSource final : public LocalPathSource
{
public:
    explicit PendingFilePathSource(const QList<PendingFile> &files);
    std::vector<LocalPathEntry> next(int maxCount) override;

private:
    QList<PendingFile> m_files;
    qsizetype m_position = 0;
};

// Scans roots for files with an accepted extension: a file root stands for
// itself, a folder root (links followed for the root only) is listed
// recursively without following links, anything else is skipped. Roots that
// repeat or lie inside another root are dropped first, so each file comes
// once. The listing is opened lazily and closed when the source goes.
class FolderScanPathSource final : public LocalPathSource
{
public:
    // produced counts the entries handed out, readable after the source went.
    FolderScanPathSource(QStringList roots, std::shared_ptr<std::atomic<int>> produced);
    ~FolderScanPathSource() override;
    std::vector<LocalPathEntry> next(int maxCount) override;

    // Folder listings open now in the process (tests check the release).
    static int openListings();

private:
    void prepareRoots();
    void closeListing();

    QStringList m_roots;
    std::shared_ptr<std::atomic<int>> m_produced;
    bool m_prepared = false;
    qsizetype m_rootIndex = 0;
    std::unique_ptr<QDirIterator> m_listing;
};

// Drops roots that repeat or lie inside another root, comparing canonical
// paths (links resolved); keeps the order of the rest. Roots that do not
// resolve are kept as given (the scan skips them).
QStringList distinctImportRoots(const QStringList &roots);

// What the import dialog makes of dropped or picked paths.
struct ImportPathScan
{
    // A folder was met (links followed); with stopAtFolder nothing else is read.
    bool hasFolder = false;
    // Accepted files whose canonical path is not in `known`, each file once
    // under its first spelling, in the given order.
    QList<PendingFile> files;
    // The canonical path of each of `files` (links and "." resolved).
    QStringList canonicalPaths;
};

// Stats the paths (type following links, size); missing paths, dangling
// links and unaccepted extensions are skipped. `known` holds canonical
// paths. Blocking: run on a worker.
ImportPathScan scanImportPaths(const QStringList &paths, const QSet<QString> &known, bool stopAtFolder);
