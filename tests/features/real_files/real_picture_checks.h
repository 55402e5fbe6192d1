#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

class RealFileTally;

// Every picture through compress, resize, conversion to each output format
// and rotation, the services the image and conversion pages call, each
// output decoded by Qt and held to the source.
namespace RealPictures {

// PNG, JPEG, GIF, TIFF, BMP and WebP files under the roots (by extension, in
// any case), sorted.
QStringList find(const QStringList &roots);
// Blocking; writes into a folder of its own under workRoot.
void check(const QString &path, const QString &workRoot, RealFileTally &tally);

} // namespace RealPictures
