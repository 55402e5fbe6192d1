#include "core/widgets/access/permission_blocked_view.h"

#include "core/async/uncaught_error.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace {

// A small spinning progress ring, 18 by 18 with a stroke of 2.
class ProgressRing final : public QWidget
{
public:
    explicit ProgressRing(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("permission_blocked_progress"));
        setFixedSize(18, 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spin = new QVariantAnimation(this);
        m_spin->setStartValue(0);
        m_spin->setEndValue(360);
        m_spin->setDuration(1000);
        m_spin->setLoopCount(-1);
        QObject::connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_angle = v.toInt();
            update();
        });
    }
    void setRunning(bool running)
    {
        setVisible(running);
        running ? m_spin->start() : m_spin->stop();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::ButtonText), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(1, 1, 16, 16), -m_angle * 16, 270 * 16);
    }

private:
    QVariantAnimation *m_spin = nullptr;
    int m_angle = 0;
};

} // namespace

PermissionBlockedView::PermissionBlockedView(AccessBlock block, Reload onReload, ProviderContainer *container,
                                             QWidget *parent)
    : QWidget(parent), m_block(std::move(block)), m_onReload(std::move(onReload)), m_container(container)
{
    setObjectName(QStringLiteral("permission_blocked_view"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    auto *centre = new QVBoxLayout(page);
    centre->addStretch();
    m_content = new QWidget(page);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_badge = new QLabel(m_content);
    m_badge->setFixedSize(96, 96);
    m_badge->setAlignment(Qt::AlignCenter);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    m_title = new QLabel(title(), m_content);
    m_title->setObjectName(QStringLiteral("permission_blocked_title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = new QLabel(message(), m_content);
    m_message->setObjectName(QStringLiteral("permission_blocked_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    m_reload = new QPushButton(i18n::tr(m_container, QStringLiteral("permission_blocked.reload"),
                                        QStringLiteral("重新加载")),
                               m_content);
    m_reload->setObjectName(QStringLiteral("permission_blocked_retry"));
    m_reload->setProperty("variant", QStringLiteral("outlined"));
    auto *spinner = new ProgressRing(m_reload);
    spinner->move(12, 0);
    spinner->setRunning(false);
    m_spinner = spinner;
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_reload);
    actions->addStretch();
    column->addLayout(actions);
    centre->addWidget(m_content, 0, Qt::AlignHCenter);
    centre->addStretch();
    scroll->setWidget(page);
    connect(m_reload, &QPushButton::clicked, this, [this] { fireAndForget(reload()); });
    applyTheme();
}

PermissionBlockedView::~PermissionBlockedView()
{
    *m_alive = false;
}

QString PermissionBlockedView::title() const
{
    if (m_block.reason == AccessBlockReason::unauthenticated)
        return i18n::tr(m_container, QStringLiteral("permission_blocked.unauthenticated.title"),
                        QStringLiteral("需要登录"));
    return i18n::tr(m_container, QStringLiteral("permission_blocked.node_agent_unavailable.title"),
                    QStringLiteral("后台服务未连接"));
}

QString PermissionBlockedView::message() const
{
    const QString own = m_block.message.trimmed();
    if (!own.isEmpty())
        return own;
    if (m_block.reason == AccessBlockReason::unauthenticated)
        return i18n::tr(m_container, QStringLiteral("permission_blocked.unauthenticated.message"),
                        QStringLiteral("请先登录账号，然后重新加载当前页面。"));
    return i18n::tr(m_container, QStringLiteral("permission_blocked.node_agent_unavailable.message"),
                    QStringLiteral("请确认本地处理服务已启动后重试。"));
}

QCoro::Task<> PermissionBlockedView::reload()
{
    if (m_retrying || !m_onReload)
        co_return;
    setRetrying(true);
    const std::shared_ptr<bool> alive = m_alive;
    try {
        QCoro::Task<> task = m_onReload();
        co_await task;
    } catch (...) {
        if (*alive)
            setRetrying(false);
        throw;
    }
    if (*alive)
        setRetrying(false);
}

void PermissionBlockedView::setRetrying(bool retrying)
{
    m_retrying = retrying;
    m_reload->setEnabled(!retrying);
    static_cast<ProgressRing *>(m_spinner)->setRunning(retrying);
    applyTheme();
}

void PermissionBlockedView::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const qreal dpr = devicePixelRatioF();
    QPixmap badge(m_badge->size() * dpr);
    badge.setDevicePixelRatio(dpr);
    badge.fill(Qt::transparent);
    {
        QPainter p(&badge);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(scheme.secondaryContainer, 0.58));
        p.drawEllipse(QRectF(0, 0, 96, 96));
        p.drawPixmap(20, 20, AppIcons::pixmap(QStringLiteral("workspace_premium"), scheme.onSecondaryContainer, 56, dpr));
    }
    m_badge->setPixmap(badge);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.headlineSmall, scheme.onSurface, 1.0, 700));
    m_message->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, scheme.onSurfaceVariant));
    // The spinner takes the place of the refresh icon while a reload runs.
    m_reload->setIcon(m_retrying ? QIcon() : AppIcons::icon(QStringLiteral("refresh"), scheme.primary, 18));
    m_reload->setIconSize(QSize(18, 18));
}

void PermissionBlockedView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double w = width();
    const int padding = static_cast<int>(AppLayoutConstraints::pagePadding(w));
    const int maxWidth = AppLayoutConstraints::isCompact(w) ? 560 : 760;
    m_content->setFixedWidth(std::max(0, std::min(maxWidth, width() - 2 * padding)));
    if (auto *page = m_content->parentWidget())
        page->layout()->setContentsMargins(padding, padding, padding, padding);
    if (m_spinner)
        m_spinner->move(12, (m_reload->height() - 18) / 2);
}

void PermissionBlockedView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}
