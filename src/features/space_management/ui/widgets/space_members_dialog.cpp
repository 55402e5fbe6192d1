/*
 * Lists the members of one space in a dialog and carries out the changes picked from each member's
 * menu. The static show builds the frame around the view, whose constructor starts the first load;
 * render then rebuilds the list from the loading flag, the error and the members held in the view.
 * A menu pick goes through memberAction to change, which awaits the service call and, on success,
 * reloads the list. Since calls can finish after a newer load has begun or the dialog has closed,
 * a generation counter and a closed flag decide whether a result still counts.
 */
#include "features/space_management/ui/widgets/space_members_dialog.h"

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
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/space_management/presentation/providers/space_management_providers.h"
#include "features/space_management/ui/widgets/space_text_prompt.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The colour is written into the style sheet at creation, so a divider keeps it until it is built
// anew.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(ThemeContextX::cssColor(ThemeContextX::semantic(parent).divider)));
    return line;
}

QString text(ProviderContainer *container, const char *key, const QString &fallback = {}, const TrArgs &args = {})
{
    return i18n::tr(container, QString::fromLatin1(key), fallback, args);
}

QString qs(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace

QString spaceRoleLabel(ProviderContainer *container, spacepb::SpaceRole role)
{
    switch (role) {
    case spacepb::SPACE_ROLE_OWNER:
        return text(container, "space_management.role.owner");
    case spacepb::SPACE_ROLE_ADMIN:
        return text(container, "space_management.role.admin");
    case spacepb::SPACE_ROLE_MEMBER:
        return text(container, "space_management.role.member");
    case spacepb::SPACE_ROLE_VIEWER:
        return text(container, "space_management.role.viewer");
    // A role outside the four above still gets a label, so the subtitle in memberTile never lacks
    // this part.
    default:
        return text(container, "space_management.role.unknown");
    }
}

// The user's own remark wins over the display name, and that over the account. The result is empty
// when all three are, which memberTile handles with a question mark and the user id.
QString spaceMemberShownName(const spacepb::SpaceMember &member)
{
    if (!member.local_remark().empty())
        return qs(member.local_remark());
    if (!member.display_name().empty())
        return qs(member.display_name());
    return qs(member.account());
}

// These strings are also the keys of the label table in memberTile and the values memberAction
// compares, so a new entry needs a change in all three places. An owner's entry offers only
// "remark", even to a user who can manage the space.
QStringList spaceMemberMenuValues(const spacepb::SpaceMember &member, bool canManage)
{
    QStringList values{QStringLiteral("remark")};
    if (canManage && member.role() != spacepb::SPACE_ROLE_OWNER) {
        values << QStringLiteral("role_admin") << QStringLiteral("role_member") << QStringLiteral("role_viewer")
               << QStringLiteral("remove");
    }
    return values;
}

ResponsiveDialog *promptSpaceMemberRemark(ProviderContainer *container, QWidget *parent, const QString &current,
                                          std::function<void(std::optional<QString>)> done)
{
    SpaceTextPrompt prompt;
    prompt.key = QStringLiteral("space_member_remark");
    prompt.title = text(container, "space_management.member.remark");
    prompt.initialValue = current;
    prompt.note = text(container, "space_management.member.remark.local");
    prompt.confirmLabel = text(container, "common.save", QStringLiteral("保存"));
    // Lets an emptied remark be confirmed, so that a user can go back to seeing the member's
    // display name or account.
    prompt.allowEmpty = true;
    return showSpaceTextPrompt(container, parent, prompt, std::move(done));
}

ResponsiveDialog *SpaceMembersDialog::show(ProviderContainer &container, QWidget *parent, spacepb::SpaceSummary space,
                                           bool canManage)
{
    auto *dialog = new ResponsiveDialog(parent);
    dialog->setObjectName(MCPDebugKeys::spaceMembersDialog());
    // The dialog deletes itself once closed, so a caller that keeps the returned pointer must
    // expect it to dangle after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *titleRow = new QWidget;
    auto *row = new QHBoxLayout(titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(
        text(&container, "space_management.members.title", {}, {{QStringLiteral("name"), qs(space.name())}}), titleRow);
    title->setObjectName(MCPDebugKeys::spaceMembersTitle());
    // The title contains the space's name, and plain text keeps any markup in it from being
    // rendered.
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(parent).textTheme.titleLarge,
                                                ThemeContextX::semantic(parent).textPrimary));
    row->addWidget(title, 1);
    auto *close = new QToolButton(titleRow);
    close->setObjectName(MCPDebugKeys::spaceMembersClose());
    close->setAutoRaise(true);
    close->setIcon(AppIcons::icon(QStringLiteral("close"), ThemeContextX::semantic(parent).textSecondary, 20));
    close->setToolTip(text(&container, "common.close", QStringLiteral("关闭")));
    row->addWidget(close);
    dialog->setTitleWidget(titleRow);
    auto *members = new SpaceMembersDialog(container, std::move(space), canManage);
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int height = screen ? int(screen->availableGeometry().height() * 0.72) : 480;
    // The view takes 72% of the available screen height less 120, but at least 240. A screen with
    // 1000 available gives 720 - 120 = 600; one with 400 gives 288 - 120 = 168, raised to 240.
    // Without a screen it is 480 - 120 = 360.
    members->setFixedHeight(std::max(240, height - 120));
    dialog->setContent(members);
    QPointer<SpaceMembersDialog> view(members);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    // A change may still be waiting for its reply when the dialog finishes, and the view can exist
    // a little longer than that. Marking it closed lets change drop the late result; the QPointer
    // covers a view that is already gone.
    QObject::connect(dialog, &QDialog::finished, dialog, [view](int) {
        if (view)
            view->markClosed();
    });
    // open returns at once, so the caller gets the dialog while it is still on screen.
    dialog->open();
    return dialog;
}

