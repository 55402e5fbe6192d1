#pragma once

#include "features/document_tools/domain/models/hash_result.h"

#include <QtCore/QtGlobal>

#include <atomic>
#include <functional>
#include <optional>

class QString;

// MD5, SHA-1, SHA-256, SHA-512 and CRC-32 of one file in a single read. The
// read chunks go to one worker thread per digest, so the whole takes about as
// long as the slowest digest. Blocking: pages run it through runInBackground.
// Pages reach it through fileHashServiceProvider. Takes a path and a cancel
// flag, which the page sets when it closes: the run then stops and gives
// nothing.
class FileHashService final
{
public:
    // bytesDone, fileSize; called on the calling thread after every chunk.
    using Progress = std::function<void(qint64 bytesDone, qint64 fileSize)>;

    static const FileHashService &instance();

    // Throws FileSystemError when the file cannot be opened or read. Returns
    // nothing when cancel was set during the calculation.
    std::optional<HashResult> calculateHashes(const QString &path, const std::atomic_bool *cancel = nullptr,
                                              const Progress &progress = {}) const;

private:
    FileHashService() = default;
};
