/*
 * Shows the peer access rules and lets the user add, edit and remove them.
 * peerAccessControlListProvider is the single source of the rows: the watcher set up in the
 * constructor calls render(), which reads the provider and replaces the whole body below the app
 * bar. Edits never touch the cards directly; the editor, the removal and the refresh button
 * invalidate the provider, and the reloaded list comes back through the watcher. Dialogs and
 * removals can outlast the page, so they hold a guarded pointer to it and a plain pointer to the
 * container, which therefore has to outlive them.
 */
#include "features/lan_sharing/ui/pages/access_control/peer_access_control_list_page.h"

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/providers/peer_access_control_providers.h"
#include "features/lan_sharing/presentation/utils/lan_text_utils.h"
#include "features/lan_sharing/ui/pages/access_control/peer_access_control_dialog.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// Scales the alpha the colour already has instead of replacing it: a colour at alpha 0.5 with
// opacity 0.3 ends at 0.15. The opacity has to lie between 0 and 1.
QColor accessListWithAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// A maxLines of 0 or less leaves the label unlimited.
QLabel *textLabel(const QString &text, const QString &css, int maxLines, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Notes and names are free text. With QLabel's automatic format, a note that looks like markup
    // would be rendered as rich text instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(css);
    if (maxLines > 0)
        limitLabelLines(label, maxLines);
    return label;
}

// The mode's mark on a filled circle.
class AccessModeAvatar final : public QWidget
{
public:
    AccessModeAvatar(PeerAccessMode mode, QColor color, bool compact, QWidget *parent)
        : QWidget(parent)
        , m_mode(mode)
        , m_color(std::move(color))
        , m_compact(compact)
    {
        const int side = compact ? 36 : 40;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
        QFont font = painter.font();
        font.setPixelSize(m_compact ? 17 : 20);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // This string is also what the font check below looks at, and only its first code point is
        // tested.
        const QString mark = m_mode == PeerAccessMode::deny ? QStringLiteral("⛔") : QStringLiteral("✓");
        // Without a font that holds the mark, the matching icon instead of an empty box.
        if (QFontMetrics(font).inFontUcs4(mark.toUcs4().first())) {
            painter.drawText(rect(), Qt::AlignCenter, mark);
            return;
        }
        // The icon is smaller than the circle and centred in it: (40 - 22) / 2 = 9 pixels from
        // each edge, or (36 - 20) / 2 = 8 when compact.
        const int side = m_compact ? 20 : 22;
        const QPixmap icon =
            AppIcons::pixmap(m_mode == PeerAccessMode::deny ? QStringLiteral("block") : QStringLiteral("check"),
                             Qt::white, side, devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), icon);
    }

private:
    PeerAccessMode m_mode;
    QColor m_color;
    bool m_compact;
};

} // namespace

// The container is kept by reference and must outlive the page. The body host is created before
// the watch starts, because render() puts its content there.
PeerAccessControlListPage::PeerAccessControlListPage(ProviderContainer &container, QWidget *parent)
    : LanPushedPage(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::accessControlPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new LanPageAppBar(QStringLiteral("access-control-app-bar"), this);
    m_bar->setLeading(QStringLiteral("arrow_back"), t("common.back", "返回"));
    m_bar->setTitle(t("lan.access_control_title", "黑白名单管理"));
    QToolButton *add = m_bar->addAction(MCPDebugKeys::accessControlAdd(), QStringLiteral("add"),
                                        t("lan.add_access_control", "添加访问规则"));
    // The lambda drops the button's checked flag, so openEditor() runs with its default of no
    // record, which means a new rule.
    connect(add, &QToolButton::clicked, this, [this] { openEditor(); });
    QToolButton *refresh =
        m_bar->addAction(MCPDebugKeys::accessControlRefresh(), QStringLiteral("refresh"), t("lan.refresh", "刷新"));
    // Refreshing only invalidates the provider; the watcher below brings the result to render().
    connect(refresh, &QToolButton::clicked, this, [this] { m_container.invalidate(peerAccessControlListProvider); });
    column->addWidget(m_bar);
    m_bodyHost = new QWidget(this);
    // The layout installs itself on the host through its parent argument, which is why the next
    // line can fetch it with layout().
    new QVBoxLayout(m_bodyHost);
    m_bodyHost->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodyHost, 1);
    // The delivered value is ignored on purpose: render() overrides a base method without
    // arguments and reads the provider itself, so it works the same whoever calls it.
    m_watcher.watch(peerAccessControlListProvider,
                    [this](const AsyncValue<QList<PeerAccessControlRecord>> &) { render(); });
}