SpaceMembersDialog::SpaceMembersDialog(ProviderContainer &container, spacepb::SpaceSummary space, bool canManage,
                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_space(std::move(space))
    , m_canManage(canManage)
{
    setObjectName(MCPDebugKeys::spaceMembers());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(divider(this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // Comes last because reload renders at once and needs m_list.
    reload();
}

SpaceMembersDialog::~SpaceMembersDialog() = default;

// Each reload takes a new number, which makes any load still under way stale. If load 1 is pending
// when a change triggers load 2, the reply to load 1 finds m_generation at 2 and is dropped. The
// render before the call puts the progress ring up while the request runs.
void SpaceMembersDialog::reload()
{
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error = nullptr;
    render();
    fireAndForget(load(generation));
}

QCoro::Task<> SpaceMembersDialog::load(quint64 generation)
{
    QPointer<SpaceMembersDialog> self(this);
    SpaceManagementGrpcService *service = m_container.read(spaceManagementServiceProvider);
    auto call = awaitOutcome(service->listMembers(qs(m_space.space_id())), {});
    const Outcome<QList<spacepb::SpaceMember>> members = co_await call;
    // The view may have been destroyed during the wait, so self is tested before any member is
    // touched.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_loading = false;
    // A failed load leaves the previous m_members in place, but render tests the error first and
    // so doesn't show them.
    self->m_error = members ? std::exception_ptr() : members.error();
    if (members)
        self->m_members = *members;
    self->render();
}

// The order of the tests matters: loading hides an old list, and an error hides both the old list
// and the empty notice.
void SpaceMembersDialog::render()
{
    clearLayout(m_list);
    const ThemeData &theme = ThemeContextX::of(this);
    // Equal stretches above and below hold a lone widget in the middle of the list area.
    const auto centred = [&](QWidget *widget) {
        m_list->addStretch(1);
        m_list->addWidget(widget, 0, Qt::AlignCenter);
        m_list->addStretch(1);
    };
    if (m_loading) {
        auto *ring = new ProgressRing(theme.colorScheme.primary, 28, 3);
        ring->setObjectName(MCPDebugKeys::spaceMembersLoading());
        centred(ring);
    } else if (m_error) {
        auto *label = new QLabel(publicErrorMessage(m_error));
        label->setObjectName(MCPDebugKeys::spaceMembersError());
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        centred(label);
    } else if (m_members.isEmpty()) {
        auto *label = new QLabel(text(&m_container, "space_management.members.empty"));
        label->setObjectName(MCPDebugKeys::spaceMembersEmpty());
        label->setAlignment(Qt::AlignCenter);
        centred(label);
    } else {
        for (int i = 0; i < m_members.size(); ++i) {
            // Dividers go between tiles only, so three members get two.
            if (i > 0)
                m_list->addWidget(divider(this));
            m_list->addWidget(memberTile(m_members.at(i)));
        }
        // Takes up the spare height, which keeps a short list at the top.
        m_list->addStretch(1);
    }
}

QWidget *SpaceMembersDialog::memberTile(const spacepb::SpaceMember &member)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const QString userId = qs(member.user_id());
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("space_member_") + MCPDebugKeys::slug(userId));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    const QString shown = spaceMemberShownName(member);
    // A name such as "anna" gives the avatar "A".
    auto *avatar = new QLabel(shown.isEmpty() ? QStringLiteral("?") : shown.left(1).toUpper(), tile);
    avatar->setObjectName(MCPDebugKeys::spaceMemberAvatar());
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 36, which makes the square a circle.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px;")
                              .arg(ThemeContextX::cssColor(theme.colorScheme.primaryContainer),
                                   ThemeContextX::cssColor(theme.colorScheme.onPrimaryContainer)));
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(shown.isEmpty() ? userId : shown, tile);
    title->setObjectName(MCPDebugKeys::spaceMemberTitle());
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, semantic.textPrimary));
    texts->addWidget(title);
    QStringList subtitle;
    // The display name is added only when a remark has taken its place in the title. With remark
    // "Bob" and display name "Robert" the title is "Bob" and the subtitle "Robert" followed by the
    // role; without a remark the subtitle is the role alone.
    if (!member.local_remark().empty() && !member.display_name().empty())
        subtitle << qs(member.display_name());
    subtitle << spaceRoleLabel(&m_container, member.role());
    auto *sub = new QLabel(subtitle.join(QStringLiteral(" · ")), tile);
    sub->setObjectName(MCPDebugKeys::spaceMemberSubtitle());
    sub->setTextFormat(Qt::PlainText);
    sub->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textTertiary));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto *menuButton = new QToolButton(tile);
    menuButton->setObjectName(MCPDebugKeys::spaceMemberMenu());
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setIcon(AppIcons::icon(QStringLiteral("more_vert"), semantic.textSecondary, 20));
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // setMenu doesn't take ownership, so the button is made the parent and the menu goes away with
    // it.
    auto *menu = new QMenu(menuButton);
    // Needs an entry for every value spaceMemberMenuValues can return, as a missing one would
    // yield a null key.
    const QHash<QString, const char *> labels{
        {QStringLiteral("remark"), "space_management.member.remark"},
        {QStringLiteral("role_admin"), "space_management.member.make_admin"},
        {QStringLiteral("role_member"), "space_management.member.make_member"},
        {QStringLiteral("role_viewer"), "space_management.member.make_viewer"},
        {QStringLiteral("remove"), "space_management.member.remove"},
    };
    QPointer<SpaceMembersDialog> self(this);
    for (const QString &value : spaceMemberMenuValues(member, m_canManage)) {
        QAction *action = menu->addAction(text(&m_container, labels.value(value)));
        action->setObjectName(value);
        action->setData(value);
        // Captures a copy of the member, because m_members may be replaced by a reload before the
        // action fires.
        connect(action, &QAction::triggered, this, [self, member, value] {
            if (self)
                self->memberAction(member, value);
        });
    }
    menuButton->setMenu(menu);
    row->addWidget(menuButton);
    return tile;
}

