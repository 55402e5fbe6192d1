/*
 * Strokes an unfilled rounded outline outside a tile, with fallback sizes when the theme has no
 * desktop settings.
 */
#include "core/widgets/focus/tile_focus_ring.h"

#include "core/theme/theme_data.h"

#include <QtGui/QPainter>

void paintTileFocusRing(QPainter *painter, const ThemeData &theme, const QRectF &tile, double radius)
{
    const std::optional<DesktopInteractionTheme> &interaction = theme.desktopInteraction;
    const double width = interaction ? interaction->focusRingWidth : 2;
    const double gap = interaction ? interaction->focusRingGap : 2;
    // A pen is centred on its path, so a gap and width of 2 put the path 3 out and the stroke from
    // 2 to 4.
    const double out = gap + width / 2;
    painter->save();
    painter->setPen(QPen(interaction ? interaction->focusRing : theme.colorScheme.primary, width));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(tile.adjusted(-out, -out, out, out), radius + out, radius + out);
    painter->restore();
}