PeerAccessControlListPage::~PeerAccessControlListPage() = default;

// Keys are plain ASCII, but the fallbacks hold Chinese text and must be decoded as UTF-8; Latin-1
// would garble them.
QString PeerAccessControlListPage::t(const char *key, const char *fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Chooses one of four bodies, tested in the order error, rules, placeholders. m_bodyState is set
// in the same branch as the body it names, so keep the two together when adding a state.
void PeerAccessControlListPage::render()
{
    const AsyncValue<QList<PeerAccessControlRecord>> value = m_container.read(peerAccessControlListProvider);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    QWidget *body = nullptr;
    // A settled error wins even if older rules are still held. During a retry isLoading() is true,
    // so this branch is skipped: rules that are still available stay on screen, and without them
    // the placeholders show.
    if (value.hasError() && !value.isLoading()) {
        m_bodyState = QStringLiteral("error");
        auto *retry =
            new QPushButton(AppIcons::icon(QStringLiteral("refresh"), scheme.onPrimary, 18), t("lan.retry", "重试"));
        retry->setObjectName(MCPDebugKeys::accessControlRetry());
        retry->setProperty("variant", QStringLiteral("filled"));
        // Invalidating starts the load again, and the watcher then moves the page out of the error
        // state.
        connect(retry, &QPushButton::clicked, this, [this] { m_container.invalidate(peerAccessControlListProvider); });
        body = new LanPeerStateNotice(QStringLiteral("error_outline"), status.error, 64,
                                      t("lan.load_failed_title", "加载失败"), semantic.textPrimary,
                                      publicErrorMessage(value.error()), semantic.textSecondary, retry);
    } else if (const QList<PeerAccessControlRecord> *rules = value.valueOrNull()) {
        // An empty list is a successful load, so it gets its own notice with an add button rather
        // than an empty scroll area.
        if (rules->isEmpty()) {
            m_bodyState = QStringLiteral("empty");
            auto *add = new QPushButton(AppIcons::icon(QStringLiteral("add"), scheme.onPrimary, 18),
                                        t("lan.add_access_control", "添加访问规则"));
            add->setObjectName(MCPDebugKeys::accessControlEmptyAdd());
            add->setProperty("variant", QStringLiteral("filled"));
            connect(add, &QPushButton::clicked, this, [this] { openEditor(); });
            body = new LanPeerStateNotice(QStringLiteral("shield"), scheme.outline, 64,
                                          t("lan.no_access_control_records", "暂无访问控制记录"), semantic.textPrimary,
                                          t("lan.all_nodes_default_policy", "所有节点使用默认策略"),
                                          semantic.textSecondary, add);
        } else {
            m_bodyState = QStringLiteral("list");
            body = buildList(*rules);
        }
    } else {
        // Reached when there is neither a settled error nor a value, as on the first load.
        m_bodyState = QStringLiteral("skeleton");
        body = lanPlaceholders(
            QStringLiteral("access-control-skeleton"), [] { return new ShimmerCardTile(80); }, 5, 16);
    }
    // Each branch above has set body by now, so this one call serves all states and the previous
    // body is replaced as a whole.
    replaceLanContent(m_bodyHost, body);
}

// Runs the same section builder once per mode, deny before allow. The returned scroll area has no
// parent yet; render() hands it to the body host.
QWidget *PeerAccessControlListPage::buildList(const QList<PeerAccessControlRecord> &rules)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    auto *scroll = lanVerticalScroll(QStringLiteral("access-control-list"));
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::accessControlListContent());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    // Adds the header and cards of one mode and tells whether it added anything. It captures
    // locals by reference, so it must not be kept beyond this function.
    const auto section = [&](PeerAccessMode mode) {
        QList<PeerAccessControlRecord> ofMode;
        // copy_if keeps the order, so within a section the rules appear as the provider delivered
        // them.
        std::copy_if(rules.begin(), rules.end(), std::back_inserter(ofMode),
                     [mode](const PeerAccessControlRecord &r) { return r.mode == mode; });
        // A mode without rules leaves no header behind: with three allow rules and no deny rule
        // only the allow section appears.
        if (ofMode.isEmpty())
            return false;
        const bool deny = mode == PeerAccessMode::deny;
        const QColor color = deny ? status.error : status.success;
        auto *header = new QWidget(content);
        header->setObjectName(deny ? MCPDebugKeys::accessControlSectionDeny()
                                   : MCPDebugKeys::accessControlSectionAllow());
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 8);
        row->setSpacing(8);
        auto *icon = new QLabel(header);
        icon->setFixedSize(24, 24);
        icon->setPixmap(AppIcons::pixmap(deny ? QStringLiteral("block") : QStringLiteral("verified_user"), color, 24,
                                         devicePixelRatioF()));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(textLabel(
            deny ? t("lan.blacklist", "黑名单") : t("lan.whitelist", "白名单"),
            QStringLiteral("font-weight: bold; font-size: 15px; color: %1;").arg(ThemeContextX::cssColor(color)), 1,
            header));
        // The count covers this section only, not the whole list.
        texts->addWidget(textLabel(
            t("lan.rule_count", "{count} 条规则", {{QStringLiteral("count"), ofMode.size()}}),
            QStringLiteral("font-size: 12px; color: %1;").arg(ThemeContextX::cssColor(accessListWithAlpha(color, 0.7))),
            1, header));
        row->addLayout(texts, 1);
        column->addWidget(header);
        // The compact flag is read while building, so a card keeps its margins and line limits
        // until the next render().
        for (const PeerAccessControlRecord &rule : ofMode)
            column->addWidget(buildCard(rule, isCompactWidth()));
        return true;
    };
    // The gap belongs to the deny section, so a list of allow rules alone starts right at the top
    // margin.
    if (section(PeerAccessMode::deny)) {
        auto *gap = new QWidget(content);
        gap->setObjectName(MCPDebugKeys::accessControlSectionGap());
        gap->setFixedHeight(24);
        column->addWidget(gap);
    }
    section(PeerAccessMode::allow);
    // The stretch takes up the spare height; without it a short list would be spread over the
    // whole viewport.
    column->addStretch();
    scroll->setWidget(content);
    return scroll;
}

