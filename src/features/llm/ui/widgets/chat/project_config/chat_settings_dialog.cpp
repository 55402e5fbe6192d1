/*
 * Builds the form that edits one project's chat settings and sends them to the server. The
 * controls write straight into a working copy, m_draft, taken from the project when the form is
 * made, so cancelling needs no undo. The chosen approval reviewer is also checked through a
 * gateway, and the latest result in m_compatibility decides whether a save may go ahead at once or
 * must check again. Saving tests the ranges, then the reviewer, then sends the update, puts the
 * resulting project into the shared list and closes the dialog. Network waits are coroutines that
 * hold a QPointer to the form, because the user can close it meanwhile.
 */
#include "features/llm/ui/widgets/chat/project_config/chat_settings_dialog.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/connection_provider.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/ui/widgets/chat/project_config/project_config_parts.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>

namespace {

// A positive line count gives a label that cuts its text after that many lines; the default of
// zero gives an ordinary label that wraps and grows as tall as its text needs.
QLabel *settingsStyledLabel(const QString &content, const TextStyle &style, const QColor &color, QWidget *parent,
                            int lines = 0)
{
    QLabel *label = nullptr;
    if (lines > 0) {
        auto *eliding = new ElidingLabel(parent);
        eliding->setMaximumLines(lines);
        eliding->setFullText(content);
        // The ignored width lets the layout squeeze the label below its text width, so a long
        // translation is cut short instead of pushing the dialog wider.
        eliding->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label = eliding;
    } else {
        label = new QLabel(content, parent);
        label->setWordWrap(true);
    }
    label->setStyleSheet(ThemeContextX::textCss(style, color));
    return label;
}

// A setting's label (one line) over its description (two lines).
QVBoxLayout *labelAndDescription(const QString &label, const QString &description, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(settingsStyledLabel(label, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, parent, 1));
    texts->addWidget(
        settingsStyledLabel(description, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, parent, 2));
    return texts;
}

// A list of whole numbers with the current value added last when it is not offered.
void fillNumberBox(QComboBox *box, const QList<int> &choices, int current, const QString &customText,
                   const std::function<QString(int)> &labelOf)
{
    // The box is filled again after a pick, so the old entries go first. Each number is stored as
    // item data, which lets the current one be found by value whatever its visible text. With
    // choices 5 and 10 and a current value of 7, the entry for 7 uses the custom text with {value}
    // replaced by 7, and the other two use labelOf.
    box->clear();
    for (int value : project_config::choicesWithCurrent(choices, current)) {
        const bool custom = !choices.contains(value);
        box->addItem(custom ? QString(customText).replace(QStringLiteral("{value}"), QString::number(value))
                            : labelOf(value),
                     value);
    }
    box->setCurrentIndex(box->findData(current));
}

} // namespace

// The switch gets its stored value before its signal is connected, so building the tile emits
// nothing; later flips are passed on through the tile's own toggled signal. The tile holds no
// state beyond the switch, and its user copies the value into the draft.
CodingSettingTile::CodingSettingTile(ProviderContainer &container, bool value, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(labelAndDescription(project_config::text(container, "llm.settings.coding_enabled", "编码能力"),
                                       project_config::text(container, "llm.settings.coding_desc",
                                                            "允许 Agent 在工作区内读写代码并运行命令"),
                                       this),
                   1);
    auto *toggle = new ToggleSwitch(this);
    toggle->setObjectName(MCPDebugKeys::llmCodingEnabled());
    toggle->setChecked(value);
    toggle->setAccessibleName(project_config::text(container, "llm.settings.coding_enabled", "编码能力"));
    connect(toggle, &QAbstractButton::toggled, this, &CodingSettingTile::toggled);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
}

CodingSettingTile::~CodingSettingTile() = default;

