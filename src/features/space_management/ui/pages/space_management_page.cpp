/*
 * Renders the account's quota, spaces and machines from spaceOverviewProvider and sends the user's
 * changes back to its notifier. Provider, theme and layout changes go through scheduleRender() to
 * render(), which discards the old body and builds a ring, an error view or the overview. Buttons
 * on the cards open a prompt or a confirmation, whose callback passes the change to run(). The
 * notifier then reloads, and its new state leads back to render(). Creating an invite skips this
 * cycle: its reply goes to the clipboard and the overview is not reloaded.
 */
#include "features/space_management/ui/pages/space_management_page.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/space_management.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/space_management/presentation/providers/space_management_providers.h"
#include "features/space_management/ui/widgets/space_management_error_view.h"
#include "features/space_management/ui/widgets/space_members_dialog.h"
#include "features/space_management/ui/widgets/space_text_prompt.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// Limits both the content column and the width that section titles are measured against.
constexpr int kMaxContentWidth = 1040;

QString pageString(const std::string &value)
{
    return QString::fromStdString(value);
}

// Owners and admins may manage a space. The action list and the flag given to the members dialog
// both come from this test, so the two agree.
bool manageable(const spacepb::SpaceSummary &space)
{
    return space.current_user_role() == spacepb::SPACE_ROLE_OWNER
           || space.current_user_role() == spacepb::SPACE_ROLE_ADMIN;
}

// The public space is recognised by its fixed id. Its avatar and its shorter action list depend on
// this.
bool isPublic(const spacepb::SpaceSummary &space)
{
    return space.space_id() == "public";
}

// Plain text is forced because QLabel otherwise guesses the format. A space or device name that
// looks like markup is then shown exactly as it was typed.
QLabel *styledLabel(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(ThemeContextX::textCss(style, color));
    return label;
}

// The selector names this one frame. A bare QFrame rule would also reach the labels inside the
// card, since QLabel derives from QFrame, and give each of them a border. The key therefore has to
// be both the object name and the selector.
QFrame *outlinedCard(const QString &key, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(key);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; }")
                            .arg(key, ThemeContextX::cssColor(ThemeContextX::of(parent).colorScheme.outlineVariant)));
    return card;
}

} // namespace

// The result stays between 0 and 1, so it can be used as a bar position directly. 3 of 4 gives
// 0.75, 5 of 4 gives 1, and a limit of zero or less gives 0 instead of a division by zero.
double spaceQuotaFraction(int used, int limit)
{
    if (limit <= 0)
        return 0;
    return std::clamp(double(used) / double(limit), 0.0, 1.0);
}

// The order of the values is the order of the menu. The owner of a private space gets invite,
// rename and delete; an admin there gets invite, rename and leave; a plain member only leave. In
// the public space owners and admins get invite alone and others get an empty list. An owner can
// delete but not leave.
QStringList spaceActionValues(const spacepb::SpaceSummary &space)
{
    const bool canManage = manageable(space);
    const bool owner = space.current_user_role() == spacepb::SPACE_ROLE_OWNER;
    const bool pub = isPublic(space);
    QStringList values;
    if (canManage)
        values << QStringLiteral("invite");
    if (canManage && !pub)
        values << QStringLiteral("rename");
    if (!owner && !pub)
        values << QStringLiteral("leave");
    if (owner && !pub)
        values << QStringLiteral("delete");
    return values;
}

// Rename, create and join share this prompt, so they also share its object name and its confirm
// label. The callback receives an optional text, and the callers in this file treat an empty
// optional as a cancelled prompt.
ResponsiveDialog *promptSpaceText(ProviderContainer *container, QWidget *parent, const QString &label,
                                  const QString &title, const QString &initialValue,
                                  std::function<void(std::optional<QString>)> done)
{
    SpaceTextPrompt prompt;
    prompt.key = QStringLiteral("space_management_prompt");
    prompt.title = title;
    prompt.label = label;
    prompt.initialValue = initialValue;
    prompt.confirmLabel = i18n::tr(container, QStringLiteral("common.confirm"), QStringLiteral("确定"));
    return showSpaceTextPrompt(container, parent, prompt, std::move(done));
}

