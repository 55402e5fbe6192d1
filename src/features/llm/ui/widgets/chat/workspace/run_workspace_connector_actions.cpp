/*
 * Shows connector action records as cards inside one expandable section, each with its state,
 * target, run binding, start and cancel buttons and a nested audit trail. New records arrive
 * through setRecords, which replaces the list and has rebuild recreate the cards from scratch.
 * What must outlive a rebuild is therefore kept outside the cards: m_openEvents remembers which
 * audit trails are open, and m_inFlight holds the ids of actions with a running request. A button
 * click enters mutate, which marks the id, redraws, awaits the gateway and, on success,
 * invalidates the providers whose data the change affects.
 */
#include "features/llm/ui/widgets/chat/workspace/run_workspace_connector_actions.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/run_approval_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

// Converts protobuf text, which is UTF-8 in a std::string, to a QString; an empty field gives an
// empty string. The ids made here serve as keys in m_inFlight and as suffixes of object names, so
// both must go through the same conversion to match.
QString wire(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace

// Builds the lasting frame once: the section and its count label. The cards come from the closing
// call to rebuild, which needs m_section to exist already.
RunWorkspaceConnectorActions::RunWorkspaceConnectorActions(ProviderContainer &container,
                                                           QList<llmpb::ConnectorActionAuditRecord> records,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_records(std::move(records))
{
    setObjectName(MCPDebugKeys::llmConnectorActions());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const I18nService i18n = run_workspace::i18nOf(container);
    // Starts empty because rebuild writes the count. It finds this label by its object name, so
    // the name must be set before the first rebuild.
    auto *subtitle = run_workspace::smallText(this, QString());
    subtitle->setObjectName(MCPDebugKeys::connectorActionsCount());
    m_section = new run_workspace::ExpandableEntry(QStringLiteral("link"),
                                                   i18n.tr(QStringLiteral("connector.actions.title")), subtitle, this);
    m_section->setObjectName(MCPDebugKeys::connectorActionAuditSection());
    // The starting state is derived from the first records alone. setRecords does not evaluate it
    // again, so a section the user has opened or closed stays that way when new records arrive.
    m_section->setExpanded(run_approval::connectorSectionStartsExpanded(m_records));
    column->addWidget(m_section);
    rebuild();
}

RunWorkspaceConnectorActions::~RunWorkspaceConnectorActions() = default;

// Reports the outer section; the audit trails inside the cards have their own state in
// m_openEvents.
bool RunWorkspaceConnectorActions::isExpanded() const
{
    return m_section->isExpanded();
}

// Takes the list as a full replacement, not as additions: an action absent from it loses its card.
// Ids in m_inFlight are left alone, so a card redrawn during a request still has disabled buttons.
void RunWorkspaceConnectorActions::setRecords(QList<llmpb::ConnectorActionAuditRecord> records)
{
    m_records = std::move(records);
    rebuild();
}

// Recreates the cards from m_records in list order. Also called by mutate without new records, to
// show buttons as disabled or enabled again.
void RunWorkspaceConnectorActions::rebuild()
{
    const I18nService i18n = run_workspace::i18nOf(m_container);
    if (auto *count = m_section->findChild<QLabel *>(MCPDebugKeys::connectorActionsCount()))
        count->setText(i18n.tr(QStringLiteral("connector.actions.count"), {},
                               {{QStringLiteral("count"), QString::number(m_records.size())}}));
    // Saves the open state before the old cards go, since the widgets are its source. For example,
    // if the user opened "connector-action-events-a7", that name enters the set here and
    // buildRecordEvents opens the new entry of the same name. Names whose record has left the list
    // are not removed, so a returning record opens as it was.
    for (const run_workspace::ExpandableEntry *events : m_section->findChildren<run_workspace::ExpandableEntry *>()) {
        if (events == m_section)
            continue;
        if (events->isExpanded())
            m_openEvents.insert(events->objectName());
        else
            m_openEvents.remove(events->objectName());
    }
    // This can run inside the clicked signal of a button being cleared, because mutate calls
    // rebuild before its first suspension. The clearing must therefore keep that button alive
    // until its signal handler has returned.
    clearLayout(m_section->body());
    for (const llmpb::ConnectorActionAuditRecord &record : std::as_const(m_records))
        m_section->body()->addWidget(buildRecord(record, m_section));
}

// Assembles one card from top to bottom: head, target, binding, optional waiting note, buttons,
// audit trail. The helpers append to the same column, so their call order is the visual order.
QWidget *RunWorkspaceConnectorActions::buildRecord(const llmpb::ConnectorActionAuditRecord &record, QWidget *parent)
{
    const I18nService i18n = run_workspace::i18nOf(m_container);
    const ThemeData &theme = ThemeContextX::of(this);
    const llmpb::ConnectorAction &action = record.action();
    const QString id = wire(action.action_id());
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("connector-action-") + id);
    // The selector names this one card by its object name. QLabel derives from QFrame, so a bare
    // QFrame rule would also draw the border around the labels inside.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                            .arg(card->objectName(), theme.colorScheme.outlineVariant.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);

    buildRecordHead(record, card, column);

    QLabel *target = run_workspace::smallLabel(run_approval::connectorTargetLabel(i18n, action),
                                               theme.colorScheme.onSurfaceVariant, card);
    target->setObjectName(MCPDebugKeys::connectorActionTarget());
    column->addWidget(target);
    // Ties the card to its run and action by their raw ids; the text is selectable so that they
    // can be copied.
    QLabel *binding = run_workspace::smallLabel(
        i18n.tr(QStringLiteral("connector.actions.run_binding"), {},
                {{QStringLiteral("run"), wire(action.run_id())}, {QStringLiteral("action"), id}}),
        theme.colorScheme.onSurfaceVariant, card);
    binding->setObjectName(MCPDebugKeys::connectorActionBinding());
    binding->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(binding);
    // The note exists only when there is something to wait for; an empty optional adds no label
    // and leaves no gap.
    if (const std::optional<QString> waiting = run_approval::connectorWaitingText(i18n, record)) {
        QLabel *note = run_workspace::smallLabel(*waiting, theme.colorScheme.onSurface, card);
        note->setObjectName(MCPDebugKeys::connectorActionWaiting());
        column->addWidget(note);
    }

    buildRecordButtons(record, card, column);
    buildRecordEvents(record, card, column);
    return card;
}

// Lays out icon, title and state chip in a row. The title takes the spare width and may wrap,
// while icon and chip are aligned to the top so that they stay beside its first line.
void RunWorkspaceConnectorActions::buildRecordHead(const llmpb::ConnectorActionAuditRecord &record, QWidget *card,
                                                   QVBoxLayout *column)
{
    const I18nService i18n = run_workspace::i18nOf(m_container);
    const ThemeData &theme = ThemeContextX::of(this);
    const llmpb::ConnectorAction &action = record.action();
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(
        run_workspace::iconLabel(card, run_approval::connectorStateIcon(action.state()), theme.colorScheme.primary, 18),
        0, Qt::AlignTop);
    auto *title = new QLabel(run_approval::connectorTitle(i18n, action), card);
    title->setObjectName(MCPDebugKeys::connectorActionTitle());
    title->setWordWrap(true);
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurface, 1.0, 600));
    head->addWidget(title, 1);
    auto *chip = new QLabel(run_approval::connectorStateLabel(i18n, action.state()), card);
    chip->setObjectName(MCPDebugKeys::connectorActionState());
    chip->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid %1; border-radius: 6px; padding: 1px 6px; %2 }")
            .arg(theme.colorScheme.outlineVariant.name(),
                 ThemeContextX::textCss(theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant)));
    head->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(head);
}