// The draft is read from m_project, not from the parameter, which has been moved from by then. The
// rows are built first, then the frame that adopts this widget, and the reviewer is followed last,
// because its check updates labels that buildAgentSettings creates.
ChatSettingsDialog::ChatSettingsDialog(ProviderContainer &container, ChatProject project, ResponsiveDialog *dialog)
    : QWidget(dialog)
    , m_container(container)
    , m_watch(container, this)
    , m_project(std::move(project))
    , m_dialog(dialog)
    , m_draft(project_config::ChatSettingsDraft::fromProject(m_project))
{
    setObjectName(MCPDebugKeys::llmChatSettings());
    const QWidget *window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // Decided once, before any row is built, since the dropdown rows read m_compact to choose
    // their layout. Resizing the window later does not rearrange them.
    m_compact = AppLayoutConstraints::isCompact(ResponsiveDialog::contentWidthFor(window));
    dialog->setTitle(project_config::text(container, "llm.settings", "对话设置"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(14);

    buildPromptSetting(column);
    buildSamplingSettings(column);
    buildAgentSettings(column);
    // The stretch takes up spare height below the last row, so the settings stay packed at the top
    // when the dialog is taller than they are.
    column->addStretch(1);

    buildDialogFrame(dialog, window);
    followReviewer();
}

// Adds the prompt editor with its heading. The stored text is passed to the editor's constructor,
// before the change signal is connected, so filling it does not write back to the draft.
void ChatSettingsDialog::buildPromptSetting(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(m_dialog);
    auto *promptBlock = new QVBoxLayout;
    promptBlock->setSpacing(6);
    promptBlock->addWidget(
        settingsStyledLabel(project_config::text(m_container, "llm.settings.system_prompt", "系统提示词"),
                            theme.textTheme.titleSmall, theme.colorScheme.onSurface, this, 1));
    auto *prompt = new QPlainTextEdit(m_draft.systemPrompt, this);
    prompt->setObjectName(MCPDebugKeys::llmSettingsSystemPrompt());
    prompt->setPlaceholderText(
        project_config::text(m_container, "llm.settings.system_prompt_hint", "设置 AI 的角色和行为..."));
    prompt->setAccessibleName(project_config::text(m_container, "llm.settings.system_prompt", "系统提示词"));
    // Tab moves on to the next control instead of typing a tab character, so keyboard users are
    // not caught in the field.
    prompt->setTabChangesFocus(true);
    // Three lines and a little: the dialog scrolls, the field need not grow.
    prompt->setFixedHeight(prompt->fontMetrics().lineSpacing() * 4 + 16);
    // The whole text is copied on each edit, so save() can work from the draft alone and never has
    // to ask the editor.
    connect(prompt, &QPlainTextEdit::textChanged, this,
            [this, prompt] { m_draft.systemPrompt = prompt->toPlainText(); });
    promptBlock->addWidget(prompt);
    column->addLayout(promptBlock);
}

// Each row is handed a pointer to its field in m_draft and writes there directly. That works
// because the draft is a member that stays in place for as long as the rows, which are children of
// this widget.
void ChatSettingsDialog::buildSamplingSettings(QVBoxLayout *column)
{
    const QString customToken =
        project_config::text(m_container, "llm.settings.custom_token_value", "自定义 ({value})");
    column->addWidget(buildSliderSetting(
        20, QStringLiteral("Temperature"), &m_draft.temperature,
        project_config::text(m_container, "llm.settings.temperature_desc", "控制回复的创造性（0=确定性，1=高随机性）"),
        1, MCPDebugKeys::llmSettingsTemperature()));
    column->addWidget(
        buildTokenDropdownSetting(project_config::kMaxTokenChoices, QStringLiteral("Max Tokens"), &m_draft.maxTokens,
                                  project_config::text(m_container, "llm.settings.max_tokens_desc", "最大回复长度"),
                                  MCPDebugKeys::llmSettingsMaxTokens(), customToken, project_config::tokenChoiceLabel));
    column->addWidget(buildSliderSetting(20, QStringLiteral("Top P"), &m_draft.topP,
                                         project_config::text(m_container, "llm.settings.top_p_desc", "核采样概率阈值"),
                                         1, QStringLiteral("llm_settings_top_p")));
    // Divisions go with the span: 40 steps over 0 to 2 move by 0.05, the same as 20 steps over 0
    // to 1 in the rows above. Changing the maximum alone would change the step.
    column->addWidget(buildSliderSetting(
        40, QStringLiteral("Frequency Penalty"), &m_draft.frequencyPenalty,
        project_config::text(m_container, "llm.settings.frequency_penalty_desc", "重复惩罚（0=无惩罚，2=强惩罚）"), 2,
        QStringLiteral("llm_settings_frequency_penalty")));
    column->addWidget(buildTokenDropdownSetting(
        project_config::kCandidateMemoryTtlChoices,
        project_config::text(m_container, "llm.settings.candidate_memory_ttl", "候选记忆保留期"),
        &m_draft.candidateMemoryTtlDays,
        project_config::text(m_container, "llm.settings.candidate_memory_ttl_desc",
                             "未经确认的候选记忆将在到期后停止参与上下文（天）"),
        MCPDebugKeys::llmSettingsCandidateMemoryTtl(), customToken, project_config::tokenChoiceLabel));
}

// Adds the agent switch, the reviewer setting and the section of agent options. The reviewer
// stands outside the section, so it can be set in chat mode too.
void ChatSettingsDialog::buildAgentSettings(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(m_dialog);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:%1;").arg(ThemeContextX::cssColor(theme.colorScheme.outlineVariant)));
    column->addWidget(divider);

    auto *notice = new QWidget(this);
    notice->setObjectName(MCPDebugKeys::llmAgentModeNotice());
    notice->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the object so that the colour applies to the notice and not to the labels
    // inside it. It takes effect only while the object name set above is the same text as the one
    // in the selector.
    notice->setStyleSheet(QStringLiteral("#llm_agent_mode_notice{background:%1;border-radius:8px;}")
                              .arg(ThemeContextX::cssColor(theme.colorScheme.tertiaryContainer)));
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(10, 8, 10, 8);
    noticeRow->setSpacing(8);
    noticeRow->addWidget(
        project_config::iconLabel(QStringLiteral("shield"), theme.colorScheme.onTertiaryContainer, 18, notice), 0,
        Qt::AlignTop);
    noticeRow->addWidget(
        settingsStyledLabel(
            project_config::text(m_container, "llm.settings.agent_mode_notice",
                                 "Agent 模式可以自主规划并使用工具；敏感操作仍由本机权限策略与审批决定。"),
            theme.textTheme.bodySmall, theme.colorScheme.onTertiaryContainer, notice),
        1);
    column->addWidget(notice);

    column->addWidget(buildSwitchTile(
        project_config::text(m_container, "llm.agent_mode", "Agent 模式"),
        project_config::text(m_container, "llm.settings.agent_mode_desc", "自主规划 + 工具调用 + 多步推理"),
        m_draft.agentMode == AgentMode::agent, MCPDebugKeys::llmAgentModeSwitch(), [this](bool on) {
            // m_agentSection does not exist yet when this callback is made. It runs only on a
            // later flip of the switch, by which time the section below has been built. Hiding the
            // section leaves its values in the draft, and they are still part of what is saved.
            m_draft.agentMode = on ? AgentMode::agent : AgentMode::chat;
            m_agentSection->setVisible(on);
        }));
    column->addWidget(buildApprovalReviewerSetting());
    m_agentSection = buildAgentSection();
    m_agentSection->setVisible(m_draft.agentMode == AgentMode::agent);
    column->addWidget(m_agentSection);
}

// Puts this widget into a scroll area inside the dialog and adds the two buttons. From setWidget
// on, the scroll area owns the form, so the form is destroyed along with the dialog's content.
void ChatSettingsDialog::buildDialogFrame(ResponsiveDialog *dialog, const QWidget *window)
{
    const ThemeData &theme = ThemeContextX::of(m_dialog);
    auto *scroll = responsiveDialogScrollArea(dialog, 620);
    scroll->setObjectName(MCPDebugKeys::llmChatSettingsScroll());
    // With no parent window to measure, a height of 800 stands in for it. The other two numbers
    // are the bounds handed to the height rule, and 620 is also the size given to the scroll area.
    scroll->setMaximumHeight(int(responsiveDialogMaxHeight(window ? window->height() : 800, 320, 620)));
    scroll->setWidgetResizable(true);
    scroll->setWidget(this);
    dialog->setContent(scroll);

    auto *cancel = new QPushButton(project_config::text(m_container, "common.cancel", "取消"), dialog);
    cancel->setObjectName(MCPDebugKeys::llmSettingsCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    // Closing is enough to cancel: the edits live in the draft, and neither the project nor the
    // shared list has been touched.
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
    dialog->addAction(cancel);
    m_saveButton = new QPushButton(project_config::text(m_container, "common.save", "保存"), dialog);
    m_saveButton->setObjectName(MCPDebugKeys::llmSettingsSave());
    m_saveButton->setProperty("variant", QStringLiteral("filled"));
    m_saveButton->setDefault(true);
    // The width is fixed while the label is still there. During a save the text is emptied to make
    // room for the ring, and without this minimum the button could shrink and shift its neighbour.
    m_saveButton->setMinimumWidth(m_saveButton->sizeHint().width());
    // The ring is a child of the button but in no layout, so refreshSaveButton() has to place it
    // by hand each time it is shown.
    m_saveRing = new ProgressRing(theme.colorScheme.onPrimary, 18, 2, m_saveButton);
    m_saveRing->setObjectName(MCPDebugKeys::llmSettingsSaveProgress());
    m_saveRing->hide();
    connect(m_saveButton, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    dialog->addAction(m_saveButton);
}

// Refills the reviewer box whenever the provider list changes, and checks a stored reviewer once
// after opening. The watcher's value is ignored because refreshReviewerEntries() reads the list
// itself, which lets the same method serve the first fill.
void ChatSettingsDialog::followReviewer()
{
    m_watch.watch(llmProviderListProvider,
                  [this](const AsyncValue<QList<ProviderDetail>> &) { refreshReviewerEntries(); });
    if (!m_draft.approvalReviewerProviderId.isEmpty()) {
        // After the first frame, without a notice: the stored reviewer's state.
        QPointer<ChatSettingsDialog> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                fireAndForget([](QPointer<ChatSettingsDialog> target) -> QCoro::Task<> {
                    // The pointer is a parameter and not a capture: a coroutine copies its
                    // parameters into its own frame, while captures would vanish with the
                    // temporary lambda at the first suspension.
                    auto check = target->validateApprovalReviewerSelection(false);
                    co_await check;
                }(self));
        });
    }
}

ChatSettingsDialog::~ChatSettingsDialog() = default;

// QSlider knows whole numbers only, so the slider runs from 0 to divisions and project_config
// converts between a position and the real value. The field pointer is kept by the handlers, so it
// must outlive the slider; the callers pass members of m_draft.
QWidget *ChatSettingsDialog::buildSliderSetting(int divisions, const QString &label, double *field,
                                                const QString &description, double maximum, const QString &key)
{
    const ThemeData &theme = ThemeContextX::of(m_dialog);
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->addWidget(settingsStyledLabel(label, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, block, 1), 1);
    // The text comes from the stored value and not from the slider's position, so a value outside
    // the span is shown as it is until the user moves the slider.
    auto *value = new QLabel(project_config::sliderValueText(*field), block);
    value->setObjectName(key + QStringLiteral("_value"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMaximumWidth(56);
    value->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, theme.colorScheme.primary, 1.0, 700));
    head->addWidget(value);
    column->addLayout(head);
    column->addWidget(
        settingsStyledLabel(description, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, block, 2));
    auto *slider = new QSlider(Qt::Horizontal, block);
    slider->setObjectName(key);
    slider->setAccessibleName(label);
    slider->setRange(0, divisions);
    slider->setSingleStep(1);
    // A page step is a tenth of the range: 2 for 20 divisions and 4 for 40. The lower bound of 1
    // keeps paging alive for ranges under ten divisions, where the whole-number division gives 0.
    slider->setPageStep(std::max(1, divisions / 10));
    slider->setValue(project_config::sliderPosition(*field, maximum, divisions));
    // Only a move of the user's reaches the working copy: an untouched slider
    // never writes its clamped position over a stored value outside its span.
    const auto moved = [field, value, maximum, divisions](int position) {
        *field = project_config::sliderValue(position, maximum, divisions);
        value->setText(project_config::sliderValueText(*field));
    };
    connect(slider, &QSlider::sliderMoved, block, moved);
    // Dragging raises sliderMoved, while keys, the wheel and clicks in the groove arrive as
    // actions. At that moment Qt has already moved sliderPosition() but not yet value(), so
    // reading value() here would store the previous step.
    connect(slider, &QAbstractSlider::actionTriggered, block, [slider, moved](int action) {
        if (action != QAbstractSlider::SliderNoAction)
            moved(slider->sliderPosition());
    });
    column->addWidget(slider);
    return block;
}

// On a compact width the box goes below the texts, otherwise beside them. The field pointer must
// outlive the box, as with the sliders, and the handler copies the choices, the custom text and
// labelOf because the references end when this method returns.
QWidget *ChatSettingsDialog::buildTokenDropdownSetting(const QList<int> &choices, const QString &label, int *field,
                                                       const QString &description, const QString &key,
                                                       const QString &customText, std::function<QString(int)> labelOf)
{
    auto *block = new QWidget(this);
    QBoxLayout *layout = m_compact ? static_cast<QBoxLayout *>(new QVBoxLayout(block))
                                   : static_cast<QBoxLayout *>(new QHBoxLayout(block));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(labelAndDescription(label, description, block), 1);
    auto *box = new QComboBox(block);
    box->setObjectName(key);
    box->setAccessibleName(label);
    fillNumberBox(box, choices, *field, customText, labelOf);
    // activated is raised by the user's picks and not by filling the box in code, so neither the
    // first fill nor the later refill writes to the field.
    connect(box, &QComboBox::activated, this, [box, field, choices, customText, labelOf](int index) {
        if (index < 0)
            return;
        *field = box->itemData(index).toInt();
        // A listed choice drops the extra entry of a stored value.
        QTimer::singleShot(0, box, [box, field, choices, customText, labelOf] {
            fillNumberBox(box, choices, *field, customText, labelOf);
        });
    });
    // Without an alignment the box fills the full width under the texts; beside them it keeps its
    // own height and is centred.
    layout->addWidget(box, 0, m_compact ? Qt::Alignment() : Qt::AlignVCenter);
    return block;
}

// The start value is set before the signal is connected, so onChanged runs for later flips only.
// Callbacks may therefore rely on widgets that are created after the tile.
QWidget *ChatSettingsDialog::buildSwitchTile(const QString &title, const QString &subtitle, bool value,
                                             const QString &key, std::function<void(bool)> onChanged)
{
    auto *tile = new QWidget(this);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(labelAndDescription(title, subtitle, tile), 1);
    auto *toggle = new ToggleSwitch(tile);
    toggle->setObjectName(key);
    toggle->setAccessibleName(title);
    toggle->setChecked(value);
    connect(toggle, &QAbstractButton::toggled, this, [onChanged](bool on) { onChanged(on); });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return tile;
}

// Builds the reviewer box, the row shown while a check runs and the line that tells its result.
// The two refresh calls come last because they fill and show or hide widgets made above them.
QWidget *ChatSettingsDialog::buildApprovalReviewerSetting()
{
    const ThemeData &theme = ThemeContextX::of(m_dialog);
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(settingsStyledLabel(
        project_config::text(m_container, "llm.settings.approval_reviewer", "Isolated approval reviewer"),
        theme.textTheme.bodyMedium, theme.colorScheme.onSurface, block, 1));
    column->addWidget(settingsStyledLabel(
        project_config::text(m_container, "llm.settings.approval_reviewer_desc",
                             "Optional local Ollama classification. It sees only host-generated enums and "
                             "counts, cannot call tools, and cannot grant permission."),
        theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, block));
    m_reviewerBox = new QComboBox(block);
    m_reviewerBox->setObjectName(MCPDebugKeys::approvalReviewerProvider());
    m_reviewerBox->setAccessibleName(
        project_config::text(m_container, "llm.settings.approval_reviewer", "Isolated approval reviewer"));
    // Refilling the box in code does not raise this signal, so a change in the provider list
    // starts no new check; a pick by the user does.
    connect(m_reviewerBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            chooseReviewer(m_reviewerBox->itemData(index).toString());
    });
    column->addWidget(m_reviewerBox);
    m_reviewerChecking = new QWidget(block);
    m_reviewerChecking->setObjectName(MCPDebugKeys::approvalReviewerChecking());
    auto *checkingRow = new QHBoxLayout(m_reviewerChecking);
    checkingRow->setContentsMargins(0, 2, 0, 0);
    checkingRow->setSpacing(6);
    checkingRow->addWidget(new ProgressRing(theme.colorScheme.primary, 14, 2, m_reviewerChecking));
    checkingRow->addWidget(
        settingsStyledLabel(project_config::text(m_container, "llm.settings.approval_reviewer_checking",
                                                 "Checking strict response compatibility…"),
                            theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, m_reviewerChecking, 1),
        1);
    column->addWidget(m_reviewerChecking);
    // Starts empty and gets its text and colour from refreshReviewerLine(). It has no line limit,
    // so the longer messages wrap in full.
    m_reviewerLine = settingsStyledLabel(QString(), theme.textTheme.bodySmall, theme.colorScheme.primary, block);
    m_reviewerLine->setObjectName(MCPDebugKeys::approvalReviewerCompatibility());
    column->addWidget(m_reviewerLine);
    refreshReviewerEntries();
    refreshReviewerLine();
    return block;
}

// Builds the options that are shown in agent mode. The controls write to the draft as they change,
// while the planning model block is a plain notice that stores nothing.
QWidget *ChatSettingsDialog::buildAgentSection()
{
    const ThemeData &theme = ThemeContextX::of(m_dialog);
    auto *section = new QWidget(this);
    section->setObjectName(MCPDebugKeys::llmAgentSettings());
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Whether the coding tile is offered is decided once, from the project and the connection
    // state at this moment; a later change of connection neither adds nor removes it. Without the
    // tile, codingEnabled keeps the value the draft started with.
    if (codingSettingAvailable(m_project, m_container.read(isConnectedProvider))) {
        auto *coding = new CodingSettingTile(m_container, m_draft.codingEnabled, section);
        connect(coding, &CodingSettingTile::toggled, this, [this](bool on) { m_draft.codingEnabled = on; });
        column->addWidget(coding);
    }

    auto *planning = new QWidget(section);
    planning->setObjectName(MCPDebugKeys::llmPlanningModelNotice());
    planning->setAttribute(Qt::WA_StyledBackground, true);
    planning->setStyleSheet(QStringLiteral("#llm_planning_model_notice{background:%1;border-radius:8px;}")
                                .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerHigh)));
    planning->setAccessibleName(QStringLiteral("规划模型"));
    planning->setAccessibleDescription(
        project_config::text(m_container, "llm.settings.planning_model_semantics_hint", "V1 固定使用当前项目模型"));
    auto *planningRow = new QHBoxLayout(planning);
    planningRow->setContentsMargins(10, 8, 10, 8);
    planningRow->setSpacing(8);
    planningRow->addWidget(
        project_config::iconLabel(QStringLiteral("lock"), theme.colorScheme.onSurfaceVariant, 18, planning), 0,
        Qt::AlignTop);
    auto *planningTexts = new QVBoxLayout;
    planningTexts->setSpacing(2);
    planningTexts->addWidget(
        settingsStyledLabel(project_config::text(m_container, "llm.settings.planning_model", "规划模型"),
                            theme.textTheme.bodyMedium, theme.colorScheme.onSurface, planning, 1));
    planningTexts->addWidget(
        settingsStyledLabel(project_config::text(m_container, "llm.settings.planning_model_desc",
                                                 "V1 固定复用当前项目模型，确保处理范围、报价和计费一致"),
                            theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, planning));
    planningRow->addLayout(planningTexts, 1);
    column->addWidget(planning);

    column->addWidget(buildTokenDropdownSetting(
        project_config::kAgentMaxStepChoices,
        project_config::text(m_container, "llm.settings.max_steps", "最大执行步数"), &m_draft.agentMaxSteps,
        project_config::text(m_container, "llm.settings.max_steps_desc", "防止无限循环"),
        MCPDebugKeys::llmAgentMaxSteps(),
        project_config::text(m_container, "llm.settings.custom_step_value", "自定义 ({value})"),
        [](int value) { return QString::number(value); }));

    column->addWidget(
        buildSwitchTile(project_config::text(m_container, "llm.settings.step_approval", "逐步确认"),
                        project_config::text(m_container, "llm.settings.step_approval_desc", "每步执行前要求用户确认"),
                        m_draft.requireStepApproval, QStringLiteral("llm_settings_step_approval"),
                        [this](bool on) { m_draft.requireStepApproval = on; }));

    column->addWidget(settingsStyledLabel(project_config::text(m_container, "llm.settings.summary_style", "汇总风格:"),
                                          theme.textTheme.bodyMedium, theme.colorScheme.onSurface, section, 1));
    auto *summary = new QComboBox(section);
    summary->setObjectName(MCPDebugKeys::llmSettingsSummaryStyle());
    summary->setAccessibleName(project_config::text(m_container, "llm.settings.summary_style", "汇总风格:"));
    // The visible text is translated, while the item data holds the fixed word that goes into the
    // draft. The stored style therefore does not depend on the language in use.
    summary->addItem(project_config::text(m_container, "llm.settings.summary_default", "默认"), QString());
    summary->addItem(project_config::text(m_container, "llm.settings.summary_concise", "简洁要点"),
                     QStringLiteral("concise"));
    summary->addItem(project_config::text(m_container, "llm.settings.summary_detailed", "详尽全面"),
                     QStringLiteral("detailed"));
    summary->addItem(project_config::text(m_container, "llm.settings.summary_structured", "结构化分节"),
                     QStringLiteral("structured"));
    // A stored style of another name stays as it is until the user picks one.
    if (!project_config::kSummaryStyles.contains(m_draft.summaryStyle))
        summary->addItem(m_draft.summaryStyle, m_draft.summaryStyle);
    // findData gives -1 when nothing matches, and the bound turns that into 0, the default entry,
    // so the box is not left without a selection.
    summary->setCurrentIndex(std::max(0, summary->findData(m_draft.summaryStyle)));
    connect(summary, &QComboBox::activated, this, [this, summary](int index) {
        m_draft.summaryStyle = index < 0 ? QString() : summary->itemData(index).toString();
    });
    column->addWidget(summary);
    return section;
}

