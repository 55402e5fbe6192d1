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
class QWidget;

// What the stitch and overlay pages ask of pickers, files and the stitch
// service. The plain functions block: run them through runInBackground.
class StitchActions final
{
public:
    StitchActions() = delete;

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
    // Where the pages' settings panel sits beside or below the pictures.
    static AdaptiveSidePanelOptions sidePanelOptions();
    // The pictures with the settings panel beside or below them, in a
    // scroller that a window too short for both scrolls.
    static QWidget *sidePanelBody(QWidget *workingArea, QWidget *panel, QWidget *parent);

    // What the service is asked to join: the pictures in order, the page's settings.
    static ImageStitchRequest stitchRequest(const QList<StitchImageItem> &images, const StitchSettings &settings,
                                            const QString &suffix);
};

// The adds a stitch or overlay page offers, each handing the files it found
// to the page's own addImageFiles; none goes on once the page closed.
class StitchImageAdds
{
public:
    Q_DISABLE_COPY_MOVE(StitchImageAdds)
    virtual ~StitchImageAdds();

    // The files the user picks; nothing when cancelled.
    QCoro::Task<> addImages();
    // The pictures of a folder the user picks; nothing when the picker is
    // cancelled, the scan failed (reported as a load failure) or the folder
    // holds none (warned).
    QCoro::Task<> addImagesFromFolder();
    // The pictures of a drop, folders scanned; a failed scan is reported and
    // adds nothing.
    QCoro::Task<> handleDroppedFiles(QStringList paths);
    virtual QCoro::Task<> addImageFiles(QStringList paths) = 0;

protected:
    // `page` is the page itself.
    StitchImageAdds(ProviderContainer &container, QObject *page);
    // The three adds on an empty page's drop zone: its select image and
    // select folder buttons and its drops.
    void addFromDropZone(ImageDropZone *zone);

private:
    ProviderContainer &m_addContainer;
    QObject *m_addPage;
};