// Offers start and cancel independently, as the approval rules allow for the record, so a card can
// have both, one or neither.
void RunWorkspaceConnectorActions::buildRecordButtons(const llmpb::ConnectorActionAuditRecord &record, QWidget *card,
                                                      QVBoxLayout *column)
{
    const I18nService i18n = run_workspace::i18nOf(m_container);
    const ThemeData &theme = ThemeContextX::of(this);
    const llmpb::ConnectorAction &action = record.action();
    const QString id = wire(action.action_id());
    // Keyed by action id, not by operation: while a start is running, cancel is disabled too, and
    // the reverse.
    const bool busy = m_inFlight.contains(id);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    if (run_approval::connectorOffersStart(record)) {
        auto *start =
            new QPushButton(AppIcons::icon(QStringLiteral("play_arrow"), theme.colorScheme.onSecondaryContainer, 18),
                            i18n.tr(QStringLiteral("connector.actions.start")), card);
        start->setObjectName(QStringLiteral("connector-action-start-") + id);
        start->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px; "
                           "padding: 4px 12px; } QPushButton:disabled { color: %3; }")
                .arg(theme.colorScheme.secondaryContainer.name(), theme.colorScheme.onSecondaryContainer.name(),
                     ThemeContextX::cssColor(theme.colorScheme.onSurface, 0.38)));
        start->setEnabled(!busy);
        // Captures the action by value, because setRecords may replace the record it came from
        // while the button still exists. The set is checked again at the click, since busy only
        // reflects the moment the button was built.
        connect(start, &QPushButton::clicked, this, [this, action] {
            if (!m_inFlight.contains(wire(action.action_id())))
                fireAndForget(mutate(action, Operation::start));
        });
        buttons->addWidget(start);
    }
    if (run_approval::connectorOffersCancel(record)) {
        auto *cancel = new QPushButton(AppIcons::icon(QStringLiteral("cancel"), theme.colorScheme.primary, 18),
                                       i18n.tr(QStringLiteral("connector.actions.cancel")), card);
        cancel->setObjectName(QStringLiteral("connector-action-cancel-") + id);
        cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                             "border-radius: 6px; padding: 4px 12px; } QPushButton:disabled { color: "
                                             "%3; }")
                                  .arg(theme.colorScheme.primary.name(), theme.colorScheme.outline.name(),
                                       ThemeContextX::cssColor(theme.colorScheme.onSurface, 0.38)));
        cancel->setEnabled(!busy);
        connect(cancel, &QPushButton::clicked, this, [this, action] {
            if (!m_inFlight.contains(wire(action.action_id())))
                fireAndForget(mutate(action, Operation::cancel));
        });
        buttons->addWidget(cancel);
    }
    // The count is taken before the stretch is added, as a stretch is a layout item as well. With
    // one button the count is 1 and the column takes over the row; with none it is 0.
    if (buttons->count() > 0) {
        buttons->addStretch(1);
        column->addLayout(buttons);
    } else {
        // The row has no parent and was not added to the column, so nothing else would free it.
        delete buttons;
    }
}