// Rebuilds the box from the enabled providers in the list. While the list is loading or has
// failed, m_reviewers stays empty, and a stored reviewer is then shown as unavailable. The draft
// is not changed here, so a list that arrives late brings the stored choice back as an ordinary
// entry.
void ChatSettingsDialog::refreshReviewerEntries()
{
    const AsyncValue<QList<ProviderDetail>> listed = m_container.read(llmProviderListProvider);
    m_reviewers.clear();
    if (!listed.isLoading() && !listed.hasError() && listed.valueOrNull()) {
        for (const ProviderDetail &provider : *listed.valueOrNull()) {
            if (provider.enabled)
                m_reviewers.append(provider);
        }
    }
    // The box is optional here: without it the method still renews m_reviewers and then stops.
    if (!m_reviewerBox)
        return;
    m_reviewerBox->clear();
    m_reviewerBox->addItem(project_config::text(m_container, "llm.settings.approval_reviewer_disabled", "Disabled"),
                           QString());
    bool available = false;
    for (const ProviderDetail &provider : m_reviewers) {
        m_reviewerBox->addItem(provider.displayLabel(), provider.id);
        available = available || provider.id == m_draft.approvalReviewerProviderId;
    }
    // A stored reviewer that is not listed gets an entry of its own, so the box does not claim
    // that none is set. With A and B listed and C stored, the entries are Disabled at 0, A at 1, B
    // at 2 and C at 3; C is shown as selected but greyed out, so it cannot be picked again once
    // left.
    if (!m_draft.approvalReviewerProviderId.isEmpty() && !available) {
        m_reviewerBox->addItem(project_config::text(m_container, "llm.settings.approval_reviewer_unavailable",
                                                    "Configured local reviewer is unavailable"),
                               m_draft.approvalReviewerProviderId);
        // Single entries can be disabled only through the item model. A combo box uses a
        // QStandardItemModel by default, and the cast skips the step should another model be set.
        if (auto *model = qobject_cast<QStandardItemModel *>(m_reviewerBox->model()))
            model->item(m_reviewerBox->count() - 1)->setEnabled(false);
    }
    m_reviewerBox->setCurrentIndex(std::max(0, m_reviewerBox->findData(m_draft.approvalReviewerProviderId)));
}

