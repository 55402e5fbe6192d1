/*
 * Builds the page shown in place of blocked content: a badge, a title, a message and a reload
 * button in one centred column. A click starts a coroutine that runs the caller's callback, with
 * the button disabled and a ring shown until it ends; a failure passes on to whoever started the
 * coroutine. Colours, fonts and icons are set in one method, which runs again when the busy state
 * or the theme changes.
 */
#include "core/widgets/access/permission_blocked_view.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/core.h"
#include "core/i18n/language_providers.h"
#include "core/layout/centred_page_scroll.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/icons/icon_badge.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

PermissionBlockedView::PermissionBlockedView(AccessBlock block, Reload onReload, ProviderContainer *container,
                                             QWidget *parent)
    : QWidget(parent)
    , m_block(std::move(block))
    , m_onReload(std::move(onReload))
    , m_container(container)
{
    setObjectName(MCPDebugKeys::permissionBlockedView());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new CentredPageScroll(this);
    outer->addWidget(scroll);
    m_content = scroll->content();
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_badge = new QLabel(m_content);
    m_badge->setFixedSize(96, 96);
    m_badge->setAlignment(Qt::AlignCenter);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    m_title = new QLabel(title(), m_content);
    m_title->setObjectName(MCPDebugKeys::permissionBlockedTitle());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = new QLabel(message(), m_content);
    m_message->setObjectName(MCPDebugKeys::permissionBlockedMessage());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    m_reload = new QPushButton(
        i18n::tr(m_container, QStringLiteral("permission_blocked.reload"), QStringLiteral("重新加载")), m_content);
    m_reload->setObjectName(MCPDebugKeys::permissionBlockedRetry());
    m_reload->setProperty("variant", QStringLiteral("outlined"));
    // The empty colour stands until applyTheme gives the ring the button's text colour.
    m_spinner = new ProgressRing(QColor(), 18, 2, m_reload);
    m_spinner->setObjectName(MCPDebugKeys::permissionBlockedProgress());
    // Only the x position is final here; resizeEvent sets y from the button's height.
    m_spinner->move(12, 0);
    m_spinner->setVisible(false);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_reload);
    actions->addStretch();
    column->addLayout(actions);
    // With the view as context object, the connection ends when the view is destroyed.
    connect(m_reload, &QPushButton::clicked, this, [this] { fireAndForget(reload()); });
    // Must come last: it uses the badge, labels, button and ring made above.
    applyTheme();
}

// A reload still waiting holds its own share of this flag and learns from it that the view is
// gone.
PermissionBlockedView::~PermissionBlockedView()
{
    *m_alive = false;
}

QString PermissionBlockedView::title() const
{
    if (m_block.reason == AccessBlockReason::unauthenticated)
        return i18n::tr(m_container, QStringLiteral("permission_blocked.unauthenticated.title"),
                        QStringLiteral("需要登录"));
    // Reached for every reason but unauthenticated, so a value added to the enum shows this title
    // until it gets its own branch.
    return i18n::tr(m_container, QStringLiteral("permission_blocked.node_agent_unavailable.title"),
                    QStringLiteral("后台服务未连接"));
}

QString PermissionBlockedView::message() const
{
    // A message of spaces only counts as none and gives way to the fixed text for the reason.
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
    // Without a callback there is nothing to run; while one reload runs, a second call returns at
    // once.
    if (m_retrying || !m_onReload)
        co_return;
    setRetrying(true);
    // Copied into the coroutine frame before the wait: the view may be destroyed meanwhile and
    // m_alive with it, so afterwards this copy must be read before any member is touched.
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // Called inside the try, so a callback that throws before it returns a task also ends the
        // busy state.
        QCoro::Task<> task = m_onReload();
        co_await task;
    } catch (...) {
        // Reset before the rethrow, or a failed reload would leave the button disabled for good.
        if (*alive)
            setRetrying(false);
        throw;
    }
    if (*alive)
        setRetrying(false);
}

void PermissionBlockedView::setRetrying(bool retrying)
{
    // Set before applyTheme runs below, which reads the flag to choose between the refresh icon
    // and none.
    m_retrying = retrying;
    m_reload->setEnabled(!retrying);
    // The ring turns only while it is shown.
    m_spinner->setVisible(retrying);
    applyTheme();
}

void PermissionBlockedView::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // Drawn for the screen's pixel ratio, at the 96 units of the label's fixed size.
    m_badge->setPixmap(iconBadge(QStringLiteral("workspace_premium"), scheme.onSecondaryContainer, 56,
                                 withOpacity(scheme.secondaryContainer, 0.58), 96, devicePixelRatioF()));
    m_spinner->setColor(m_reload->palette().color(QPalette::ButtonText));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.headlineSmall, scheme.onSurface, 1.0, 700));
    m_message->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, scheme.onSurfaceVariant));
    // The spinner takes the place of the refresh icon while a reload runs.
    m_reload->setIcon(m_retrying ? QIcon() : AppIcons::icon(QStringLiteral("refresh"), scheme.primary, 18));
    m_reload->setIconSize(QSize(18, 18));
}

void PermissionBlockedView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Centres the ring of 18 in the button: at a height of 40 it sits at y = (40 - 18) / 2 = 11.
    // The x of 12 matches the constructor.
    if (m_spinner)
        m_spinner->move(12, (m_reload->height() - 18) / 2);
}

void PermissionBlockedView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Other change events leave the badge and the style sheets as they are.
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}
