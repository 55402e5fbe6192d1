/*
 * Shows one approval of a run with the controls its state allows, and carries out the user's
 * decision or answer. The approval, the typed fields, the chip choices and the busy flag are the
 * state, and rebuild() redraws the whole tile from them after each change. Only the text fields
 * survive a redraw, so typed text is not lost. A timer moves the tile's notion of now forward
 * while a countdown runs, and a listener on the run's automatic approval flag can approve without
 * a click. Decisions and answers run as coroutines that work on a copy of the approval, since the
 * tile may be given another one or be destroyed during the wait.
 */
#include "features/llm/ui/widgets/chat/workspace/run_workspace_approval_tile.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/file_utils_providers.h"
#include "core/utils/file_utils_service.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/filter_chip.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_run_list_providers.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/run_approval_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_tile.h"
#include "protocol/llm/connector_requests.h"

#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

// Handles the two kinds of input that textFieldFor creates. Another widget, or none, gives an
// empty text.
QString fieldText(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(field))
        return edit->toPlainText();
    return {};
}

// Overwrites what a field holds before it lets it go.
void wipeField(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setText(QString(line->text().size(), QChar(u'\0')));
        line->clear();
    } else if (auto *edit = qobject_cast<QPlainTextEdit *>(field)) {
        edit->clear();
    }
}

} // namespace