// The bar is built once and stays, while everything below it is replaced by render(). The first
// render() is called directly, so the page has a body before it is shown.
SpaceManagementPage::SpaceManagementPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::spaceManagementPage());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(MCPDebugKeys::spaceManagementAppBar());
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 12, 8);
    m_title = new QLabel(text("space_management.title"), bar);
    m_title->setObjectName(MCPDebugKeys::spaceManagementTitle());
    row->addWidget(m_title, 1);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(MCPDebugKeys::spaceManagementRefresh());
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(text("common.refresh", QStringLiteral("刷新")));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    row->addWidget(m_refresh);
    m_layout->addWidget(bar);
    // The click handler captures this pointer, so it depends on the container and not on any
    // widget that render() replaces.
    ProviderContainer *c = &container;
    connect(m_refresh, &QToolButton::clicked, this,
            [c] { fireAndForget(c->notifier(spaceOverviewProvider).refresh()); });
    // Has to be set before the first render(), because buildQuota() picks its direction from it.
    m_compact = AppLayoutConstraints::isCompact(width());
    // Watching starts before the first render() reads the provider, so no change is missed in
    // between. The callback ignores the value it gets, since render() reads the current one when
    // it runs.
    m_watcher.watch(spaceOverviewProvider,
                    [this](const AsyncValue<spacepb::GetOverviewResponse> &) { scheduleRender(); });
    render();
}

SpaceManagementPage::~SpaceManagementPage() = default;

// The key is read with fromLatin1(), so it has to stay within Latin-1. The fallback text has no
// such limit.
QString SpaceManagementPage::text(const char *key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, QString::fromLatin1(key), fallback, args);
}

// Brings a pending render forward and does nothing when none is queued. The call already posted is
// not withdrawn, so it renders once more when the event loop reaches it.
void SpaceManagementPage::renderNow()
{
    if (m_renderQueued)
        render();
}

// Several changes in one pass of the event loop end in a single render. The delay is also needed
// for safety of the widgets: the retry button's click can set the loading state at once, and
// rendering right then would delete the button while it is still emitting its signal.
void SpaceManagementPage::scheduleRender()
{
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    // The page is the context object of the posted call, so Qt discards the call if the page is
    // destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
}

// Colours are written into style sheets and icons when the widgets are built, so a new theme only
// shows after a rebuild.
void SpaceManagementPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        scheduleRender();
}

// Rebuilding on every resize step would be costly and would reset the scroll position, so only
// crossing the compact boundary schedules a render. With a boundary at 600, for example, going
// from 900 to 700 changes nothing, while going from 700 to 500 rebuilds.
void SpaceManagementPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = AppLayoutConstraints::isCompact(width());
    if (compact != m_compact) {
        m_compact = compact;
        scheduleRender();
    }
}

// Replaces the body completely instead of updating it, so no widget keeps text or colours from an
// earlier state. The title and the refresh icon are restyled here too, because they outlive the
// body.
void SpaceManagementPage::render()
{
    // Cleared before the work starts, so a change that arrives while the body is being built can
    // queue another render.
    m_renderQueued = false;
    const ThemeData &theme = ThemeContextX::of(this);
    m_title->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.titleLarge, ThemeContextX::semantic(this).textPrimary));
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.primary, 22));
    // The old body is deleted at once, so it never shares the page with the new one. This is the
    // reason why render() must not be run from a signal of a widget inside the body.
    if (m_body) {
        m_layout->removeWidget(m_body);
        delete m_body;
        m_body = nullptr;
    }
    // This local copy keeps the messages alive while the cards are built from them. It ends with
    // render(), so handlers that run later need copies of their own.
    const AsyncValue<spacepb::GetOverviewResponse> overview = m_container.read(spaceOverviewProvider);
    ProviderContainer *c = &m_container;
    // Loading is tested first, so a refresh shows the ring in place of the previous overview.
    // value() is reached only when the state is neither loading nor an error.
    if (overview.isLoading()) {
        auto *holder = new QWidget(this);
        auto *center = new QVBoxLayout(holder);
        auto *ring = new ProgressRing(theme.colorScheme.primary, 32, 3, holder);
        ring->setObjectName(MCPDebugKeys::spaceManagementLoading());
        ring->setAccessibleName(text("common.loading", QStringLiteral("加载中")));
        center->addWidget(ring, 0, Qt::AlignCenter);
        m_body = holder;
    } else if (overview.hasError()) {
        auto *error = new SpaceManagementErrorView(m_container, publicErrorMessage(overview.error()), this);
        connect(error, &SpaceManagementErrorView::retryRequested, this,
                [c] { fireAndForget(c->notifier(spaceOverviewProvider).refresh()); });
        m_body = error;
    } else {
        m_body = buildOverview(overview.value());
    }
    // The bar has no stretch, so the body takes all the remaining height.
    m_layout->addWidget(m_body, 1);
}

