#pragma once

#include <QtCore/QStringList>

class QWidget;

// A drag entering the widget and a drop of the local paths, as the desktop sends them.
void dropPaths(QWidget *target, const QStringList &paths);
