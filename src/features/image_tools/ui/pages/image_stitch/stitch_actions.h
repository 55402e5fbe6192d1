#pragma once

#include "core/layout/adaptive_side_panel_layout.h"
#include "features/image_tools/data/services/image_stitch_service.h"
#include "features/image_tools/domain/models/image_output_result.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class ImageDropZone;
class ProviderContainer;

// What the stitch and overlay pages ask of pickers, files and the stitch
// service. The plain functions block: run them through runInBackground.
class StitchActions final
{
public:
    StitchActions() = delete;

    // A page's own add of picture files.
    using AddImages = std::function<QCoro::Task<>(QStringList)>;

    // "jpg", "jpeg", "png", "webp" and "bmp".
    static const QStringList &acceptedExtensions();
    static bool isAcceptedPath(const QString &path);
    // The formats the drop zones name: "JPG", "PNG", "WebP" and "BMP".
    static const QStringList &supportedFormats();

    // Several files; empty when cancelled.
    static QCoro::Task<QStringList> pickImageFiles();
    // Every accepted file below the folder, sorted by full path (code units,
    // so capitals first). A listing error is thrown (FileSystemError).
    static QStringList scanFolderForImages(const QString &folder);
    // Files kept, folders scanned, the rest skipped; first-seen order, each path once.
    static QStringList resolveDroppedPaths(const QStringList &paths);
    // Reads the size and checks that the picture decodes; none when it does not.
    static std::optional<StitchImageItem> loadImageItem(const QString &path);
    // Hands `add` the files the user picks; nothing when cancelled or the page closed.
    static QCoro::Task<> addPickedImages(QPointer<QObject> page, AddImages add);
    // Hands `add` the pictures of a folder the user picks; nothing when the
    // picker is cancelled, the page closed, the scan failed (reported as a
    // load failure) or the folder holds none (warned).
    static QCoro::Task<> addFolderImages(ProviderContainer &container, QPointer<QObject> page, AddImages add);
    // Hands `add` the pictures of a drop, folders scanned; a failed scan is
    // reported and adds nothing.
    static QCoro::Task<> addDroppedImages(ProviderContainer &container, QPointer<QObject> page, QStringList paths,
                                          AddImages add);
    // The three above on an empty page's drop zone: its select image and
    // select folder buttons and its drops.
    static void addFromDropZone(ImageDropZone *zone, ProviderContainer &container, QObject *page, AddImages add);
    // Where the pages' settings panel sits beside or below the pictures.
    static AdaptiveSidePanelOptions sidePanelOptions();

    // What the service is asked to join: the pictures in order, the page's settings.
    static ImageStitchRequest stitchRequest(const QList<StitchImageItem> &images, const StitchSettings &settings,
                                            const QString &suffix);
};
