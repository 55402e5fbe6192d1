/*
 * Supplies the shared parts of the LAN pages: small widget factories, a page base class and the
 * app bar. The base class turns theme changes and compact-width crossings into one queued call of
 * the subclass's render, however many arrive before it runs. The app bar restyles itself on a
 * theme change by drawing its icons again from remembered names, because a finished icon keeps its
 * old colour.
 */
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include "core/feedback/async_value_shimmer_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

// Keys are read as Latin-1, but fallbacks as UTF-8, since callers pass Chinese literals that
// Latin-1 would garble.
QString lanTr(ProviderContainer *container, const char *key, const char *fallback, const TrArgs &args)
{
    return i18n::tr(container, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// An empty key leaves the object name unset. The 22 px icon in a 40 px button leaves 9 px around
// it.
QToolButton *lanAppBarButton(const QString &key, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    if (!key.isEmpty())
        button->setObjectName(key);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    return button;
}

// Returned without a parent, so the caller must place it in a layout or delete it.
QScrollArea *lanVerticalScroll(const QString &key)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport width, which lets wrapped texts reflow; with the horizontal
    // bar off, anything that cannot shrink is cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QWidget *lanPlaceholders(const QString &key, const std::function<QWidget *()> &make, int count, int margin)
{
    auto *holder = new QWidget;
    holder->setObjectName(key);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margin, margin, margin, 0);
    layout->addWidget(AsyncValueShimmerX::placeholders(make, count, true));
    return holder;
}

LanPushedPage::LanPushedPage(QWidget *parent)
    : QWidget(parent)
{
}

LanPushedPage::~LanPushedPage() = default;

void LanPushedPage::scheduleRender()
{
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before render, so that a request made during it queues another pass instead
            // of being lost. With this as the context object, Qt drops the call if the page is
            // destroyed first.
            m_renderQueued = false;
            render();
        },
        Qt::QueuedConnection);
}

void LanPushedPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        scheduleRender();
}

void LanPushedPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // m_compact starts false, so a first layout at a wide width queues nothing. The new class is
    // stored before queuing, so render already sees it through isCompactWidth.
    const bool compact = AppLayoutConstraints::isCompact(width());
    if (compact != m_compact) {
        m_compact = compact;
        scheduleRender();
    }
}

void LanPushedPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Reads the theme at paint time, so the background does not wait for the queued render.
    painter.fillRect(rect(), ThemeContextX::of(this).colorScheme.surface);
}

LanPageAppBar::LanPageAppBar(const QString &key, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(key);
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    m_leading = lanAppBarButton(key + QStringLiteral("_leading"), this);
    // Both the flag and the navigator are read at the click, so a later setLeading or a move to
    // another parent takes effect. Without a navigator the click does nothing.
    connect(m_leading, &QToolButton::clicked, this, [this] {
        if (m_leadingHandled) {
            Q_EMIT leadingPressed();
            return;
        }
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    row->addWidget(m_leading);
    m_title = new ElidedLabel(this);
    m_title->setObjectName(key + QStringLiteral("_title"));
    row->addWidget(m_title, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(2);
    row->addLayout(m_actions);
    // Comes last because it uses both the title and the leading button.
    applyTheme();
}

LanPageAppBar::~LanPageAppBar() = default;

void LanPageAppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString LanPageAppBar::title() const
{
    return m_title->text();
}

void LanPageAppBar::setLeading(const QString &icon, const QString &tooltip, bool handledByPage)
{
    // Remembered so that applyTheme can draw the icon again in the new colour.
    m_leadingIcon = icon;
    m_leadingHandled = handledByPage;
    m_leading->setToolTip(tooltip);
    m_leading->setIcon(AppIcons::icon(icon, ThemeContextX::of(this).colorScheme.onSurface, 22));
}

QToolButton *LanPageAppBar::addAction(const QString &key, const QString &icon, const QString &tooltip)
{
    auto *button = lanAppBarButton(key, this);
    // The icon name travels with the button as a property, which spares the bar a list of its
    // actions.
    button->setProperty("lan_icon", icon);
    button->setIcon(AppIcons::icon(icon, ThemeContextX::of(this).colorScheme.onSurface, 22));
    button->setToolTip(tooltip);
    m_actions->addWidget(button);
    return button;
}

void LanPageAppBar::setActionIcon(QToolButton *button, const QString &icon)
{
    // The property must change along with the icon, or the next theme change would bring the old
    // one back.
    button->setProperty("lan_icon", icon);
    button->setIcon(AppIcons::icon(icon, ThemeContextX::of(this).colorScheme.onSurface, 22));
}

void LanPageAppBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void LanPageAppBar::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, theme.colorScheme.onSurface));
    m_leading->setIcon(AppIcons::icon(m_leadingIcon, theme.colorScheme.onSurface, 22));
    // The leading button has no "lan_icon" property, so the loop passes over it; its icon comes
    // from m_leadingIcon above.
    for (QToolButton *button : findChildren<QToolButton *>()) {
        const QString icon = button->property("lan_icon").toString();
        if (!icon.isEmpty())
            button->setIcon(AppIcons::icon(icon, theme.colorScheme.onSurface, 22));
    }
}