// Shows one of three states: the progress row while a check runs, the result line once a chosen
// reviewer has been checked, or neither when no reviewer is chosen. A status other than compatible
// or incompatible output gets the text for an unavailable check.
void ChatSettingsDialog::refreshReviewerLine()
{
    const ThemeData &theme = ThemeContextX::of(m_dialog);
    m_reviewerChecking->setVisible(m_checkingApprovalReviewer);
    const bool chosen = !m_draft.approvalReviewerProviderId.isEmpty();
    m_reviewerLine->setVisible(!m_checkingApprovalReviewer && chosen);
    QString line;
    QColor color = theme.colorScheme.error;
    if (m_compatibility == llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_COMPATIBLE) {
        line = project_config::text(m_container, "llm.settings.approval_reviewer_compatible",
                                    "Compatible with strict reviewer responses");
        color = theme.colorScheme.primary;
    } else if (m_compatibility == llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_INCOMPATIBLE_OUTPUT) {
        line = project_config::text(m_container, "llm.settings.approval_reviewer_incompatible",
                                    "This model cannot produce the strict reviewer response and will not be saved.");
    } else {
        line = project_config::text(m_container, "llm.settings.approval_reviewer_probe_unavailable",
                                    "The reviewer compatibility check is unavailable.");
    }
    m_reviewerLine->setText(line);
    m_reviewerLine->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, color));
}