// The order matters: resetCountdown sets the time that rebuild uses to choose the controls.
// rebuild ends by checking the automatic approval, so a flag that was already set for the run also
// applies to a newly created tile.
RunWorkspaceApprovalTile::RunWorkspaceApprovalTile(ProviderContainer &container, RunApproval approval, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_approval(std::move(approval))
    , m_alive(std::make_shared<bool>(true))
{
    setObjectName(MCPDebugKeys::llmRunApproval(m_approval.id));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    resetCountdown();
    watchAutoApproval();
    rebuild();
}

RunWorkspaceApprovalTile::~RunWorkspaceApprovalTile()
{
    *m_alive = false;
    // The timer goes first so no tick can reach a tile that is being torn down. The fields still
    // exist here, because child widgets are deleted later by the base class.
    m_timer.reset();
    wipeSecretFields();
}

// Takes newer data for the same approval or a different approval altogether. With the same id the
// typed answers and choices stay, while a different id drops them.
void RunWorkspaceApprovalTile::setApproval(RunApproval approval)
{
    // Both comparisons need the old approval and so come before the move below.
    const bool sameId = approval.id == m_approval.id;
    const bool restart = !sameId || approval.autoResolutionTimeout != m_approval.autoResolutionTimeout
                         || approval.status != m_approval.status;
    // An unchanged approval causes no redraw, so frequent refreshes from outside do not disturb
    // someone who is typing.
    if (approval == m_approval)
        return;
    m_approval = std::move(approval);
    if (!sameId) {
        // The answers belong to the approval they were typed for.
        clearAnswers();
        setObjectName(MCPDebugKeys::llmRunApproval(m_approval.id));
    }
    // A new id, timeout or status makes the approval open to a decision again and restarts the
    // clock. Other changes, such as a reworded question, leave both the timer and the resolved
    // mark alone.
    if (restart) {
        m_resolved = false;
        resetCountdown();
    }
    watchAutoApproval();
    rebuild();
}

// Covers typed answers only. Chosen options and yes or no answers are kept elsewhere, so their
// questions give an empty text here, as an unknown id does.
QString RunWorkspaceApprovalTile::answerText(const QString &questionId) const
{
    const QPointer<QWidget> field = m_fields.value(questionId);
    return field ? fieldText(field) : QString();
}

void RunWorkspaceApprovalTile::resetCountdown()
{
    m_timer.reset();
    // Read even when no countdown follows, because rebuild uses this time for the controls and the
    // summary.
    m_now = m_container.read(clockProvider)->now();
    if (!run_approval::needsCountdown(m_approval))
        return;
    std::weak_ptr<bool> alive = m_alive;
    QPointer<RunWorkspaceApprovalTile> self(this);
    m_timer = m_container.read(timerFactoryProvider)->periodic(std::chrono::seconds(1), [alive, self] {
        if (alive.expired() || !self)
            return;
        self->tick();
    });
}

// Runs once a second while a countdown is active. It redraws the tile only when the passing time
// changes which controls are shown, and otherwise replaces just the detail text, so focus and
// cursor stay put on most ticks.
void RunWorkspaceApprovalTile::tick()
{
    // A tile that is neither visible nor has a parent is shown nowhere, so its timer ends. A
    // hidden tile inside a parent keeps counting, because it may be shown again.
    if (!isVisible() && !parentWidget()) {
        m_timer.reset();
        return;
    }
    // Computed with the old time, before the next line moves it forward. Comparing the two lists
    // is what reveals a control that has just appeared or expired.
    const QList<run_approval::Control> before = run_approval::shownControls(m_approval, m_now);
    m_now = m_container.read(clockProvider)->now();
    const bool expired = run_approval::autoResolutionExpired(m_approval, m_now);
    if (run_approval::shownControls(m_approval, m_now) != before)
        rebuild();
    else
        refreshDetail();
    // Stopping the timer makes this happen once per countdown. The lists are then read again,
    // since the approval's state may have changed when its time ran out.
    if (expired) {
        m_timer.reset();
        // Invalidating can lead to this tile being replaced, so the container is reached through a
        // local reference and not through the member each time.
        ProviderContainer &container = m_container;
        container.invalidate(currentProjectRunListProvider);
        container.invalidate(currentRunWorkspaceProvider);
        container.invalidate(pendingRunApprovalsProvider);
    }
}

// Changes the text in place and leaves the buttons and input fields untouched.
void RunWorkspaceApprovalTile::refreshDetail()
{
    if (m_tile)
        m_tile->setDetailText(run_approval::approvalSummary(run_workspace::i18nOf(m_container), m_approval, m_now,
                                                            m_container.read(languageProvider)));
}

void RunWorkspaceApprovalTile::watchAutoApproval()
{
    // The listener belongs to the run and not to the approval, so a further approval of the same
    // run keeps it.
    if (m_approval.runId == m_autoWatchRun && m_autoWatch)
        return;
    // The old run's listener ends before a new one is set up. With an empty run id none follows,
    // and the next call tries again because there is no watch.
    m_autoWatch.reset();
    m_autoWatchRun = m_approval.runId;
    if (m_approval.runId.isEmpty())
        return;
    QPointer<RunWorkspaceApprovalTile> self(this);
    m_autoWatch.emplace(
        m_container.listen(runAutoApprovalProvider(m_approval.runId), [self](const bool *, const bool &) {
            if (self)
                self->maybeScheduleAutoApproval();
        }));
}

// Called after each redraw and whenever the run's flag changes, so it has to be harmless when
// repeated. It does nothing while a decision is running, already made or already scheduled.
void RunWorkspaceApprovalTile::maybeScheduleAutoApproval()
{
    if (m_approval.runId.isEmpty() || m_busy || m_resolved || m_autoScheduled)
        return;
    // The run's flag alone is not enough: the approval must also be of a kind that the rules apply
    // automatically.
    if (!m_container.read(runAutoApprovalProvider(m_approval.runId)) || !run_approval::appliesAutomatically(m_approval))
        return;
    m_autoScheduled = true;
    QPointer<RunWorkspaceApprovalTile> self(this);
    // Deferred to the event loop because this is called at the end of rebuild(), and resolve()
    // calls rebuild() itself. A direct call would nest one redraw in another.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_autoScheduled = false;
        // Checked again because a click or a new approval may have come in between scheduling and
        // running.
        if (self->m_busy || self->m_resolved || !run_approval::appliesAutomatically(self->m_approval))
            return;
        fireAndForget(self->resolve(RunApprovalDecision::approve));
    });
}

// Forgets typed text, chosen options and yes or no answers together, so none of them can be sent
// with a different approval.
void RunWorkspaceApprovalTile::clearAnswers()
{
    // Has to come before the map is cleared, because the map is how the secret fields are found.
    wipeSecretFields();
    for (const QPointer<QWidget> &field : std::as_const(m_fields)) {
        if (field) {
            // Hidden and detached at once, so the field is out of the tile before its delayed
            // deletion takes place.
            field->hide();
            field->setParent(nullptr);
            field->deleteLater();
        }
    }
    m_fields.clear();
    m_selections.clear();
    m_booleans.clear();
}

// A secret field is recognised by its echo mode, which textFieldFor sets to Password. Ordinary
// answers are multi-line fields and keep their text, so this can run after sending without
// emptying them.
void RunWorkspaceApprovalTile::wipeSecretFields()
{
    for (const QPointer<QWidget> &field : std::as_const(m_fields)) {
        if (field && qobject_cast<QLineEdit *>(field)
            && static_cast<QLineEdit *>(field.data())->echoMode() != QLineEdit::Normal)
            wipeField(field);
    }
}

