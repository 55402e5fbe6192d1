#pragma once

#include "core/state/provider.h"

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class QColor;
class QLabel;
class QWidget;

// What page tests share to render a screen the way a user sees it: the host's
// look, a shipped language, and a place in the build tree for the picture.
namespace Screens {

// Fusion with the default theme family, light or dark, as the host applies it.
void applyLook(bool dark = false);
// Overrides that make lookups read the shipped tables of one language tag
// ("zh_CN", "zh_TW" or "en_US").
std::vector<Override> languageOverrides(const QString &tag);
QStringList languageTags();
// Test data: the columns "language" and "dark", a light row per language
// and a dark row in zh_CN.
void addLanguageAndThemeRows();
// The same rows once per width, with a "width" column.
void addLanguageThemeAndWidthRows(const QList<int> &widths);
// The same rows once per screen, with a "screen" column first.
void addScreenLanguageAndThemeRows(const QStringList &screens);
// Every language in light and in dark.
void addEveryLanguageInBothThemesRows();
QString screenshotPath(const QString &name);
// Grabs the widget into the screenshot folder; false when nothing was written.
bool shoot(QWidget *widget, const QString &name);

// The texts a user reads: visible labels, buttons and placeholders.
QStringList visibleTexts(QWidget *root);
bool hasHan(const QString &text);
// Whether the label has the room its text needs: its line, or at its width
// every word and the height of the wrapped lines.
bool showsWhole(const QLabel *label);

// The contrast ratio of two colours: 1 (none) to 21.
double contrast(const QColor &a, const QColor &b);
// The bands of colour the window shows on a line across the control's left
// edge, half way down, from a little outside it to a little inside. A band
// starts where a pixel stands out from the band before and its neighbour has
// about its colour, so the smoothed pixel of an edge is no band of its own. A
// keyboard ring that stands out from the surface and from the control's own
// fill adds one; a ring of the surface's colour adds none.
int bandsAcrossLeftEdge(QWidget *window, QWidget *control);

// Every object of the window's accessibility tree, shown or not, that
// reports the focused state, as "role: name". The control with the keyboard
// is the one a screen reader should find; a view with the keyboard also
// names its current item or tab.
QStringList focusedObjects(QWidget *window);

// Press and release delivered to the widget itself, wherever it is scrolled.
void tap(QWidget *widget, const QPoint &at = QPoint(-1, -1));

} // namespace Screens
