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
// Where a result goes: the chosen folder in "custom" mode (once chosen), else the picture's own folder.
QString outputFolder(const QString &outputMode, const QString &customFolder, const QString &input);
// The notice of a written result: its file name, under `title`.
void reportSaved(ProviderContainer &container, const std::optional<QString> &outputPath, const QString &title);

} // namespace transform_page