// The result is reset together with the choice. save() skips its own check when m_compatibility
// says compatible, so a result left over from the previous reviewer would let the new one through
// unchecked.
void ChatSettingsDialog::chooseReviewer(const QString &providerId)
{
    m_draft.approvalReviewerProviderId = providerId;
    m_compatibility = llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_UNSPECIFIED;
    refreshReviewerLine();
    fireAndForget([](QPointer<ChatSettingsDialog> self) -> QCoro::Task<> {
        auto check = self->validateApprovalReviewerSelection(true);
        co_await check;
    }(QPointer<ChatSettingsDialog>(this)));
}

// Asks the gateway about the drafted reviewer and records the answer for refreshReviewerLine() and
// save(). Returns true for a compatible reviewer or for none at all, and false for an incompatible
// one, a failed call or a stale answer. The selection itself is never cleared here. showFeedback
// adds warnings; the check on opening leaves them out.
QCoro::Task<bool> ChatSettingsDialog::validateApprovalReviewerSelection(bool showFeedback)
{
    // The guard and the container reference are taken before the first wait, since members must
    // not be read afterwards until the guard has shown that the form still exists.
    QPointer<ChatSettingsDialog> self(this);
    ProviderContainer &container = m_container;
    const QString id = m_draft.approvalReviewerProviderId.trimmed();
    if (id.isEmpty()) {
        // An earlier check may still be waiting. Its answer will be dropped as stale without
        // touching this flag, so the progress row has to be ended here.
        m_checkingApprovalReviewer = false;
        m_compatibility = llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_UNSPECIFIED;
        refreshReviewerLine();
        co_return true;
    }
    m_checkingApprovalReviewer = true;
    m_compatibility = llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_UNSPECIFIED;
    refreshReviewerLine();
    ApprovalReviewerCompatibilityGateway *gateway = container.read(approvalReviewerCompatibilityGatewayProvider);
    // A failed call comes back as an outcome without a value instead of an exception, which is why
    // there is no try block here.
    auto call = awaitOutcome(gateway->validateApprovalReviewer(id), {});
    const Outcome<llmpb::ApprovalReviewerCompatibilityStatus> answer = co_await call;
    // A dialog closed, or a selection changed, while asking: the answer is stale.
    if (!self || m_draft.approvalReviewerProviderId.trimmed() != id)
        co_return false;
    m_checkingApprovalReviewer = false;
    if (!answer) {
        m_compatibility = llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_UNAVAILABLE;
        refreshReviewerLine();
        if (showFeedback)
            ScaffoldMessengerX::showWarning(
                container, project_config::text(container, "llm.settings.approval_reviewer_probe_unavailable",
                                                "The reviewer compatibility check is unavailable."));
        co_return false;
    }
    m_compatibility = *answer;
    refreshReviewerLine();
    const bool compatible = *answer == llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_COMPATIBLE;
    if (!compatible && showFeedback)
        ScaffoldMessengerX::showWarning(
            container, project_config::text(container, "llm.settings.approval_reviewer_incompatible",
                                            "This model cannot produce the strict reviewer response and "
                                            "will not be saved."));
    co_return compatible;
}

