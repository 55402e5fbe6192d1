#pragma once

#include <QtCore/QString>

class ProviderContainer;
class QColor;
class QFrame;
class QLabel;
class QScrollArea;
class QWidget;

// What the translation views share.

// A one-pixel rule in the theme's divider colour.
QFrame *translationRule(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);
// A frameless vertical scroll area that resizes its content to its width.
QScrollArea *translationScrollArea(QWidget *parent);
// A small rounded label in the secondary-container colour.
QLabel *translationChip(const QString &text, QWidget *parent, int fontPixels = 11);
// Puts the text on the clipboard and shows the notice.
void copyTranslationText(ProviderContainer &container, const QString &text, const QString &notice);