// Returns a holder around the card rather than the card itself, so that the space below it lies
// outside the coloured frame. Node ID, address, note and time each get a line only when the rule
// has them.
QWidget *PeerAccessControlListPage::buildCard(const PeerAccessControlRecord &rule, bool compact)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const bool deny = rule.mode == PeerAccessMode::deny;
    const QColor color = deny ? status.error : status.success;
    // A theme may leave the container colour unset; the invalid colour is then replaced below by
    // the mode colour at 12 percent.
    const QColor tint = deny ? status.errorContainer : status.successContainer;
    auto *card = new QFrame;
    card->setObjectName(MCPDebugKeys::accessControlCard());
    // The selector matches by object name, so the name set above and the one written here must
    // stay equal or the card loses its background and border. The second rule keeps the labels
    // inside from drawing a box of their own.
    card->setStyleSheet(
        QStringLiteral("#access-control-card { background: %1; border: 1px solid %2; border-radius: 12px; }"
                       " #access-control-card QLabel { background: transparent; border: none; }")
            .arg(ThemeContextX::cssColor(tint.isValid() ? tint : accessListWithAlpha(color, 0.12)),
                 ThemeContextX::cssColor(accessListWithAlpha(color, 0.3))));
    auto *outer = new QVBoxLayout;
    auto *row = new QHBoxLayout(card);
    // The right margin is smaller than the left because the menu button at that end brings its own
    // space around its icon.
    if (compact)
        row->setContentsMargins(12, 10, 4, 10);
    else
        row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(new AccessModeAvatar(rule.mode, color, compact, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString primary = QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textPrimary));
    auto *label = textLabel(rule.primaryLabel(), QStringLiteral("font-weight: 600; ") + primary, compact ? 4 : 2, card);
    label->setObjectName(MCPDebugKeys::accessControlCardLabel());
    texts->addWidget(label);
    const QString mono = QStringLiteral("font-family: monospace; font-size: 12px; ") + primary;
    // When primaryLabel() is the node ID itself, a second line with the same text would add
    // nothing, so it is left out.
    if (!rule.nodeId.isEmpty() && rule.nodeId != rule.primaryLabel()) {
        auto *line = new ElidedLabel(card);
        line->setObjectName(MCPDebugKeys::accessControlCardNodeId());
        line->setText(t("lan.node_id", "节点 ID") + QStringLiteral("：") + rule.nodeId);
        line->setStyleSheet(mono);
        texts->addWidget(line);
    }
    if (!rule.ipAddress.isEmpty()) {
        auto *line = new ElidedLabel(card);
        line->setObjectName(MCPDebugKeys::accessControlCardIp());
        line->setText(t("lan.ip_address", "IP 地址") + QStringLiteral("：") + rule.ipAddress);
        line->setStyleSheet(mono);
        texts->addWidget(line);
    }
    if (!rule.note.isEmpty()) {
        auto *note = textLabel(t("lan.note_label", "备注：{note}", {{QStringLiteral("note"), rule.note}}), primary,
                               compact ? 4 : 2, card);
        note->setObjectName(MCPDebugKeys::accessControlCardNote());
        texts->addWidget(note);
    }
    if (rule.updatedAt) {
        // The current time comes from the container's clock, not straight from the system. The
        // text is worked out once per build and does not advance while the card stays on screen.
        const LanRelativeTime relative = lanRelativeTime(*rule.updatedAt, m_container.read(clockProvider)->now());
        // An empty label key means there is no relative phrase to translate, and the date is shown
        // as it is; otherwise the key is translated with its count.
        const QString time = relative.label.key.isEmpty()
                                 ? relative.date
                                 : i18n::tr(&m_container, relative.label.key, relative.label.fallback,
                                            {{QStringLiteral("count"), relative.count}});
        auto *updated = textLabel(t("lan.updated_at", "更新：{time}", {{QStringLiteral("time"), time}}),
                                  QStringLiteral("font-size: 11px; color: %1;")
                                      .arg(ThemeContextX::cssColor(accessListWithAlpha(semantic.textPrimary, 0.6))),
                                  1, card);
        updated->setObjectName(MCPDebugKeys::accessControlCardUpdated());
        texts->addWidget(updated);
    }
    // The texts take all the spare width, which pushes the menu button added next to the right
    // edge.
    row->addLayout(texts, 1);
    buildCardMenu(rule, card, row);
    auto *holder = new QWidget;
    // The layout must belong to the holder before the card is added, since adding the card then
    // makes it a child of the holder and ties its lifetime to it.
    holder->setLayout(outer);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->addWidget(card);
    return holder;
}

