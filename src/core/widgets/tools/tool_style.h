#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QString>
#include <QtGui/QColor>

class ProviderContainer;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// The theme the tool pages of every area draw with: the family, seed and mode
// the theme providers hold, light or dark as the system appears.
ThemeData toolKitTheme(ProviderContainer &container);

// The WCAG relative luminance of a colour's sRGB channels, 0..1.
double relativeLuminance(const QColor &color);

// "#aarrggbb" style-sheet colour.
QString cssColor(const QColor &color);

// Buttons take their look from the application style sheet ("variant").
QPushButton *makeFilledButton(const QString &text, const QString &iconName, const ThemeData &theme,
                              QWidget *parent = nullptr);
QPushButton *makeOutlinedButton(const QString &text, const QString &iconName, const ThemeData &theme,
                                QWidget *parent = nullptr, const QColor &color = {});
QPushButton *makeTextButton(const QString &text, const QString &iconName, const QColor &color,
                            QWidget *parent = nullptr);
// A checkable choice chip: outlined, filled in the primary container colour when checked.
QPushButton *makeChoiceChip(const ThemeData &theme, const QString &text, const QString &icon,
                            QWidget *parent = nullptr);
QToolButton *makeIconButton(const QString &iconName, const QString &tooltip, const QColor &color,
                            QWidget *parent = nullptr);
// A label holding one icon glyph.
QLabel *makeIconLabel(const QString &iconName, const QColor &color, int size, QWidget *parent = nullptr);
// A label with a text style of the theme (size, weight, colour).
QLabel *makeTextLabel(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent = nullptr);
void applyTextStyle(QLabel *label, const TextStyle &style, const QColor &color);
// The sheet applyTextStyle gives a label: its text colour, no fill.
QString textSheet(const QColor &color);
// Whether the two text themes differ at most in their colours.
bool sameTextShapes(const TextTheme &a, const TextTheme &b);

// A horizontal or vertical hairline in the divider colour.
QWidget *makeDividerLine(const ThemeData &theme, Qt::Orientation orientation, QWidget *parent = nullptr);

// A bottom strip in the card colour with a line on top; its layout is a QHBoxLayout.
QWidget *makeBottomStrip(const ThemeData &theme, const QString &objectName, QWidget *parent);

// "-p%" with p the whole percentage saved; a grown result gives "+p%".
QString reductionBadgeText(qint64 original, qint64 result);

// Text after the last "." of the whole path, lower-cased, without the dot
// (the last component when there is no dot).
QString lowerExtensionAfterDot(const QString &path);
// The last "/"-separated component.
QString lastPathSegment(const QString &path);