// Draws the tile anew from the current state: it rescues the text fields, clears the layout, turns
// each allowed control into a button and finally adds the questions and the answer row. It reads
// m_now and not the clock, so controls and summary agree on the time.
void RunWorkspaceApprovalTile::rebuild()
{
    // Fields outlive the tile frame they sit in.
    for (const QPointer<QWidget> &field : std::as_const(m_fields)) {
        // Moved out of the old tile before clearLayout removes it, otherwise the field and its
        // text would go with it. Changing the parent hides the field, and questionField shows it
        // again.
        if (field)
            field->setParent(this);
    }
    clearLayout(m_layout);
    m_tile = nullptr;
    const I18nService i18n = run_workspace::i18nOf(m_container);
    const ThemeData &theme = ThemeContextX::of(this);
    const QList<run_approval::Control> controls = run_approval::shownControls(m_approval, m_now);
    const QString id = m_approval.id;
    QList<QWidget *> actions;
    QWidget *answerRow = nullptr;

    // Makes a decision button. The word goes into the object name, the key and the fallback give
    // the caption, and the kind selects both the style and the icon colour. It has no parent yet
    // and is handed to the tile or to the answer row.
    const auto button = [&](const QString &word, const char *key, const char *fallback, const char *icon,
                            const char *kind) {
        auto *action = new QPushButton(run_workspace::text(m_container, key, fallback));
        action->setObjectName(MCPDebugKeys::llmRunApprovalDecision(id, word));
        action->setProperty("buttonKind", QString::fromLatin1(kind));
        if (icon)
            action->setIcon(AppIcons::icon(QString::fromLatin1(icon),
                                           QString::fromLatin1(kind) == QLatin1String("filled")
                                               ? theme.colorScheme.onPrimary
                                               : theme.colorScheme.primary,
                                           18));
        if (QString::fromLatin1(kind) == QLatin1String("filled"))
            action->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: "
                               "6px; padding: 4px 12px; } QPushButton:disabled { background: %3; "
                               "color: %4; }")
                    .arg(theme.colorScheme.primary.name(), theme.colorScheme.onPrimary.name(),
                         ThemeContextX::cssColor(theme.colorScheme.onSurface, 0.12),
                         ThemeContextX::cssColor(theme.colorScheme.onSurface, 0.38)));
        else if (QString::fromLatin1(kind) == QLatin1String("outlined"))
            action->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid "
                                                 "%2; border-radius: 6px; padding: 4px 12px; } QPushButton:disabled "
                                                 "{ color: %3; }")
                                      .arg(theme.colorScheme.primary.name(), theme.colorScheme.outline.name(),
                                           ThemeContextX::cssColor(theme.colorScheme.onSurface, 0.38)));
        else
            action->setStyleSheet(
                QStringLiteral("QPushButton { background: transparent; color: %1; border: none; "
                               "padding: 4px 8px; } QPushButton:disabled { color: %2; }")
                    .arg(theme.colorScheme.primary.name(), ThemeContextX::cssColor(theme.colorScheme.onSurface, 0.38)));
        // While a call runs, the redraw started by it leaves all buttons disabled, which prevents
        // a second decision.
        action->setEnabled(!m_busy);
        return action;
    };
    // The busy flag is checked again on the click, in case the click arrives before the disabled
    // buttons are drawn.
    const auto decide = [this](QPushButton *action, RunApprovalDecision decision) {
        connect(action, &QPushButton::clicked, this, [this, decision] {
            if (!m_busy)
                fireAndForget(resolve(decision));
        });
    };

    // Buttons appear in the order in which the rules list the controls, so the order of the list
    // is also the order on screen.
    for (run_approval::Control control : controls) {
        switch (control) {
        case run_approval::Control::reject: {
            QPushButton *b = button(QStringLiteral("reject"), "llm.approval.reject", "拒绝", nullptr, "text");
            decide(b, RunApprovalDecision::reject);
            actions << b;
            break;
        }
        case run_approval::Control::approveCost: {
            QPushButton *b = button(QStringLiteral("approve"), "llm.approval.approve_cost", "批准并执行",
                                    "account_balance_wallet", "filled");
            decide(b, RunApprovalDecision::approve);
            actions << b;
            break;
        }
        case run_approval::Control::insufficientCredit: {
            QPushButton *b = button(QStringLiteral("approve"), "llm.approval.insufficient_credit", "积分不足",
                                    "account_balance_wallet", "filled");
            // Set after button() enabled it, so it stays disabled whatever the busy flag says. It
            // has no click handler and only explains why approval is not possible.
            b->setEnabled(false);
            actions << b;
            break;
        }
        case run_approval::Control::dataProcessingReject: {
            QPushButton *b =
                button(QStringLiteral("reject"), "llm.approval.data_processing_reject", "不发送", nullptr, "text");
            decide(b, RunApprovalDecision::reject);
            actions << b;
            break;
        }
        case run_approval::Control::dataProcessingApprove: {
            QPushButton *b = button(QStringLiteral("approve"), "llm.approval.data_processing_approve", "仅本轮允许",
                                    "upload", "filled");
            decide(b, RunApprovalDecision::approve);
            actions << b;
            break;
        }
        case run_approval::Control::openAuthentication: {
            QPushButton *b = button(QStringLiteral("open_authentication"), "llm.approval.open_authentication",
                                    "Open authentication", "open_in_new", "outlined");
            connect(b, &QPushButton::clicked, this, [this] { fireAndForget(openAuthenticationUrl()); });
            actions << b;
            break;
        }
        // Produces no button. The questions go into the tile's body, and the tile is created only
        // after this loop.
        case run_approval::Control::questions:
            break;
        case run_approval::Control::cancel:
        case run_approval::Control::submitAnswer: {
            // Cancel and submit share one row, created by whichever comes first and added below
            // the questions later.
            if (!answerRow) {
                answerRow = new QWidget;
                auto *row = new QHBoxLayout(answerRow);
                row->setContentsMargins(0, 4, 0, 0);
                row->setSpacing(6);
            }
            auto *row = static_cast<QHBoxLayout *>(answerRow->layout());
            if (control == run_approval::Control::cancel) {
                QPushButton *b = button(QStringLiteral("cancel"), "common.cancel", "Cancel", nullptr, "text");
                decide(b, RunApprovalDecision::cancel);
                row->addWidget(b);
                // The stretch follows the cancel button, so a submit button added after it is
                // pushed to the right edge.
                row->addStretch(1);
            } else {
                QPushButton *b =
                    button(QStringLiteral("answer"), "llm.approval.submit_answer", "提交回答", "send", "filled");
                connect(b, &QPushButton::clicked, this, [this] {
                    if (!m_busy)
                        fireAndForget(answer());
                });
                row->addWidget(b);
            }
            break;
        }
        case run_approval::Control::autoApprove: {
            QPushButton *b = button(QStringLiteral("auto_approve"), "llm.approval.auto_approve_run", "本轮自动确认",
                                    "auto_awesome", "outlined");
            connect(b, &QPushButton::clicked, this, [this] { enableAutoApproval(); });
            actions << b;
            break;
        }
        case run_approval::Control::approve: {
            QPushButton *b = button(QStringLiteral("approve"), "llm.approval.approve", "通过", nullptr, "filled");
            decide(b, RunApprovalDecision::approve);
            actions << b;
            break;
        }
        }
    }

    m_tile =
        new RunWorkspaceTile(i18n, QStringLiteral("llm_run_approval_tile"), QStringLiteral("priority_high"),
                             run_approval::approvalTitle(i18n, m_approval),
                             run_approval::approvalSummary(i18n, m_approval, m_now, m_container.read(languageProvider)),
                             run_approval::riskLabel(i18n, m_approval.riskLevel), actions, this);
    // What is bound is the point of the tile: it is not cut to two lines.
    m_tile->setDetailLineLimits(24, 24);
    // Added before the answer row, so cancel and submit stand below the questions they belong to.
    if (controls.contains(run_approval::Control::questions))
        m_tile->addBody(questionsBody());
    if (answerRow)
        m_tile->addBody(answerRow);
    m_layout->addWidget(m_tile);
    // Checked after every redraw, so the end of a running call or a new approval is noticed
    // without a change of the run's flag.
    maybeScheduleAutoApproval();
}