// Both entries capture a copy of the rule, because the list it came from may be gone by the time
// the user picks one. Passing the page as context ends the connections when the page is destroyed.
void PeerAccessControlListPage::buildCardMenu(const PeerAccessControlRecord &rule, QFrame *card, QHBoxLayout *row)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *menuButton = new QToolButton(card);
    menuButton->setObjectName(MCPDebugKeys::accessControlCardMenu());
    menuButton->setAutoRaise(true);
    menuButton->setFixedSize(36, 36);
    menuButton->setIcon(AppIcons::icon(QStringLiteral("more_vert"), semantic.textSecondary, 20));
    // The button has no action of its own, so a press opens the menu at once.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // setMenu() does not take ownership; it is this parent that deletes the menu together with the
    // button.
    auto *menu = new QMenu(menuButton);
    // The data string names the entry independently of the interface language.
    menu->addAction(AppIcons::icon(QStringLiteral("edit"), semantic.textSecondary, 18), t("common.edit", "编辑"), this,
                    [this, rule] { openEditor(rule); })
        ->setData(QStringLiteral("edit"));
    menu->addAction(AppIcons::icon(QStringLiteral("delete"), semantic.textSecondary, 18), t("common.delete", "删除"),
                    this, [this, rule] { fireAndForget(removeRule(rule)); })
        ->setData(QStringLiteral("remove"));
    menuButton->setMenu(menu);
    row->addWidget(menuButton, 0, Qt::AlignTop);
}

