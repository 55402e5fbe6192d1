#pragma once

#include "core/async/cancel_token.h"
#include "features/document_tools/domain/models/hash_result.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <functional>
#include <optional>

// The file one digest run reads.
struct FileHashRequest
{
    QString path;
};

// MD5, SHA-1, SHA-256, SHA-512 and CRC-32 of one file in a single read. The
// read chunks go to one worker thread per digest, so the whole takes about as
// long as the slowest digest. Pages reach it through fileHashServiceProvider.
class FileHashService final
{
public:
    // bytesDone, fileSize; called on the calling thread after every chunk.
    using Progress = std::function<void(qint64 bytesDone, qint64 fileSize)>;

    static const FileHashService &instance();

    // Hashes on a worker. The page cancels the token when it closes: the run
    // then stops and gives nothing. Throws what calculateHashes throws.
    QCoro::Task<std::optional<HashResult>> hash(FileHashRequest request, CancelToken cancel) const;

    // Blocking. Throws FileSystemError when the file cannot be opened or read.
    // Returns nothing when cancel was set during the calculation.
    static std::optional<HashResult> calculateHashes(const QString &path, const CancelToken &cancel = {},
                                                     const Progress &progress = {});

private:
    FileHashService() = default;
};