// Adds a dividing line and the collapsible audit trail, with the action digest as its subtitle.
void RunWorkspaceConnectorActions::buildRecordEvents(const llmpb::ConnectorActionAuditRecord &record, QWidget *card,
                                                     QVBoxLayout *column)
{
    const I18nService i18n = run_workspace::i18nOf(m_container);
    const ThemeData &theme = ThemeContextX::of(this);
    const llmpb::ConnectorAction &action = record.action();
    const QString id = wire(action.action_id());
    auto *rule = new QWidget(card);
    rule->setAttribute(Qt::WA_StyledBackground);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(theme.colorScheme.outlineVariant.name()));
    column->addWidget(rule);
    // The digest field holds raw bytes, turned into hex for display. A SHA-256 value is 32 bytes,
    // which takes 64 hex digits, so the label shortens it when the card is narrow.
    auto *digest = new ElidingLabel(nullptr);
    digest->setObjectName(MCPDebugKeys::connectorActionDigest());
    digest->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
    digest->setFullText(i18n.tr(
        QStringLiteral("connector.actions.digest"), {},
        {{QStringLiteral("digest"), run_approval::hexText(QByteArray::fromStdString(action.action_sha256()))}}));
    auto *events =
        new run_workspace::ExpandableEntry(QString(), i18n.tr(QStringLiteral("connector.actions.audit")), digest, card);
    events->setObjectName(QStringLiteral("connector-action-events-") + id);
    // Tiles follow the order of the record; nothing is sorted by sequence number here.
    for (const llmpb::ConnectorActionAuditEvent &event : record.events())
        events->body()->addWidget(eventTile(event, events));
    // Restores what rebuild saved. An entry not seen before is not in the set and starts closed.
    events->setExpanded(m_openEvents.contains(events->objectName()));
    column->addWidget(events);
}

