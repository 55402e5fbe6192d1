#pragma once

#include "core/widgets/cards/progress_ring.h"

#include <QtGui/QIcon>

// The conversion pages' spinner is the shared progress ring.
using ConvertSpinner = ProgressRing;

// The still arc the start buttons show while a conversion runs.
QIcon convertBusyIcon(const QColor &color, int side = 18);
