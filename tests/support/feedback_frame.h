#pragma once

#include "core/debug/keys/core.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/widgets/snack_bar/app_snack_bar.h"

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

// A page in a window under the feedback listener, as the shell shows it, so
// a screen test sees (and can picture) the notice bar a page publishes. The
// window owns the page. Link core_feedback_widgets.
struct FeedbackFrame
{
    FeedbackFrame(ProviderContainer &container, QWidget *page, QSize size)
    {
        window.resize(size);
        listener = new AppFeedbackListener(container, page, &window);
        listener->setGeometry(QRect(QPoint(), size));
        window.show();
    }

    AppSnackBar *bar() const { return listener->currentSnackBar(); }
    // Where a widget of the page (or the bar) lies in the window.
    QRect areaOf(const QWidget *widget) const { return QRect(widget->mapTo(&window, QPoint()), widget->size()); }
    // The shown bar covers no part of the widget.
    bool barClearOf(const QWidget *widget) const { return barShown() && !areaOf(bar()).intersects(areaOf(widget)); }
    bool barShown() const { return bar() && bar()->isVisible(); }
    // The bar holds the page's own sentence only: no guidance lines, no diagnostic id.
    bool barHasNoServiceGuidance() const
    {
        return bar() && bar()->findChildren<QLabel *>(MCPDebugKeys::snackBarGuidance()).isEmpty()
               && !bar()->findChild<QLabel *>(MCPDebugKeys::snackBarDiagnosticId());
    }

    QWidget window;
    AppFeedbackListener *listener = nullptr;
};
