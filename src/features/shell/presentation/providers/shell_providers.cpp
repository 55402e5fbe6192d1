#include "features/shell/presentation/providers/shell_providers.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

bool systemPrefersDarkAppearance()
{
    static const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return dark;
}
