/*
 * Builds the software environment page from a SoftwareInfo value. createSoftwareEnvPage binds the
 * provider to a builder, and softwareEnvContent turns a value into widgets: a lone notice card
 * when the state is not ready, otherwise the setup guide, a card per item and a totals card. The
 * guide does no repair or refresh itself; it emits signals, which softwareEnvContent connects to
 * the repair flow and to the refresh callback. That callback comes from the page binding and is
 * passed down to the header button, the guide and the repair flow. The container is kept by
 * reference throughout, so it must outlive these widgets.
 */
#include "features/environment/ui/software/software_section.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/environment.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "features/environment/presentation/providers/environment_providers.h"
#include "features/environment/ui/software/software_repair_flow.h"
#include "features/environment/ui/widgets/environment_section_view.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

namespace View = EnvironmentSectionView;
using View::iconLabel;
using View::text;

QWidget *capabilityChip(ProviderContainer &c, const SoftwareCapability &group)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual();
    // A missing capability is shown as a warning, not as an error. The same colour serves the
    // background, border, icon and text, so the chip changes as a whole.
    const QColor color = group.ready ? status.success : status.warning;
    auto *chip = new QFrame;
    chip->setObjectName(MCPDebugKeys::softwareCapabilityChip());
    chip->setProperty("ready", group.ready);
    // The id selector keeps the border and background on the frame itself. Without a selector the
    // rule would also reach the child labels. It matches only while the object name set above
    // equals the name in the rule.
    chip->setStyleSheet(
        QStringLiteral("#software_capability_chip { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(ThemeContextX::cssColor(color, 0.1), ThemeContextX::cssColor(color, 0.5)));
    auto *line = new QHBoxLayout(chip);
    line->setContentsMargins(10, 4, 12, 4);
    line->setSpacing(6);
    line->addWidget(iconLabel(QString::fromLatin1(group.icon), color, 16));
    auto *label = View::label(text(c, group.key, group.label), ThemeContextX::of().textTheme.labelMedium, color, 700);
    label->setObjectName(MCPDebugKeys::softwareCapabilityLabel());
    line->addWidget(label);
    return chip;
}

// Makes the warning box that names the software needing action. An item displayed as "Git" gives
// the line "• Git — 未安装". The caller leaves the box out when there is nothing to list.
QWidget *actionList(ProviderContainer &c, const QList<SoftwareItem> &items)
{
    const ThemeData &theme = ThemeContextX::of();
    const StatusVisualTheme status = ThemeContextX::statusVisual();
    auto *box = new QFrame;
    box->setObjectName(MCPDebugKeys::softwareActionList());
    box->setStyleSheet(QStringLiteral("#software_action_list { background: %1; border-radius: 8px; }")
                           .arg(ThemeContextX::cssColor(status.warning, 0.08)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    column->addWidget(View::label(text(c, "environment.software.needs_action", "需要处理"), theme.textTheme.bodyMedium,
                                  theme.colorScheme.onSurface, 700));
    const QString notInstalled = text(c, "environment.software.not_installed", "未安装");
    for (const SoftwareItem &item : items) {
        QLabel *entry = View::label(QStringLiteral("• ") + item.displayName + QStringLiteral(" — ") + notInstalled,
                                    theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        entry->setObjectName(MCPDebugKeys::softwareActionEntry());
        column->addWidget(entry);
    }
    return box;
}

// The returned button has no parent yet; it gets one when the caller adds it to a layout that
// belongs to a widget. The "variant" property carries the look as a string, so the icon colour has
// to be chosen to suit it: onPrimary goes with "filled", primary with "outlined".
QPushButton *button(const QString &icon, const QString &label, const char *objectName, const char *variant,
                    const QColor &iconColor)
{
    auto *b = new QPushButton(AppIcons::icon(icon, iconColor, 18), label);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setProperty("variant", QString::fromLatin1(variant));
    return b;
}

// Makes a card with two or three rows: version and status are always there, and the guide row is
// added only for an item that needs action.
QWidget *softwareCard(ProviderContainer &c, const SoftwareItem &item, const QString &platform)
{
    const QString unknown = text(c, "environment.unknown", "未知");
    QList<EnvRow> rows{
        {text(c, "environment.software.version", "版本"), item.version.isEmpty() ? unknown : item.version},
        {text(c, "environment.software.status", "状态"),
         item.installed ? text(c, "environment.software.installed", "已安装")
                        : text(c, "environment.software.not_installed", "未安装")}};
    if (item.needsAction()) {
        // The guide text depends on the platform. If there is none, the row stays and reads
        // "unknown", so the user can see that the item needs action but has no instructions.
        const QString guide = item.installGuideForPlatform(platform);
        rows.append({text(c, "environment.software.guide", "安装指引"), guide.isEmpty() ? unknown : guide});
    }
    QWidget *card = View::card(item.displayName.isEmpty() ? item.name : item.displayName, rows, 110);
    // The property holds the raw name even when the title shows the display name, so a card can be
    // found without depending on displayed text.
    card->setProperty("softwareName", item.name);
    return card;
}

// Stands in for the guide and item cards when the environment is not ready. Its text is the
// message in the info value; only the icon is chosen here.
QWidget *noticeCard(const SoftwareInfo &info)
{
    const ThemeData &theme = ThemeContextX::of();
    auto *card = new QFrame;
    card->setObjectName(MCPDebugKeys::softwareNotice());
    card->setStyleSheet(QStringLiteral("#software_notice { border: 1px solid %1; border-radius: 12px; }")
                            .arg(ThemeContextX::cssColor(theme.colorScheme.outlineVariant)));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(16, 14, 16, 14);
    line->setSpacing(12);
    // Only the login state gets the lock. Other states that are not ready share the info icon.
    const bool locked = info.state == SoftwareEnvironmentState::loginRequired;
    QLabel *icon =
        iconLabel(locked ? QStringLiteral("lock") : QStringLiteral("info_outline"), theme.colorScheme.primary, 22);
    // The property value is not always the glyph name: the glyph "info_outline" is recorded as
    // "info". Code that reads the property must compare with "lock" or "info".
    icon->setProperty("icon", locked ? QStringLiteral("lock") : QStringLiteral("info"));
    icon->setObjectName(MCPDebugKeys::softwareNoticeIcon());
    // Top alignment keeps the icon beside the first line when the message wraps over several.
    line->addWidget(icon, 0, Qt::AlignTop);
    QLabel *message = View::label(info.message, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
    message->setObjectName(MCPDebugKeys::softwareNoticeMessage());
    message->setWordWrap(true);
    line->addWidget(message, 1);
    return card;
}

} // namespace

// Moves the info into m_info, so the body must read m_info; the parameter is left in a moved-from
// state. The ready heading and the chips are built in any case, while the action list and the
// buttons depend on pending software. The widgets are built once, so new data needs a new guide.
SoftwareSetupGuide::SoftwareSetupGuide(ProviderContainer &container, SoftwareInfo info, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_info(std::move(info))
{
    ProviderContainer &c = container;
    const ThemeData &theme = ThemeContextX::of();
    const StatusVisualTheme status = ThemeContextX::statusVisual();
    setObjectName(MCPDebugKeys::softwareSetupGuide());
    setStyleSheet(QStringLiteral("#SoftwareSetupGuide { border: 1px solid %1; border-radius: 12px; }")
                      .arg(ThemeContextX::cssColor(status.successBorder)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(iconLabel(QStringLiteral("verified"), status.success, 24), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(View::label(text(c, "environment.software.ready_title", "环境已就绪"), theme.textTheme.titleSmall,
                                  theme.colorScheme.onSurface, 700));
    QLabel *subtitle = View::label(
        text(c, "environment.software.ready_subtitle", "关键软件依赖已满足，MCP 工具安装和文档处理能力可以正常使用。"),
        theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    head->addLayout(titles, 1);
    column->addLayout(head);

    auto *chips = new QWidget;
    chips->setObjectName(MCPDebugKeys::softwareCapabilities());
    auto *wrap = new WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    // A chip is made for each group returned, ready or not, so a missing capability stays visible
    // in the warning colour.
    for (const SoftwareCapability &group : softwareCapabilityGroups(m_info))
        wrap->addWidget(capabilityChip(c, group));
    column->addWidget(chips);

    // With nothing pending the guide ends after the chips. It then has no copy, install or retry
    // button, and refreshing is left to the button in the page header.
    const QList<SoftwareItem> pending = m_info.actionRequiredSoftware();
    if (pending.isEmpty())
        return;
    column->addWidget(actionList(c, pending));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton *copy = button(QStringLiteral("content_copy"),
                               text(c, "environment.software.copy_all_guides", "复制全部指引"),
                               MCPDebugKeys::text::environmentSoftwareCopyGuide, "outlined", theme.colorScheme.primary);
    connect(copy, &QPushButton::clicked, this, &SoftwareSetupGuide::copyAllGuides);
    // The equal stretch of 1 here and on the install button splits the row's width between the
    // two.
    buttons->addWidget(copy, 1);
    QPushButton *install =
        button(QStringLiteral("auto_fix_high"), text(c, "environment.software.auto_install", "一键安装/修复"),
               MCPDebugKeys::text::environmentSoftwareAutoInstall, "filled", theme.colorScheme.onPrimary);
    connect(install, &QPushButton::clicked, this, &SoftwareSetupGuide::startRepair);
    buttons->addWidget(install, 1);
    column->addLayout(buttons);
    QPushButton *retry = button(QStringLiteral("refresh"), text(c, "environment.retry", "重新检测"),
                                MCPDebugKeys::text::environmentSoftwareRetry, "outlined", theme.colorScheme.primary);
    // Connects a signal straight to a signal: the click is passed on as refreshRequested, and its
    // checked argument is dropped because that signal takes none.
    connect(retry, &QPushButton::clicked, this, &SoftwareSetupGuide::refreshRequested);
    column->addWidget(retry);
}

SoftwareSetupGuide::~SoftwareSetupGuide() = default;

void SoftwareSetupGuide::copyAllGuides()
{
    const QString guides =
        softwareGuidesText(m_info, text(m_container, "environment.software.not_installed", "未安装"));
    // The platform may provide no clipboard, so the pointer is tested before it is used.
    if (Clipboard *clipboard = Platform::instance().clipboard.get())
        clipboard->setText(guides);
    ScaffoldMessengerX::showSuccess(m_container,
                                    text(m_container, "environment.software.guide_copied", "安装指引已复制到剪贴板"));
}

// Collects the names at click time and only announces them; the connected code runs the repair.
// Items without a name are skipped because the name is what the plan is requested by: "node", ""
// and "uv" become "node" and "uv". If no names are left the signal is still emitted, and the
// repair flow answers an empty list with a notice.
void SoftwareSetupGuide::startRepair()
{
    QStringList names;
    for (const SoftwareItem &item : m_info.actionRequiredSoftware()) {
        if (!item.name.isEmpty())
            names.append(item.name);
    }
    Q_EMIT repairRequested(names);
}

// Builds a complete new widget tree for one info value and updates nothing in place. An empty
// onRefresh is accepted.
QWidget *softwareEnvContent(ProviderContainer &c, const SoftwareInfo &info, const std::function<void()> &onRefresh)
{
    const bool ready = info.state == SoftwareEnvironmentState::ready;
    QList<QWidget *> cards;
    if (!ready) {
        cards.append(noticeCard(info));
    } else {
        auto *guide = new SoftwareSetupGuide(c, info);
        // An empty std::function would throw when called, so the connection is made only if there
        // is something to call.
        if (onRefresh)
            QObject::connect(guide, &SoftwareSetupGuide::refreshRequested, guide, onRefresh);
        // The refresh after an installation runs even when the guide is gone by then.
        QObject::connect(guide, &SoftwareSetupGuide::repairRequested, guide,
                         [&c, guide, onRefresh](const QStringList &names) {
                             // This slot is not a coroutine and cannot await the task, so it
                             // returns while dialogs or service calls of the flow are still
                             // pending.
                             fireAndForget(runSoftwareRepair(c, QPointer<QWidget>(guide), names, onRefresh));
                         });
        cards.append(guide);
        for (const SoftwareItem &item : info.items)
            cards.append(softwareCard(c, item, info.platform));
        const QString unknown = text(c, "environment.unknown", "未知");
        cards.append(View::card(
            text(c, "environment.software.overview", "检测概览"),
            {{text(c, "environment.software.installed", "已安装"), QString::number(info.installedCount)},
             {text(c, "environment.software.total", "总数"), QString::number(info.totalCount)},
             {text(c, "environment.software.platform", "平台"), info.platform.isEmpty() ? unknown : info.platform}},
            110));
    }
    // With 5 of 7 items installed the summary reads "5/7 已安装". When the state is not ready the
    // counts are left out, and the message appears here as well as in the notice card.
    const QString summary = ready ? QString::number(info.installedCount) + QLatin1Char('/')
                                        + QString::number(info.totalCount)
                                        + text(c, "environment.software.installed_suffix", " 已安装")
                                  : info.message;
    QWidget *content = View::content(QStringLiteral("description"), text(c, "environment.software.title", "软件环境"),
                                     summary, text(c, "environment.refresh", "Refresh"), {}, cards, onRefresh);
    // The shared content builder names its refresh button with a general key. It is looked up by
    // that key and then given this section's own, so the lookup must come before the rename, and
    // it relies on the builder having made a QToolButton of that name.
    auto *refresh = content->findChild<QToolButton *>(MCPDebugKeys::environmentRefresh());
    refresh->setObjectName(MCPDebugKeys::environmentSoftwareRefresh());
    // Refreshing is blocked only while a login is required; in other states that are not ready the
    // user can try again from here.
    refresh->setEnabled(info.state != SoftwareEnvironmentState::loginRequired);
    return content;
}

// The builder passed here gets an info value and a refresh function, which becomes the onRefresh
// of softwareEnvContent. It captures the container by reference and may run after this function
// has returned, so the container must live at least as long as the page.
QWidget *createSoftwareEnvPage(ProviderContainer &container, QWidget *parent)
{
    auto *page = new EnvironmentSectionPage(container, parent);
    page->setObjectName(MCPDebugKeys::softwareEnvPage());
    bindEnvironmentSection<SoftwareInfo>(page, softwareEnvProvider, 2,
                                         [&container](const SoftwareInfo &info, const std::function<void()> &refresh) {
                                             return softwareEnvContent(container, info, refresh);
                                         });
    return page;
}