// Builds one scrollable column: quota, spaces with their two buttons, then machines. Parts are
// added from top to bottom, so the order of the calls is the order on the page.
QWidget *SpaceManagementPage::buildOverview(const spacepb::GetOverviewResponse &overview)
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(MCPDebugKeys::spaceManagementOverview());
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the inner widget follow the width of the viewport. With the horizontal bar switched
    // off, content at a fixed size would be cut off on a narrow window.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() at the end gives it to the scroll area.
    auto *outer = new QWidget;
    auto *centre = new QHBoxLayout(outer);
    const int padding = int(AppLayoutConstraints::pagePadding(width()));
    centre->setContentsMargins(padding, padding, padding, padding);
    auto *content = new QWidget(outer);
    // Once the column reaches its maximum, Qt centres it in its layout cell. In a cell of 1400
    // pixels that leaves 180 on each side.
    content->setMaximumWidth(kMaxContentWidth);
    centre->addWidget(content, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildQuota(overview.quota()));

    const ThemeData &theme = ThemeContextX::of(this);
    // Neither this button nor the next one has a parent yet; both get one when
    // buildSectionHeader() puts them into its layout.
    auto *join = new QPushButton(AppIcons::icon(QStringLiteral("group_add"), theme.colorScheme.primary, 18),
                                 text("space_management.join"));
    join->setObjectName(MCPDebugKeys::spaceManagementAcceptInvite());
    join->setProperty("variant", QStringLiteral("outlined"));
    connect(join, &QPushButton::clicked, this, &SpaceManagementPage::acceptInvite);
    auto *create = new QPushButton(AppIcons::icon(QStringLiteral("add"), theme.colorScheme.onPrimary, 18),
                                   text("space_management.create"));
    create->setObjectName(MCPDebugKeys::spaceManagementCreate());
    create->setProperty("variant", QStringLiteral("filled"));
    const auto &quota = overview.quota();
    // No private space left: the button says so instead of doing nothing.
    const bool spaceLeft = quota.private_space_used() < quota.private_space_limit();
    create->setEnabled(spaceLeft);
    // A disabled button alone does not explain itself, so the tooltip repeats the quota, for
    // example "3 / 3" after its label. A limit of zero also ends here, because 0 is not less than
    // 0.
    if (!spaceLeft) {
        create->setToolTip(text("space_management.quota.private_spaces") + QStringLiteral(" ")
                           + QString::number(quota.private_space_used()) + QStringLiteral(" / ")
                           + QString::number(quota.private_space_limit()));
    }
    connect(create, &QPushButton::clicked, this, &SpaceManagementPage::createSpace);
    column->addSpacing(8);
    column->addWidget(buildSectionHeader(text("space_management.spaces"), text("space_management.spaces.desc"),
                                         {join, create}, content));
    // The empty notice and the loop exclude each other, since the loop has nothing to add when the
    // list is empty. The machines below work in the same way.
    if (overview.spaces_size() == 0)
        column->addWidget(buildEmpty(QStringLiteral("workspaces"), text("space_management.spaces.empty"), content));
    for (const auto &space : overview.spaces())
        column->addWidget(buildSpaceCard(space, content));
    column->addSpacing(8);
    column->addWidget(
        buildSectionHeader(text("space_management.machines"), text("space_management.machines.desc"), {}, content));
    if (overview.nodes_size() == 0)
        column->addWidget(buildEmpty(QStringLiteral("devices"), text("space_management.machines.empty"), content));
    for (const auto &node : overview.nodes())
        column->addWidget(buildNodeCard(node, content));
    // Takes up the spare height, so a short list stays at the top instead of spreading its cards.
    column->addStretch(1);
    // Called last, because Qt needs the widget's layout to be in place before the scroll area
    // receives it.
    scroll->setWidget(outer);
    return scroll;
}