QWidget *RunWorkspaceApprovalTile::questionsBody()
{
    auto *body = new QWidget;
    body->setObjectName(MCPDebugKeys::llmRunApprovalQuestions());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    for (const UserQuestionItem &question : m_approval.questions)
        column->addWidget(questionField(question, body));
    return body;
}

// Builds the input that suits the question: chips for given options, a yes and no pair for a
// boolean, and a text field when neither applies. Chips are made anew on each redraw from the
// stored choices, while a text field is fetched from the kept ones.
QWidget *RunWorkspaceApprovalTile::questionField(const UserQuestionItem &question, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(this);
    auto *field = new QWidget(parent);
    field->setObjectName(QStringLiteral("llm_run_approval_question_") + MCPDebugKeys::slug(question.id));
    auto *column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new LineLimitedLabel(question.question, 3, field);
    label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, theme.colorScheme.onSurface, 1.0, 500));
    column->addWidget(label);
    // Returns the row as parent for the chips and its layout for placing them. Chips that do not
    // fit in one line wrap.
    const auto chipRow = [&](const QString &name) {
        auto *row = new QWidget(field);
        row->setObjectName(name);
        auto *wrap = new WrapLayout(row, 6, 6);
        wrap->setContentsMargins(0, 0, 0, 0);
        column->addWidget(row);
        return std::pair{row, wrap};
    };
    const QString qid = question.id;
    if (!question.options.isEmpty()) {
        auto [row, wrap] = chipRow(MCPDebugKeys::llmRunApprovalOptions());
        const QSet<QString> selected = m_selections.value(qid);
        for (const UserOption &option : question.options) {
            auto *chip = new FilterChip(row);
            chip->setObjectName(MCPDebugKeys::llmRunApprovalOption());
            chip->setText(option.label);
            chip->setCheckable(true);
            chip->setChecked(selected.contains(option.label));
            chip->setToolTip(option.label);
            chip->setMaximumWidth(180);
            // A short label may be narrower than 80 pixels, while a long one can shrink to 80 but
            // not grow beyond 180. A size hint of 50 gives a minimum of 50, and one of 240 gives a
            // minimum of 80.
            chip->setMinimumWidth(qMin(80, chip->sizeHint().width()));
            chip->setEnabled(!m_busy);
            const QString optionLabel = option.label;
            // The handler keeps its own copy, because the reference points into the approval's
            // question list, which setApproval replaces.
            const UserQuestionItem item = question;
            connect(chip, &FilterChip::clicked, this, [this, item, optionLabel] {
                // The stored set decides what is checked, not the chip's own toggle. The rules
                // work out the new set from the question, and the redraw then shows it on all
                // chips.
                m_selections[item.id] = run_approval::toggledOptions(item, m_selections.value(item.id), optionLabel);
                rebuild();
            });
            wrap->addWidget(chip);
        }
    }
    if (question.kind == UserInputKind::boolean) {
        auto [row, wrap] = chipRow(MCPDebugKeys::llmRunApprovalYesNo());
        // value() also returns false for a question without an answer, so contains() is needed to
        // tell the two apart. Without it, No would look chosen from the start.
        const bool answered = m_booleans.contains(qid);
        const bool answer = m_booleans.value(qid);
        for (const bool value : {true, false}) {
            auto *chip = new FilterChip(row);
            chip->setObjectName(value ? MCPDebugKeys::llmRunApprovalYes() : QStringLiteral("llm_run_approval_no"));
            chip->setText(value ? run_workspace::text(m_container, "common.yes", "Yes")
                                : run_workspace::text(m_container, "common.no", "No"));
            chip->setCheckable(true);
            chip->setChecked(answered && answer == value);
            chip->setEnabled(!m_busy);
            connect(chip, &FilterChip::clicked, this, [this, qid, value] {
                m_booleans[qid] = value;
                rebuild();
            });
            wrap->addWidget(chip);
        }
    }
    // Reached only for questions without chips, so a question never asks for the same answer in
    // two ways.
    if (question.options.isEmpty() && question.kind != UserInputKind::boolean) {
        QWidget *input = textFieldFor(question);
        input->setParent(field);
        input->setEnabled(!m_busy);
        column->addWidget(input);
        // Needed because a widget is hidden when its parent changes, which happens to a kept field
        // on each redraw.
        input->show();
    }
    return field;
}

