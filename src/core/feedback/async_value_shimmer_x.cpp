/*
 * Builds the loading view as one placeholder or a column of them, wrapped as a whole in a single
 * ShimmerLoading.
 */
#include "core/feedback/async_value_shimmer_x.h"

#include "core/debug/keys/core.h"
#include "core/widgets/cards/shimmer.h"

#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

QWidget *AsyncValueShimmerX::placeholders(const PlaceholderBuilder &placeholder, int count, bool boundedHeight)
{
    if (count <= 1)
        return new ShimmerLoading(placeholder());
    auto *column = new QWidget;
    column->setObjectName(MCPDebugKeys::shimmerPlaceholders());
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        layout->addWidget(placeholder());
        // The gap follows the last placeholder too: 3 of them bring 3 gaps, 36 in all.
        layout->addSpacing(12);
    }
    // Placeholders keep their own height; the rest stays empty.
    layout->addStretch();
    if (!boundedHeight)
        return new ShimmerLoading(column);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the column fill the viewport's width; otherwise it would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(column);
    return new ShimmerLoading(scroll);
}