// Remark and removal first wait for a dialog, while a role change is sent at once. The ids are
// copied into strings because the callbacks run after this method has returned, when the member
// reference may no longer be valid.
void SpaceMembersDialog::memberAction(const spacepb::SpaceMember &member, const QString &value)
{
    const QString spaceId = qs(m_space.space_id());
    const QString userId = qs(member.user_id());
    QPointer<SpaceMembersDialog> self(this);
    if (value == QLatin1String("remark")) {
        promptSpaceMemberRemark(
            &m_container, this, qs(member.local_remark()), [self, spaceId, userId](std::optional<QString> remark) {
                // Only a missing value stops here; an empty string is sent on as the new remark.
                if (!self || !remark)
                    return;
                fireAndForget(
                    self->change([spaceId, userId, text = *remark](SpaceManagementGrpcService &s) -> QCoro::Task<> {
                        auto call = s.setMemberRemark(spaceId, userId, text);
                        co_await call;
                    }));
            });
        return;
    }
    if (value == QLatin1String("remove")) {
        AppDialog::confirmDanger(
            this, text(&m_container, "space_management.member.remove"),
            text(&m_container, "space_management.member.remove.confirm"),
            [self, spaceId, userId](std::optional<bool> confirmed) {
                // A dialog dismissed without an answer counts as a refusal.
                if (!self || !confirmed.value_or(false))
                    return;
                fireAndForget(self->change([spaceId, userId](SpaceManagementGrpcService &s) -> QCoro::Task<> {
                    auto call = s.removeMember(spaceId, userId);
                    co_await call;
                }));
            });
        return;
    }
    // Any value not matched so far ends up as the member role, so a new menu value needs its own
    // branch above this line.
    const spacepb::SpaceRole role = value == QLatin1String("role_admin")    ? spacepb::SPACE_ROLE_ADMIN
                                    : value == QLatin1String("role_viewer") ? spacepb::SPACE_ROLE_VIEWER
                                                                            : spacepb::SPACE_ROLE_MEMBER;
    fireAndForget(change([spaceId, userId, role](SpaceManagementGrpcService &s) -> QCoro::Task<> {
        auto call = s.updateMemberRole(spaceId, userId, role);
        co_await call;
    }));
}

// Runs one service call and reports its outcome. The callable is taken by value on purpose: the
// lambdas passed in are coroutines that read their captures from the closure, and the copy in this
// coroutine's frame keeps that closure alive until the call is done.
QCoro::Task<> SpaceMembersDialog::change(Change call)
{
    QPointer<SpaceMembersDialog> self(this);
    // Copied before the wait so that the code after it reaches the container without going through
    // this.
    ProviderContainer *container = &m_container;
    auto task = awaitOutcome(call(*container->read(spaceManagementServiceProvider)), publicFailure);
    const Outcome<void> done = co_await task;
    if (!self || self->m_closed)
        co_return;
    // After a failure the list stays as it was, with no reload, and only the error message
    // appears.
    if (!done) {
        container->notifier(appFeedbackProvider).error(done.failure());
        co_return;
    }
    self->reload();
    container->notifier(appFeedbackProvider).success(text(container, "space_management.operation_success"));
    // Makes the overview stale too, since its space cards are built from data this change may have
    // altered.
    container->invalidate(spaceOverviewProvider);
}