// Returns the one field for this question id and creates it on first use. Since the same widget
// comes back on later redraws, its text and cursor position survive them.
QWidget *RunWorkspaceApprovalTile::textFieldFor(const UserQuestionItem &question)
{
    if (QPointer<QWidget> kept = m_fields.value(question.id))
        return kept;
    const QString hint = run_workspace::text(m_container, "llm.approval.answer_hint", "输入回答");
    QWidget *input = nullptr;
    if (run_approval::isSecretQuestion(question)) {
        auto *line = new QLineEdit;
        line->setEchoMode(QLineEdit::Password);
        line->setPlaceholderText(hint);
        // Turns off input methods for the secret, so it is entered directly and not through a
        // composition window.
        line->setAttribute(Qt::WA_InputMethodEnabled, false);
        input = line;
    } else {
        auto *edit = new QPlainTextEdit;
        edit->setPlaceholderText(hint);
        edit->setTabChangesFocus(true);
        const int line = edit->fontMetrics().lineSpacing();
        // The field is one to three lines high plus 14 pixels. At a line spacing of 16 that is 30
        // to 62 pixels.
        edit->setMinimumHeight(line + 14);
        edit->setMaximumHeight(line * 3 + 14);
        // These hints only suggest a suitable on-screen keyboard. They do not stop other
        // characters, so the text may still fail to be a number.
        if (question.kind == UserInputKind::integer)
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        else if (question.kind == UserInputKind::number)
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        input = edit;
    }
    input->setObjectName(QStringLiteral("llm_run_approval_answer_") + MCPDebugKeys::slug(question.id));
    const ThemeData &theme = ThemeContextX::of(this);
    // The selector names this one object, so the border is not also applied to the widgets inside
    // the field.
    input->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 6px; padding: 2px 4px; }")
                             .arg(input->objectName(), theme.colorScheme.outline.name()));
    m_fields.insert(question.id, input);
    return input;
}

