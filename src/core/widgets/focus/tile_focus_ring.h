#pragma once

class QPainter;
class QRectF;
class ThemeData;

// The ring of the keyboard's tile in a grid of tiles drawn by a delegate: in
// the gap around the tile, apart from a chosen tile's border, in the theme's
// focus colour (its primary colour where it has no desktop settings).
void paintTileFocusRing(QPainter *painter, const ThemeData &theme, const QRectF &tile, double radius);