// Both quota cards come from one local function, so they differ only in key, icon, label and
// numbers. The panel has no parent here and gets one from the caller's layout.
QWidget *SpaceManagementPage::buildQuota(const spacepb::AccountQuota &quota)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *panel = new QWidget;
    panel->setObjectName(MCPDebugKeys::spaceManagementQuota());
    // The casts are needed because the two layout classes are different pointer types, and the
    // conditional operator does not look for their shared base by itself. Compact pages stack the
    // cards; wide ones set them side by side.
    QBoxLayout *layout = m_compact ? static_cast<QBoxLayout *>(new QVBoxLayout(panel))
                                   : static_cast<QBoxLayout *>(new QHBoxLayout(panel));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Captures by reference, which is sound only because it is called before buildQuota() returns
    // and is not stored.
    const auto card = [&](const QString &key, const QString &icon, const QString &label, int used, int limit) {
        QFrame *frame = outlinedCard(key, panel);
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(10);
        auto *row = new QHBoxLayout;
        auto *iconLabel = new QLabel(frame);
        iconLabel->setPixmap(AppIcons::pixmap(icon, theme.colorScheme.primary, 20, devicePixelRatioF()));
        row->addWidget(iconLabel);
        row->addWidget(styledLabel(label, theme.textTheme.titleSmall, semantic.textPrimary, frame), 1);
        const QString usage = QString::number(used) + QStringLiteral(" / ") + QString::number(limit);
        auto *usageLabel = styledLabel(usage, theme.textTheme.titleSmall, semantic.textSecondary, frame);
        usageLabel->setObjectName(MCPDebugKeys::spaceManagementQuotaUsage());
        row->addWidget(usageLabel);
        column->addLayout(row);
        auto *bar = new QProgressBar(frame);
        bar->setObjectName(MCPDebugKeys::spaceManagementQuotaBar());
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        // QProgressBar counts in whole numbers, so the fraction is scaled to thousandths. 3 of 8
        // gives 0.375 and a value of 375; 1 of 3 is cut down to 333.
        bar->setRange(0, 1000);
        bar->setValue(int(spaceQuotaFraction(used, limit) * 1000));
        // The bar shows no text, so its label and numbers are given to assistive tools here. The
        // surrounding frame gets the same description.
        bar->setAccessibleName(label + QStringLiteral(" ") + usage);
        column->addWidget(bar);
        frame->setAccessibleName(label + QStringLiteral(" ") + usage);
        layout->addWidget(frame, 1);
    };
    card(MCPDebugKeys::spaceManagementQuotaSpaces(), QStringLiteral("workspaces"),
         text("space_management.quota.private_spaces"), quota.private_space_used(), quota.private_space_limit());
    card(QStringLiteral("space_management_quota_machines"), QStringLiteral("devices"),
         text("space_management.quota.machines"), quota.bound_machine_count(), quota.bound_machine_limit());
    return panel;
}

