#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>

// The still arc a start or save button shows while its work runs; the
// turning one is ProgressRing.
QIcon busyRingIcon(const QColor &color, int side = 18);
