#include "core/theme/monospace_font.h"

#include <QtCore/QStringList>

QFont monospaceFont(int pixelSize)
{
    QFont font;
    // One fixed-pitch face per desktop first, the generic name last.
    font.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Liberation Mono"), QStringLiteral("Courier New"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    return font;
}