// Builds one audit row: the sequence number in a badge, then the state above its subtitle.
QWidget *RunWorkspaceConnectorActions::eventTile(const llmpb::ConnectorActionAuditEvent &event, QWidget *parent)
{
    const I18nService i18n = run_workspace::i18nOf(m_container);
    const ThemeData &theme = ThemeContextX::of(this);
    auto *row = new QWidget(parent);
    row->setObjectName(MCPDebugKeys::connectorActionEvent());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto *badge = new QLabel(QString::number(event.sequence()), row);
    badge->setObjectName(MCPDebugKeys::connectorActionEventSequence());
    badge->setAlignment(Qt::AlignCenter);
    // The 11 px radius is half of the 22 px minimum, so a short number such as 7 sits in a circle;
    // a long number widens the badge into a pill.
    badge->setMinimumSize(22, 22);
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 11px; padding: 0 4px; %3 }")
            .arg(theme.colorScheme.secondaryContainer.name(), theme.colorScheme.onSecondaryContainer.name(),
                 ThemeContextX::textCss(theme.textTheme.labelSmall, theme.colorScheme.onSecondaryContainer)));
    layout->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *state = new QLabel(run_approval::connectorStateLabel(i18n, event.state()), row);
    state->setObjectName(MCPDebugKeys::connectorActionEventState());
    state->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurface, 1.0, 600));
    texts->addWidget(state);
    QLabel *subtitle = run_workspace::smallLabel(run_approval::connectorEventSubtitle(i18n, event),
                                                 theme.colorScheme.onSurfaceVariant, row);
    subtitle->setObjectName(MCPDebugKeys::connectorActionEventSubtitle());
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    return row;
}

// Runs one start or cancel request. The action is a by-value parameter so that the coroutine keeps
// its own copy after the clicked button and its lambda are gone.
QCoro::Task<> RunWorkspaceConnectorActions::mutate(llmpb::ConnectorAction action, Operation operation)
{
    // The widget can be destroyed while the request is pending, so self is tested before members
    // are used after the await. The container is bound to a local reference here, since reading
    // m_container later would go through a possibly dead this.
    QPointer<RunWorkspaceConnectorActions> self(this);
    ProviderContainer &container = m_container;
    const QString id = wire(action.action_id());
    // Marked before the redraw, so the new buttons come up disabled and a second click is refused.
    // The id was copied out above because the action is moved into the gateway call.
    m_inFlight.insert(id);
    rebuild();
    ConnectorGateway *gateway = container.read(connectorGatewayProvider);
    // Just one branch of the conditional runs, so the action is moved once.
    auto call = awaitOutcome(operation == Operation::start ? gateway->startAction(std::move(action))
                                                           : gateway->cancelAction(std::move(action)),
                             publicFailure);
    const Outcome<void> done = co_await call;
    // A successful change concerns other views as well, so the providers are invalidated even if
    // this widget is gone. The error message, by contrast, is shown only while the widget still
    // exists.
    if (done) {
        container.invalidate(currentConnectorActionsProvider);
        container.invalidate(currentRunWorkspaceProvider);
        container.invalidate(pendingRunApprovalsProvider);
    } else if (self) {
        container.notifier(appFeedbackProvider)
            .error(run_workspace::i18nOf(container).tr(QStringLiteral("connector.actions.failed"), {},
                                                       {{QStringLiteral("error"), done.failure()}}));
    }
    // Runs after success and failure alike, otherwise the buttons would stay disabled. The redraw
    // uses whatever m_records holds by now, which may be newer than at the click.
    if (self) {
        self->m_inFlight.remove(id);
        self->rebuild();
    }
}
