#pragma once

#include "features/image_tools/domain/models/image_output_result.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <optional>

// What the stitch page asks of pickers, files and the stitch service. All
// but the picker block: run them through runInBackground.
class StitchActions final
{
public:
    StitchActions() = delete;

    // "jpg", "jpeg", "png", "webp" and "bmp".
    static const QStringList &acceptedExtensions();
    static bool isAcceptedPath(const QString &path);

    // Several files; empty when cancelled.
    static QCoro::Task<QStringList> pickImageFiles();
    // Every accepted file below the folder, sorted by full path (code units,
    // so capitals first). A listing error is thrown (FileSystemError).
    static QStringList scanFolderForImages(const QString &folder);
    // Files kept, folders scanned, the rest skipped; first-seen order, each path once.
    static QStringList resolveDroppedPaths(const QStringList &paths);
    // Reads the size and checks that the picture decodes; none when it does not.
    static std::optional<StitchImageItem> loadImageItem(const QString &path);
    static ImageStitchResult doStitch(const QList<StitchImageItem> &images, const StitchSettings &settings,
                                      const QString &suffix);
};