// Without a record the dialog opens for a new rule with an empty name; with one it edits that
// rule.
ResponsiveDialog *PeerAccessControlListPage::openEditor(std::optional<PeerAccessControlRecord> record)
{
    // Taken before the call below moves the record away.
    const QString name = record ? record->displayName : QString();
    QPointer<PeerAccessControlListPage> self(this);
    ProviderContainer *container = &m_container;
    // The list is reloaded only after a save and only while this page still exists; a cancelled
    // dialog changes nothing.
    return showPeerAccessControlDialog(&m_container, this, name, std::move(record), [self, container](bool saved) {
        if (saved && self)
            container->invalidate(peerAccessControlListProvider);
    });
}

// The record is taken by value so that it lives in the coroutine's frame; the card and menu that
// started the removal may be rebuilt while it waits.
QCoro::Task<> PeerAccessControlListPage::removeRule(PeerAccessControlRecord record)
{
    // The page can be destroyed during either wait below. After each one, self has to be checked
    // before the page is used, and the container is reached through this local pointer rather than
    // the member.
    QPointer<PeerAccessControlListPage> self(this);
    ProviderContainer *container = &m_container;
    // The callback resolves its own copy of this object while the coroutine waits on the original,
    // so the two must share one result.
    AsyncResult<bool> answer;
    // Closing the question without an answer gives an empty optional, which counts as no.
    AppDialog::confirmDanger(
        this, t("lan.remove_access_control", "移除访问控制"),
        t("lan.remove_access_control_message", "确定要移除 {name} 的访问控制吗？",
          {{QStringLiteral("name"), record.primaryLabel()}}),
        [answer](std::optional<bool> confirmed) mutable { answer.resolve(confirmed.value_or(false)); });
    const bool confirmed = co_await answer;
    // If the page disappeared while the question was open, nothing is removed, even after a yes.
    if (!confirmed || !self)
        co_return;
    PeerAccessControlRepository *repository = container->read(peerAccessControlRepositoryProvider);
    // A failed removal arrives as an outcome to test rather than as an exception, and its text
    // fills the {error} placeholder below.
    auto call = awaitOutcome(repository->remove(record.id), exceptionTextForm);
    const auto removed = co_await call;
    // Done before the page check on purpose: the rule is gone from the repository, so others that
    // use the provider need the new list even if this page has closed.
    if (removed)
        container->invalidate(peerAccessControlListProvider);
    // The result is reported only while the page is still there.
    if (!self)
        co_return;
    if (!removed)
        ScaffoldMessengerX::showError(*container, i18n::tr(container, QStringLiteral("lan.remove_failed_msg"),
                                                           QStringLiteral("移除失败：{error}"),
                                                           {{QStringLiteral("error"), removed.failure()}}));
    else
        ScaffoldMessengerX::showSuccess(*container, i18n::tr(container, QStringLiteral("lan.access_control_removed"),
                                                             QStringLiteral("访问控制已移除")));
}