// The titles and the actions are two items of a wrapping layout, so the buttons move to a second
// line as one group and are not split up. Without actions no second item is added.
QWidget *SpaceManagementPage::buildSectionHeader(const QString &title, const QString &description,
                                                 const QList<QWidget *> &actions, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *header = new QWidget(parent);
    auto *wrap = new WrapLayout(header, 16, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QWidget(header);
    // As wide as the text wants up to 560, so the actions wrap below only when narrow.
    const int available = std::min(kMaxContentWidth, width() - 2 * int(AppLayoutConstraints::pagePadding(width())));
    // The width is held between 160 and 560. With a padding of 16, a page of 400 leaves 368 and
    // uses all of it; a page of 1200 is limited to 560; a very narrow page still gets 160, even if
    // that is more than it has.
    titles->setFixedWidth(std::max(160, std::min(560, available)));
    auto *column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *heading = styledLabel(title, theme.textTheme.titleLarge, semantic.textPrimary, titles);
    heading->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(heading);
    auto *desc = styledLabel(description, theme.textTheme.bodySmall, semantic.textTertiary, titles);
    // With a fixed width, wrapping lets a long description grow downwards instead of being cut
    // off.
    desc->setWordWrap(true);
    column->addWidget(desc);
    wrap->addWidget(titles);
    if (!actions.isEmpty()) {
        auto *buttons = new QWidget(header);
        auto *row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // Adding the widgets to this layout also makes them children of the button group, which is
        // how the parentless buttons get an owner.
        for (QWidget *action : actions)
            row->addWidget(action);
        wrap->addWidget(buttons);
    }
    return header;
}

// Used for both lists, so the two notices have the same object name and differ in icon and text.
QWidget *SpaceManagementPage::buildEmpty(const QString &icon, const QString &label, QWidget *parent)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(MCPDebugKeys::spaceManagementEmpty());
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 16, 0, 16);
    auto *iconLabel = new QLabel(empty);
    iconLabel->setPixmap(AppIcons::pixmap(icon, ThemeContextX::semantic(this).textTertiary, 36, devicePixelRatioF()));
    column->addWidget(iconLabel, 0, Qt::AlignHCenter);
    auto *textLabel = styledLabel(label, ThemeContextX::of(this).textTheme.bodyMedium,
                                  ThemeContextX::semantic(this).textSecondary, empty);
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setWordWrap(true);
    column->addWidget(textLabel);
    return empty;
}