// Sends a decision, then starts or cancels a bound connector action, and finally has the affected
// lists read again. It is used by the buttons and by the automatic approval. A call during a
// running one returns at once.
QCoro::Task<> RunWorkspaceApprovalTile::resolve(RunApprovalDecision decision)
{
    if (m_busy)
        co_return;
    QPointer<RunWorkspaceApprovalTile> self(this);
    // The container is used after the waits, when the tile may be gone, so it is not reached
    // through the member.
    ProviderContainer &container = m_container;
    // A copy, because setApproval may replace the member during the wait. The later steps must
    // concern the approval that was decided.
    const RunApproval approval = m_approval;
    // Set before the first wait, so a second click or a scheduled automatic approval finds the
    // tile busy.
    m_busy = true;
    rebuild();
    try {
        auto call = container.read(runApprovalResolutionGatewayProvider)
                        ->resolveRunApproval(approval.id, decision, approval.projectId, approval.runId);
        co_await call;
        // If another approval has moved into the tile meanwhile, it is still undecided and must
        // not be marked.
        if (self && self->m_approval.id == approval.id)
            self->m_resolved = true;
        // Comes after the decision was accepted, since a failed call jumps to the handler.
        // Approval starts the bound action, and any other decision cancels it. The reference ties
        // the action to this approval and to the digest it was bound with.
        if (approval.connectorBinding) {
            const llmpb::ConnectorAction action = buildConnectorActionReference(
                approval.connectorBinding->actionId, approval.id, approval.connectorBinding->actionDigest);
            ConnectorGateway *connector = container.read(connectorGatewayProvider);
            if (decision == RunApprovalDecision::approve) {
                auto start = connector->startAction(action);
                co_await start;
            } else {
                auto cancel = connector->cancelAction(action);
                co_await cancel;
            }
            container.invalidate(currentConnectorActionsProvider);
        }
        // Done whether or not the tile still exists, because other parts of the workspace show
        // these lists too.
        container.invalidate(currentProjectRunListProvider);
        container.invalidate(currentRunWorkspaceProvider);
        container.invalidate(pendingRunApprovalsProvider);
        container.notifier(appFeedbackProvider)
            .success(decision == RunApprovalDecision::approve
                         ? run_workspace::text(container, "llm.feedback.approved", "已通过")
                         : run_workspace::text(container, "llm.feedback.rejected", "已拒绝"));
    } catch (const std::exception &error) {
        if (self)
            container.notifier(appFeedbackProvider)
                .error(run_workspace::text(container, "llm.feedback.process_failed", "处理失败: {error}",
                                           {{QStringLiteral("error"), publicErrorMessage(error)}}));
    }
    // The redraw enables the buttons again after success and failure alike, so a failed decision
    // can be repeated.
    if (self) {
        self->m_busy = false;
        self->rebuild();
    }
}

