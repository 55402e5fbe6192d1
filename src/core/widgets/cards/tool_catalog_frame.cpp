/*
 * Builds a catalogue page's skeleton, a bar at its natural height over a scroll area taking the
 * rest, and returns pointers to the parts for the caller to fill.
 */
#include "core/widgets/cards/tool_catalog_frame.h"

#include "core/widgets/cards/tool_card.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

ToolCatalogFrame buildToolCatalogFrame(QWidget *page, const QString &name)
{
    ToolCatalogFrame frame;
    // Becomes the page's layout, so the page must not have one yet.
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    frame.bar = new QWidget(page);
    frame.bar->setObjectName(name + QStringLiteral("_app_bar"));
    frame.barRow = new QHBoxLayout(frame.bar);
    frame.barRow->setContentsMargins(24, 14, 24, 14);
    outer->addWidget(frame.bar);
    frame.scroll = new QScrollArea(page);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the viewport's width, so there is no need to scroll sideways.
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(frame.scroll, 1);
    // Has no parent until the caller gives it to the scroll area, which then owns it.
    frame.content = new ToolCatalogSearchScope(QString());
    frame.content->setObjectName(name + QStringLiteral("_content"));
    frame.column = new QVBoxLayout(frame.content);
    frame.column->setContentsMargins(24, 24, 24, 24);
    return frame;
}