// Brings the button in line with m_saving: disabled and without text while the request runs, with
// the ring centred on it. A button 80 wide and a ring 18 wide put the ring at x = 31.
void ChatSettingsDialog::refreshSaveButton()
{
    m_saveButton->setEnabled(!m_saving);
    m_saveButton->setText(m_saving ? QString() : project_config::text(m_container, "common.save", "保存"));
    m_saveRing->setVisible(m_saving);
    if (m_saving)
        m_saveRing->move((m_saveButton->width() - m_saveRing->width()) / 2,
                         (m_saveButton->height() - m_saveRing->height()) / 2);
}

// m_saveRunning covers the whole run, including the reviewer check, and turns further presses
// away; m_saving covers the request alone and drives the look of the button. Each exit that leaves
// the form open after m_saveRunning is set must clear it again, or the form could not be saved any
// more.
QCoro::Task<> ChatSettingsDialog::save()
{
    // One save at a time, also while the reviewer check it waits for runs.
    if (m_saveRunning)
        co_return;
    QPointer<ChatSettingsDialog> self(this);
    ProviderContainer &container = m_container;
    // Ranges are tested before the running flag is set, so this early return has nothing to reset.
    // The messages are joined into one warning, so the user sees every range problem at once.
    const QList<project_config::RangeMessage> errors = project_config::chatSettingsRangeErrors(m_draft);
    if (!errors.isEmpty()) {
        QStringList messages;
        for (const project_config::RangeMessage &message : errors)
            messages.append(project_config::text(container, message.key.toUtf8().constData(),
                                                 message.fallback.toUtf8().constData()));
        ScaffoldMessengerX::showWarning(container, messages.join(QStringLiteral("；")));
        co_return;
    }
    m_saveRunning = true;
    // A reviewer already found compatible is not asked about again. Any other status, including a
    // check still under way, starts a new one and waits for its answer.
    if (!m_draft.approvalReviewerProviderId.isEmpty()
        && m_compatibility != llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_COMPATIBLE) {
        auto check = validateApprovalReviewerSelection(true);
        const bool compatible = co_await check;
        if (!self)
            co_return;
        // This also covers a selection changed during the wait, because the stale answer counts as
        // false. The save is then dropped, and the user has to press the button again for the new
        // choice.
        if (!compatible) {
            m_saveRunning = false;
            co_return;
        }
    }
    m_saving = true;
    refreshSaveButton();
    // The id and the update are copied into locals before the wait, so edits made while the
    // request runs do not alter what is being sent.
    const QString projectId = m_project.id;
    const ProjectUpdate update = project_config::chatSettingsUpdate(m_draft);
    try {
        ProjectGateway *gateway = container.read(projectGatewayProvider);
        auto call = gateway->updateProject(projectId, update);
        const llmpb::UpdateProjectResponse answer = co_await call;
        if (!self)
            co_return;
        // An answer that is not a success saved nothing: the dialog stays open.
        if (!answer.success())
            throw StateError(QStringLiteral("updateProject answered without success"));
        // The server's version of the project is preferred, with the thread id taken from the
        // project that was opened. If the answer carries none, the draft is applied to that
        // project instead, so the list still shows the new settings.
        const ChatProject updated = answer.has_project()
                                        ? ProjectListNotifier::mapProtoProject(answer.project(), m_project.threadId)
                                        : project_config::applyChatSettings(m_project, m_draft);
        container.notifier(projectListProvider).upsertProject(updated);
        m_saving = false;
        m_saveRunning = false;
        // The list is updated and the flags are cleared before closing, since done() raises the
        // finished signal that showChatSettingsDialog() waits for before it has the dialog
        // deleted. The message after it uses the local container reference and needs nothing from
        // the form.
        m_dialog->done(QDialog::Accepted);
        ScaffoldMessengerX::showSuccess(container,
                                        project_config::text(container, "llm.feedback.settings_saved", "设置已保存"));
        co_return;
    } catch (...) {
        // A failed request and an answer without success both end up here and show the same
        // message. If the form has been closed meanwhile, the failure is dropped without a notice.
        if (self)
            ScaffoldMessengerX::showError(
                container,
                project_config::text(container, "llm.feedback.settings_save_failed", "保存失败: {error}",
                                     {{QStringLiteral("error"), publicErrorMessage(std::current_exception())}}));
    }
    if (!self)
        co_return;
    // Reached only after a failure with the form still open: the button comes back and the draft
    // is untouched, so the user can try again.
    m_saving = false;
    m_saveRunning = false;
    refreshSaveButton();
}

// Opens the settings for a project and finishes when the dialog is closed, whether it was saved or
// cancelled. The result is not returned; a successful save is visible through the project list.
// The container is held by reference and must outlive the dialog.
QCoro::Task<> showChatSettingsDialog(QWidget *context, ProviderContainer &container, ChatProject project)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    // Deleted here once closed: a deferred delete on close would drop the awaited signal.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(MCPDebugKeys::llmChatSettingsDialog());
    // No pointer is kept because the form makes itself a child of the dialog and sets itself as
    // the dialog's content, so it is freed together with it.
    new ChatSettingsDialog(container, std::move(project), dialog);
    // open() returns at once and does not run an event loop of its own, so the wait for the
    // finished signal is what holds this coroutine until the user is done.
    dialog->open();
    auto closed = qCoro(dialog.data(), &QDialog::finished);
    co_await closed;
    // The pointer clears itself if the dialog is destroyed along with its parent, so it is not
    // deleted twice. Deferring the deletion lets the handlers of the closing signal return first.
    if (dialog)
        dialog->deleteLater();
}
