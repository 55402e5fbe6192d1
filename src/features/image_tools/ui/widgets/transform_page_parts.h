#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <optional>

class ProviderContainer;

// What the one-picture transform pages (crop, rotate) share.
namespace transform_page {

// The picture a transform page works on.
struct Picture
{
    QString path; // empty: the page shows its drop zone
    QString fileName;
    int width = 0;
    int height = 0;
    QImage preview;
    quint64 ticket = 0; // a later load or a cancel makes an answer stale
};

enum class PictureLoad { stale, failed, loaded };

// Loads `path` into the page's `picture`: the name shows at once (`refresh`),
// the preview is read on a worker. Stale when the page closed or a later load
// or a cancel came meanwhile (nothing touched); a picture that does not
// decode empties `picture` again (back to the drop zone) with a notice.
QCoro::Task<PictureLoad> loadPicture(ProviderContainer &container, QPointer<QObject> page, Picture &picture,
                                     QString path, std::function<void()> refresh);
// The platform's picker for one "jpg", "jpeg", "png" or "webp" file; none on a cancel.
QCoro::Task<std::optional<QString>> pickPicture();
// The page's pick of a picture: `load` opens the one picked while `page`
// lives; a cancel loads nothing.
QCoro::Task<> pickAndLoad(QPointer<QObject> page, std::function<QCoro::Task<>(QString)> load);
// What a run reads and where its result goes.
struct RunTarget
{
    QString input;
    QString folder;
};

// The start of a run on `picture`; none without a picture or while a run
// goes. In "custom" mode without a folder `choose` asks for one first (the
// page keeps it in `customFolder`), and none comes when no folder was chosen,
// the page closed or a run started meanwhile. Else marks the page
// `processing` and shows it (`refresh`). The references are the page's own
// members.
QCoro::Task<std::optional<RunTarget>> startRun(QPointer<QObject> page, const Picture &picture,
                                               const QString &outputMode, const QString &customFolder, bool &processing,
                                               std::function<QCoro::Task<>()> choose, std::function<void()> refresh);
// Where a result goes: the chosen folder in "custom" mode (once chosen), else the picture's own folder.
QString outputFolder(const QString &outputMode, const QString &customFolder, const QString &input);
// The notice of a written result: its file name, under `title`.
void reportSaved(ProviderContainer &container, const std::optional<QString> &outputPath, const QString &title);

} // namespace transform_page
