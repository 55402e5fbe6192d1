#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

class ProviderContainer;

// What the one-picture transform pages (crop, rotate) share.
namespace transform_page {

// The platform's picker for one "jpg", "jpeg", "png" or "webp" file; none on a cancel.
QCoro::Task<std::optional<QString>> pickPicture();
// Where a result goes: the chosen folder in "custom" mode (once chosen), else the picture's own folder.
QString outputFolder(const QString &outputMode, const QString &customFolder, const QString &input);
// The notice of a written result: its file name, under `title`.
void reportSaved(ProviderContainer &container, const std::optional<QString> &outputPath, const QString &title);

} // namespace transform_page
