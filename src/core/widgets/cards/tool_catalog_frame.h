#pragma once

#include <QtCore/QString>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class ToolCatalogSearchScope;

// The frame of a tool catalogue home: a title bar over a vertical scroll
// area whose content is a search scope with an empty query (every card
// shows). The bar and content are "<name>_app_bar" and "<name>_content".
struct ToolCatalogFrame
{
    QWidget *bar = nullptr;
    QHBoxLayout *barRow = nullptr;
    QScrollArea *scroll = nullptr;
    ToolCatalogSearchScope *content = nullptr;
    // The content's column, 24 pixels inside its edges.
    QVBoxLayout *column = nullptr;
};

// Lays the frame out as the page's whole layout. The caller fills the bar's
// row and the column, then hands the content to the scroll area.
ToolCatalogFrame buildToolCatalogFrame(QWidget *page, const QString &name);