void RunWorkspaceApprovalTile::enableAutoApproval()
{
    if (!run_approval::canAutoApprove(m_approval) || m_busy)
        return;
    // Marked first, so the flag's own change does not approve a second time.
    m_autoScheduled = true;
    m_container.notifier(runAutoApprovalProvider(m_approval.runId)).set(true);
    // Taken back before resolve(), whose busy flag prevents a second approval from here on.
    m_autoScheduled = false;
    fireAndForget(resolve(RunApprovalDecision::approve));
}

// Gathers the inputs, has the rules turn them into answers and sends them. Missing answers end in
// a warning before anything is sent or disabled.
QCoro::Task<> RunWorkspaceApprovalTile::answer()
{
    // Uses the clock and not m_now, which can be up to a second old, so an answer is not sent
    // after the time ran out.
    if (m_busy || run_approval::autoResolutionExpired(m_approval, m_container.read(clockProvider)->now()))
        co_return;
    QPointer<RunWorkspaceApprovalTile> self(this);
    ProviderContainer &container = m_container;
    const RunApproval approval = m_approval;
    run_approval::AnswerInputs inputs;
    // Passes on all typed texts by question id, and the rules pick what the approval's questions
    // need.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (it.value())
            inputs.texts.insert(it.key(), fieldText(it.value()));
    }
    inputs.selections = m_selections;
    inputs.booleans = m_booleans;
    std::optional<QList<RunApprovalAnswerInput>> answers = run_approval::collectAnswers(approval, inputs);
    if (!answers) {
        container.notifier(appFeedbackProvider)
            .warning(run_workspace::text(container, "llm.feedback.answer_required", "请先完成回答"));
        co_return;
    }
    m_busy = true;
    rebuild();
    // awaitOutcome turns a failure into a value instead of an exception, so the steps after the
    // wait run in both cases.
    auto call = awaitOutcome(container.read(runApprovalResolutionGatewayProvider)
                                 ->resolveRunApproval(approval.id, RunApprovalDecision::answer, approval.projectId,
                                                      approval.runId, *answers),
                             publicFailure);
    const Outcome<void> submitted = co_await call;
    // After a failure the fields keep their contents, secrets included, so the user can try again
    // without typing them anew.
    if (self && !submitted) {
        container.notifier(appFeedbackProvider)
            .error(run_workspace::text(container, "llm.feedback.submit_failed", "提交失败: {error}",
                                       {{QStringLiteral("error"), submitted.failure()}}));
    } else if (self) {
        // A sent secret leaves no copy in its field.
        if (self->m_approval.id == approval.id)
            self->wipeSecretFields();
        container.invalidate(currentProjectRunListProvider);
        container.invalidate(currentRunWorkspaceProvider);
        container.invalidate(pendingRunApprovalsProvider);
        container.notifier(appFeedbackProvider)
            .success(run_workspace::text(container, "llm.feedback.answer_submitted", "回答已提交"));
    }
    for (RunApprovalAnswerInput &input : *answers) {
        if (auto *secret = std::get_if<RunSecretInputValue>(&input.value))
            secret->value.fill(QChar(u'\0'));
    }
    if (self) {
        self->m_busy = false;
        self->rebuild();
    }
}

// Opens the page the approval asks the user to sign in on. It decides nothing: the approval stays
// open, and success gives no notice.
QCoro::Task<> RunWorkspaceApprovalTile::openAuthenticationUrl()
{
    QPointer<RunWorkspaceApprovalTile> self(this);
    ProviderContainer &container = m_container;
    // Copied before the wait, because the approval may change meanwhile. An approval without such
    // a page ends here silently.
    const QString url = m_approval.elicitation ? m_approval.elicitation->authenticationUrl : QString();
    if (url.isEmpty())
        co_return;
    bool opened = false;
    // An address the rules do not accept is never passed to the system. It leaves opened false and
    // so ends in the same notice as a failed attempt.
    if (run_approval::opensAuthenticationUrl(url)) {
        auto open = container.read(fileUtilsServiceProvider)->openUrl(url, UrlOrigin::outside);
        opened = co_await open;
    }
    if (!opened && self)
        container.notifier(appFeedbackProvider)
            .error(
                run_workspace::text(container, "llm.feedback.open_link_failed", "Unable to open authentication link"));
}