// The menu button and the members button need the space after render() has ended, so their
// handlers carry a copy of the message and not the reference.
QWidget *SpaceManagementPage::buildSpaceCard(const spacepb::SpaceSummary &space, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const QString spaceId = pageString(space.space_id());
    QFrame *card = outlinedCard(MCPDebugKeys::spaceCard(spaceId), parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 8, 8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *avatar = new QLabel(card);
    avatar->setObjectName(MCPDebugKeys::spaceManagementAvatar());
    const QString avatarIcon = isPublic(space) ? QStringLiteral("public") : QStringLiteral("lock");
    // A pixmap does not reveal which icon it came from, so the name is kept as a property that can
    // be read from the widget.
    avatar->setProperty("icon", avatarIcon);
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(AppIcons::pixmap(avatarIcon, theme.colorScheme.onPrimaryContainer, 22, devicePixelRatioF()));
    // A radius of 20 on a label of 40 by 40 gives a full circle, so the two numbers have to change
    // together.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                              .arg(ThemeContextX::cssColor(theme.colorScheme.primaryContainer)));
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = styledLabel(pageString(space.name()), theme.textTheme.titleMedium, semantic.textPrimary, card);
    name->setObjectName(MCPDebugKeys::spaceManagementSpaceName());
    texts->addWidget(name);
    // A limit of zero stands for no limit. 3 members with a limit of 10 read "3 / 10", while with
    // a limit of 0 the second part is the translated word for unlimited.
    const QString count = space.member_limit() != 0 ? QString::number(space.member_count()) + QStringLiteral(" / ")
                                                          + QString::number(space.member_limit())
                                                    : QString::number(space.member_count()) + QStringLiteral(" / ")
                                                          + text("space_management.members.unlimited");
    const QString members = text("space_management.members.count", {}, {{QStringLiteral("count"), count}});
    auto *sub = styledLabel(spaceRoleLabel(&m_container, space.current_user_role()) + QStringLiteral(" · ") + members,
                            theme.textTheme.bodySmall, semantic.textTertiary, card);
    sub->setObjectName(MCPDebugKeys::spaceManagementSpaceSubtitle());
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    const QStringList values = spaceActionValues(space);
    // Without a permitted action there is no button at all, for example for a plain member of the
    // public space, so an empty menu cannot open.
    if (!values.isEmpty()) {
        auto *menuButton = new QToolButton(card);
        menuButton->setObjectName(MCPDebugKeys::spaceActions(spaceId));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setIcon(AppIcons::icon(QStringLiteral("more_vert"), semantic.textSecondary, 20));
        // Hides the small arrow that Qt adds to a button with a menu, and gives its width back to
        // the icon.
        menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        // setMenu() does not take ownership, so the button is made the parent and the menu goes
        // away with its card.
        auto *menu = new QMenu(menuButton);
        // Every value that spaceActionValues() can return needs an entry here and a branch in
        // spaceAction(). A missing entry would give an action without text, and a missing branch
        // one that does nothing.
        const QHash<QString, QString> labels{
            {QStringLiteral("invite"), text("space_management.invite")},
            {QStringLiteral("rename"), text("common.rename", QStringLiteral("重命名"))},
            {QStringLiteral("leave"), text("space_management.leave")},
            {QStringLiteral("delete"), text("common.delete", QStringLiteral("删除"))},
        };
        QPointer<SpaceManagementPage> self(this);
        for (const QString &value : values) {
            QAction *action = menu->addAction(labels.value(value));
            // The delete action carries the space id in its name, so it can be told apart between
            // cards. The other actions use their plain value.
            action->setObjectName(value == QLatin1String("delete") ? MCPDebugKeys::spaceDeleteAction(spaceId) : value);
            action->setData(value);
            // The label is translated, so the handler passes the value on and the choice does not
            // depend on the language.
            connect(action, &QAction::triggered, this, [self, space, value] {
                if (self)
                    self->spaceAction(space, value);
            });
        }
        menuButton->setMenu(menu);
        row->addWidget(menuButton, 0, Qt::AlignTop);
    }
    column->addLayout(row);
    auto *manage = new QPushButton(AppIcons::icon(QStringLiteral("people"), theme.colorScheme.primary, 18),
                                   text("space_management.manage_members"), card);
    manage->setObjectName(MCPDebugKeys::spaceManagementManageMembers());
    manage->setProperty("variant", QStringLiteral("text"));
    QPointer<SpaceManagementPage> self(this);
    // The dialog is open to every role. Whether it may change members is decided by the last
    // argument, taken from the role in the copied summary.
    connect(manage, &QPushButton::clicked, this, [self, space] {
        if (self)
            SpaceMembersDialog::show(self->m_container, self, space, manageable(space));
    });
    column->addWidget(manage, 0, Qt::AlignRight);
    return card;
}

// Active machines differ in both icon and colour, so the state does not rest on colour alone. It
// is also spelled out in the subtitle.
QWidget *SpaceManagementPage::buildNodeCard(const spacepb::LoginNode &node, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    QFrame *card = outlinedCard(MCPDebugKeys::loginMachineCard(pageString(node.node_id())), parent);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(AppIcons::pixmap(node.active() ? QStringLiteral("computer") : QStringLiteral("desktop_windows"),
                                     node.active() ? theme.colorScheme.primary : semantic.textTertiary, 24,
                                     devicePixelRatioF()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A machine without a device name is shown by its node id, so the card never lacks a title
    // because of an empty name.
    const QString title = node.device_name().empty() ? pageString(node.node_id()) : pageString(node.device_name());
    auto *titleLabel = styledLabel(title, theme.textTheme.titleSmall, semantic.textPrimary, card);
    titleLabel->setObjectName(MCPDebugKeys::spaceManagementMachineTitle());
    texts->addWidget(titleLabel);
    // Only the facts that apply are collected, so the separator appears between parts and never at
    // an end. An active machine with version 1.2 that is not the current one reads as active, then
    // "v1.2". With no parts the label is empty.
    QStringList parts;
    if (node.current())
        parts << text("space_management.machine.current");
    if (node.active())
        parts << text("space_management.machine.active");
    if (!node.client_version().empty())
        parts << QStringLiteral("v") + pageString(node.client_version());
    auto *sub = styledLabel(parts.join(QStringLiteral(" · ")), theme.textTheme.bodySmall, semantic.textTertiary, card);
    sub->setObjectName(MCPDebugKeys::spaceManagementMachineSubtitle());
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    // The machine in use gets no unbind button, so the page offers no way to unbind the node it is
    // running on.
    if (!node.current()) {
        auto *unbindButton = new QToolButton(card);
        unbindButton->setObjectName(MCPDebugKeys::spaceManagementMachineUnbind());
        unbindButton->setAutoRaise(true);
        unbindButton->setIcon(AppIcons::icon(QStringLiteral("link_off"), theme.colorScheme.error, 20));
        unbindButton->setToolTip(text("space_management.machine.unbind"));
        unbindButton->setAccessibleName(unbindButton->toolTip());
        QPointer<SpaceManagementPage> self(this);
        // The node is copied for the same reason as the space in buildSpaceCard(): the overview it
        // belongs to is gone by the time of the click.
        connect(unbindButton, &QToolButton::clicked, this, [self, node] {
            if (self)
                self->unbind(node);
        });
        row->addWidget(unbindButton);
    }
    return card;
}

// Starts a change and reports its end as a success or error message. It returns at the first wait,
// and the work goes on without the page, so a message still appears if the page has been closed
// meanwhile.
void SpaceManagementPage::run(std::function<QCoro::Task<>()> action)
{
    ProviderContainer *c = &m_container;
    // The coroutine gets everything as parameters and captures nothing. Parameters are kept in the
    // coroutine's own frame, while captures would live in this local lambda, which is gone once
    // run() returns.
    auto job = [](ProviderContainer *container, std::function<QCoro::Task<>()> work) -> QCoro::Task<> {
        // Turns an exception of the task into a failure value, so the branches below handle both
        // endings. The overview itself needs no work here, because the notifier has already
        // reloaded it.
        auto task = awaitOutcome(work(), publicFailure);
        const Outcome<void> done = co_await task;
        if (!done) {
            container->notifier(appFeedbackProvider).error(done.failure());
        } else {
            container->notifier(appFeedbackProvider)
                .success(i18n::tr(container, QStringLiteral("space_management.operation_success")));
        }
    };
    // Nobody awaits the job, so its outcome can reach the user only through the feedback messages
    // above.
    fireAndForget(job(c, std::move(action)));
}

// Works on the id and name as they were when the card was built. Everything except an invite waits
// for an answer from the user before anything is sent, and an unknown value does nothing.
void SpaceManagementPage::spaceAction(const spacepb::SpaceSummary &space, const QString &value)
{
    const QString spaceId = pageString(space.space_id());
    const QString name = pageString(space.name());
    ProviderContainer *c = &m_container;
    QPointer<SpaceManagementPage> self(this);
    if (value == QLatin1String("invite")) {
        // An invite does not go through run(), because its reply is needed and not just its
        // success.
        fireAndForget(createInvite(spaceId));
    } else if (value == QLatin1String("rename")) {
        // The prompt starts with the current name, so it can be edited instead of typed again.
        promptSpaceText(c, this, text("space_management.name"), text("space_management.rename"), name,
                        [self, c, spaceId](std::optional<QString> result) {
                            // The page may be gone by the time the prompt answers, so it is tested
                            // before use. A cancelled prompt has no result and stops here as well.
                            if (!self || !result)
                                return;
                            // The new name is copied into the action, because the callback's
                            // parameter does not outlive the callback.
                            self->run([c, spaceId, next = *result] {
                                return c->notifier(spaceOverviewProvider).renameSpace(spaceId, next);
                            });
                        });
    } else if (value == QLatin1String("leave")) {
        const QString leave = text("space_management.leave");
        AppDialog::confirmDanger(
            this, leave, text("space_management.leave.confirm", {}, {{QStringLiteral("name"), name}}),
            [self, c, spaceId](std::optional<bool> confirmed) {
                // Both a dismissed dialog, which gives no value, and an explicit refusal count as
                // no.
                if (!self || !confirmed.value_or(false))
                    return;
                self->run([c, spaceId] { return c->notifier(spaceOverviewProvider).leaveSpace(spaceId); });
            },
            leave, text("common.cancel", QStringLiteral("取消")));
    } else if (value == QLatin1String("delete")) {
        // Deleting asks for more than leaving: the space's name is passed as the text to be typed.
        // The ids in the keys keep the input and buttons of different spaces apart.
        AppDialog::confirmNamedDanger(
            this, text("space_management.delete"),
            text("space_management.delete.confirm", {}, {{QStringLiteral("name"), name}}), name,
            text("common.type_name_to_confirm", QStringLiteral("输入“{name}”以确认"), {{QStringLiteral("name"), name}}),
            MCPDebugKeys::spaceDeleteNameInput(spaceId),
            [self, c, spaceId](std::optional<bool> confirmed) {
                if (!self || !confirmed.value_or(false))
                    return;
                self->run([c, spaceId] { return c->notifier(spaceOverviewProvider).deleteSpace(spaceId); });
            },
            text("common.delete", QStringLiteral("删除")), text("common.cancel", QStringLiteral("取消")),
            MCPDebugKeys::spaceDeleteConfirm(spaceId), MCPDebugKeys::spaceDeleteCancel(spaceId));
    }
}

// Copies the node id first, so the callback does not depend on the message that was passed by
// reference. The label serves as both the title and the confirm button.
void SpaceManagementPage::unbind(const spacepb::LoginNode &node)
{
    const QString nodeId = pageString(node.node_id());
    const QString unbindLabel = text("space_management.machine.unbind");
    ProviderContainer *c = &m_container;
    QPointer<SpaceManagementPage> self(this);
    AppDialog::confirmDanger(
        this, unbindLabel, text("space_management.machine.unbind.confirm"),
        [self, c, nodeId](std::optional<bool> confirmed) {
            if (!self || !confirmed.value_or(false))
                return;
            self->run([c, nodeId] { return c->notifier(spaceOverviewProvider).unbindNode(nodeId); });
        },
        unbindLabel, text("common.cancel", QStringLiteral("取消")));
}

// The prompt starts empty. The quota is not tested again here, since the button that leads here is
// disabled when no private space is left.
void SpaceManagementPage::createSpace()
{
    ProviderContainer *c = &m_container;
    QPointer<SpaceManagementPage> self(this);
    promptSpaceText(c, this, text("space_management.name"), text("space_management.create"), {},
                    [self, c](std::optional<QString> name) {
                        if (!self || !name)
                            return;
                        self->run([c, next = *name] { return c->notifier(spaceOverviewProvider).createSpace(next); });
                    });
}

// Joining changes the list of spaces, so it goes through run() and the notifier, which reloads the
// overview on success.
void SpaceManagementPage::acceptInvite()
{
    ProviderContainer *c = &m_container;
    QPointer<SpaceManagementPage> self(this);
    promptSpaceText(c, this, text("space_management.invite_token"), text("space_management.join"), {},
                    [self, c](std::optional<QString> token) {
                        if (!self || !token)
                            return;
                        self->run([c, next = *token] { return c->notifier(spaceOverviewProvider).acceptInvite(next); });
                    });
}

// The id is taken by value because a reference could be dangling after the await. After that point
// only the local container pointer is used and no member, so the coroutine can finish even if the
// page has been destroyed.
QCoro::Task<> SpaceManagementPage::createInvite(QString spaceId)
{
    ProviderContainer *c = &m_container;
    // Asks the service directly and not the notifier, because the notifier has no invite call and
    // a new invite causes no reload.
    auto call = awaitOutcome(c->read(spaceManagementServiceProvider)->createInvite(spaceId), publicFailure);
    const Outcome<spacepb::CreateInviteResponse> reply = co_await call;
    if (!reply) {
        c->notifier(appFeedbackProvider).error(reply.failure());
        co_return;
    }
    // The share link is preferred, and the bare token is copied only when the reply has no link.
    const QString copied = reply->share_link().empty() ? pageString(reply->invite_token())
                                                       : pageString(reply->share_link());
    if (Clipboard *clipboard = Platform::instance().clipboard.get())
        clipboard->setText(copied);
    c->notifier(appFeedbackProvider).success(i18n::tr(c, QStringLiteral("space_management.invite.copied")));
}
