/*
 * Shows an error as a centred icon, message and retry button inside a scroll view. A group widget
 * paints icon and text itself and holds the button in a layout whose top margin is recomputed from
 * the wrapped text height at each resize, which keeps the button just below the painted part. A
 * click leaves the view as retryRequested.
 */
#include "features/space_management/ui/widgets/space_management_error_view.h"

#include "core/debug/keys/space_management.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int kIconSize = 48;
constexpr int kGap = 12;

// Paints the icon and the text above its one child, the retry button, so
// that assistive tools meet one labelled element instead of three.
class ErrorGroup final : public QWidget
{
public:
    ErrorGroup(QString error, QWidget *parent)
        : QWidget(parent)
        , m_error(std::move(error))
    {
        // Reads the member, since the parameter has already been moved from.
        setAccessibleName(m_error);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

    void setButton(QWidget *button) { m_layout->addWidget(button, 0, Qt::AlignHCenter); }

    // The rectangle is 100000 high so that only the width limits the text, and std::max keeps that
    // width at 1 or more. relayout and paintEvent both use this result, so the space reserved
    // matches the text drawn.
    int textHeight(int width) const
    {
        return fontMetrics()
            .boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::AlignHCenter | Qt::TextWordWrap, m_error)
            .height();
    }

    // Reserves the painted area as top margin: a text 40 high gives 48 + 12 + 40 + 12 = 112, where
    // the button starts.
    void relayout() { m_layout->setContentsMargins(0, kIconSize + kGap + textHeight(width()) + kGap, 0, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        relayout();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ThemeData &theme = ThemeContextX::of(this);
        const QPixmap icon = AppIcons::pixmap(QStringLiteral("error_outline"), ThemeContextX::statusVisual(this).error,
                                              kIconSize, devicePixelRatioF());
        painter.drawPixmap((width() - kIconSize) / 2, 0, icon);
        painter.setPen(theme.colorScheme.onSurface);
        painter.drawText(QRect(0, kIconSize + kGap, width(), textHeight(width())), Qt::AlignHCenter | Qt::TextWordWrap,
                         m_error);
    }

private:
    QString m_error;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace

SpaceManagementErrorView::SpaceManagementErrorView(ProviderContainer &container, QString error, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(MCPDebugKeys::spaceManagementError());
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    auto *group = new ErrorGroup(std::move(error), m_content);
    group->setObjectName(MCPDebugKeys::spaceManagementErrorGroup());
    m_group = group;
    m_retry = new QPushButton(i18n::tr(&container, QStringLiteral("common.retry"), QStringLiteral("重试")), group);
    m_retry->setObjectName(MCPDebugKeys::spaceManagementRetry());
    m_retry->setProperty("variant", QStringLiteral("filled"));
    group->setButton(m_retry);
    connect(m_retry, &QPushButton::clicked, this, &SpaceManagementErrorView::retryRequested);
    column->addWidget(group);
    column->addStretch(1);
    setWidget(m_content);
}

SpaceManagementErrorView::~SpaceManagementErrorView() = default;

void SpaceManagementErrorView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // At least as tall as the view less its margins, so the group sits centred.
    const int available = viewport()->height();
    // The column's margins take 24 + 24 = 48, so a viewport no higher than that sets no minimum.
    // Above it the two stretches share the spare height, while a long error can still outgrow the
    // viewport and scroll.
    m_content->setMinimumHeight(available > 48 ? available : 0);
    // The cast holds because m_group is set only in the constructor, to an ErrorGroup.
    static_cast<ErrorGroup *>(m_group)->relayout();
}

void SpaceManagementErrorView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_retry->setFocus(Qt::OtherFocusReason);
    // A live region: the error is announced as it appears.
    QAccessibleEvent alert(m_group, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
