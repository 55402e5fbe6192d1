#pragma once

#include <QtCore/QString>

class QToolButton;
class QWidget;

// A flat icon button in the theme's muted icon colour; its tooltip is also
// its accessible name and key its automation key.
QToolButton *iconToolButton(QWidget *parent, const QString &key, const QString &icon, const QString &tip,
                            int iconSize = 20);
