/*
 * Shows a meeting's summary with a toolbar, a prompt field and a content area, and provides a
 * button that exports the meeting to a chosen folder. The panel draws from a few fields, chiefly
 * the text, the loaded meeting id and the generating and editing flags; render turns them into
 * widgets, so code that changes them calls render afterwards. A change of selection goes through
 * syncFromMeeting, which cancels a running generation. generate streams pieces into the text until
 * finishGeneration ends the run. Export works apart from this, in a coroutine that can outlive its
 * button.
 */
#include "features/meeting/ui/widgets/meeting_summary_panel.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/meeting.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "features/meeting/domain/models/meeting_errors.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/utterance_providers.h"
#include "platform/clipboard.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedLayout>

#include <algorithm>

namespace {

QString summaryText(ProviderContainer &c, const QString &key, const QString &fallback, const TrArgs &args = {})
{
    return i18n::tr(&c, key, fallback, args);
}

// Answers false as long as no capability value is held, so a first check still in progress blocks
// generation just as a missing model does. render uses it to enable the button, and generate asks
// again before it starts.
bool canSummarize(ProviderContainer &c)
{
    const auto capabilities = c.read(meetingCapabilitiesProvider);
    const auto *value = capabilities.valueOrNull();
    return value && value->supports_summary_generation();
}

// Compared with the toolbar's own width, not the window's: at 620 pixels title and controls share
// a row, at 619 they are stacked.
constexpr int kToolbarWrapWidth = 620;

} // namespace

// Takes the values that MeetingExportButton puts in its menu. The match is case-sensitive and
// anything unknown falls through to plain text, which is also how "txt" is handled: "srt" gives
// SRT, while "MD" would give TXT.
meetingpb::MeetingExportFormat meetingExportFormatFor(const QString &value)
{
    if (value == QLatin1String("md"))
        return meetingpb::MEETING_EXPORT_FORMAT_MARKDOWN;
    if (value == QLatin1String("srt"))
        return meetingpb::MEETING_EXPORT_FORMAT_SRT;
    if (value == QLatin1String("json"))
        return meetingpb::MEETING_EXPORT_FORMAT_JSON;
    return meetingpb::MEETING_EXPORT_FORMAT_TXT;
}

// About a third of the window height, cut to whole pixels and held between 240 and 360. A height
// of 900 gives 306, 600 gives 204 and is raised to 240, and 1200 gives 408 and is lowered to 360.
int meetingSummaryPanelHeight(int windowHeight)
{
    return std::clamp(int(windowHeight * 0.34), 240, 360);
}

// The meeting id is fixed for the life of the button, so the panel makes a new button for each
// newly loaded meeting. Without an id the button is disabled.
MeetingExportButton::MeetingExportButton(ProviderContainer &container, std::optional<QString> meetingId,
                                         QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_meetingId(std::move(meetingId))
{
    setObjectName(MCPDebugKeys::meetingExportButton());
    setToolTip(summaryText(container, QStringLiteral("meeting.summary.export"), QStringLiteral("导出")));
    setIcon(AppIcons::icon(QStringLiteral("download"), ThemeContextX::of(this).colorScheme.onSurface, 18));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setEnabled(m_meetingId.has_value());
    auto *menu = new QMenu(this);
    // The first string of each entry is the key understood by meetingExportFormatFor; a new format
    // needs an entry here and a case there, or it would be exported as plain text.
    const QList<std::pair<QString, std::pair<QString, QString>>> entries{
        {QStringLiteral("md"), {QStringLiteral("meeting.export_md"), QStringLiteral("导出为 Markdown")}},
        {QStringLiteral("txt"), {QStringLiteral("meeting.export_txt"), QStringLiteral("导出为纯文本")}},
        {QStringLiteral("srt"), {QStringLiteral("meeting.export_srt"), QStringLiteral("导出为 SRT 字幕")}},
        {QStringLiteral("json"), {QStringLiteral("meeting.export_json"), QStringLiteral("导出为 JSON")}}};
    for (const auto &[value, label] : entries) {
        QAction *action = menu->addAction(summaryText(container, label.first, label.second));
        action->setObjectName(QStringLiteral("meeting_export_") + value);
        action->setData(value);
        // The value is captured by copy because the entries list ends with the constructor, while
        // the action can fire much later.
        connect(action, &QAction::triggered, this, [this, value] { fireAndForget(exportAs(value)); });
    }
    setMenu(menu);
}

// Asks for a folder, then has the service write the files there and reports the outcome. The
// button may be deleted during either wait, for example when another meeting is selected, so self
// is checked after each co_await before going on. The value parameter is taken by value so that
// the coroutine keeps its own copy across the waits.
QCoro::Task<> MeetingExportButton::exportAs(QString value)
{
    if (!m_meetingId)
        co_return;
    QPointer<MeetingExportButton> self = this;
    // The container reference and the id are taken out of the members before the first wait. The
    // export therefore keeps to the meeting the user started from and needs no member access after
    // resuming. The container itself must outlive the coroutine.
    ProviderContainer &container = m_container;
    const QString meetingId = *m_meetingId;
    FilePicker *picker = Platform::instance().filePicker.get();
    auto picking = picker->pickFolder(FolderPickRequest(
        summaryText(container, QStringLiteral("meeting.export.select_dir"), QStringLiteral("选择导出目录"))));
    const std::optional<QString> folder = co_await picking;
    // An empty folder result ends the export quietly, with no message.
    if (!self || !folder)
        co_return;
    MeetingGrpcService *service = container.read(meetingGrpcServiceProvider);
    auto exporting =
        awaitOutcome(service->exportMeeting(*folder, meetingExportFormatFor(value), meetingId), publicFailure);
    const Outcome<meetingpb::ExportMeetingResponse> response = co_await exporting;
    if (!self)
        co_return;
    AppFeedbackNotifier &feedback = container.notifier(appFeedbackProvider);
    // Two kinds of failure are kept apart: the call produced no response at all, or a response
    // arrived that carries an error. Only after both checks are the exported paths read.
    if (!response) {
        feedback.error(summaryText(container, QStringLiteral("meeting.summary.export_error"),
                                   QStringLiteral("导出异常: {error}"),
                                   {{QStringLiteral("error"), response.failure()}}));
    } else if (response->has_error()) {
        feedback.error(summaryText(container, QStringLiteral("meeting.summary.export_failed"),
                                   QStringLiteral("导出失败: {error}"),
                                   {{QStringLiteral("error"), safePublicMessage(response->error())}}));
    } else {
        QStringList files;
        for (const std::string &path : response->exported_paths())
            files << QString::fromStdString(path);
        feedback.success(summaryText(container, QStringLiteral("meeting.summary.export_success"),
                                     QStringLiteral("导出成功: {files}"),
                                     {{QStringLiteral("files"), files.join(QStringLiteral(", "))}}));
    }
}

// The three build steps run before the watches are registered, because the callbacks reach into
// the widgets those steps create. The build order is also the order from top to bottom in the
// column.
MeetingSummaryPanel::MeetingSummaryPanel(ProviderContainer &container, bool autoGenerate, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::meetingSummaryPanel());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    column->addWidget(line);

    buildToolbar(column);
    buildPromptBar(column);
    buildContent(column);

    m_watcher = std::make_unique<ProviderWatcher>(container, this);
    // syncFromMeeting has to come first, since render reads the id and text it sets; the other way
    // round would draw the previous meeting.
    m_watcher->watch(selectedMeetingIdProvider, [this](const std::optional<QString> &id) {
        syncFromMeeting(id);
        render();
    });
    m_watcher->watch(meetingCapabilitiesProvider, [this](const auto &) { render(); });
    // buildToolbar creates the title group and the controls but does not place them in the toolbar
    // layout; this call does so for the first time.
    arrangeToolbar();
    if (autoGenerate) {
        // After the first frame: the next pass of the loop.
        QTimer::singleShot(0, this, &MeetingSummaryPanel::generate);
    }
}

// Builds the title group and the controls as two separate widgets, so that arrangeToolbar can move
// each as a whole between the row and the stacked form. Texts and icons that depend on state are
// left to render.
void MeetingSummaryPanel::buildToolbar(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(MCPDebugKeys::meetingSummaryToolbar());
    // Lets eventFilter notice when the toolbar itself changes width.
    m_toolbar->installEventFilter(this);
    m_toolbarLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_toolbar);
    m_toolbarLayout->setContentsMargins(12, 6, 12, 6);
    m_titleGroup = new QWidget(m_toolbar);
    auto *titleRow = new QHBoxLayout(m_titleGroup);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(m_titleGroup);
    icon->setPixmap(AppIcons::icon(QStringLiteral("summarize"), theme.colorScheme.primary, 18).pixmap(18));
    titleRow->addWidget(icon);
    auto *title = new QLabel(
        summaryText(m_container, QStringLiteral("meeting.summary.title"), QStringLiteral("会议纪要")), m_titleGroup);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    titleRow->addWidget(title, 1);
    m_controls = new QWidget(m_toolbar);
    auto *wrap = new WrapLayout(m_controls, 8, 4);
    wrap->setRunAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_styleBox = new QComboBox(m_controls);
    m_styleBox->setObjectName(MCPDebugKeys::meetingSummaryStyle());
    m_styleBox->addItem(summaryText(m_container, QStringLiteral("meeting.summary.style_brief"), QStringLiteral("简要")),
                        int(meetingpb::SUMMARY_STYLE_BRIEF));
    m_styleBox->addItem(
        summaryText(m_container, QStringLiteral("meeting.summary.style_detailed"), QStringLiteral("详细")),
        int(meetingpb::SUMMARY_STYLE_DETAILED));
    m_styleBox->addItem(
        summaryText(m_container, QStringLiteral("meeting.summary.style_action"), QStringLiteral("待办导向")),
        int(meetingpb::SUMMARY_STYLE_ACTION_ORIENTED));
    // Selects the detailed style. The handler is connected only afterwards, so this does not write
    // m_style; the field's initial value has to agree with index 1.
    m_styleBox->setCurrentIndex(1);
    // Each entry stores its style as an int, which is turned back into the enum here, so the order
    // of the entries can change without altering what they mean. The initial index above would
    // have to follow such a change.
    connect(m_styleBox, &QComboBox::currentIndexChanged, this,
            [this] { m_style = meetingpb::SummaryStyle(m_styleBox->currentData().toInt()); });
    wrap->addWidget(m_styleBox);
    m_generate = new QPushButton(m_controls);
    m_generate->setObjectName(MCPDebugKeys::meetingGenerateSummaryButton());
    m_generate->setProperty("variant", QStringLiteral("tonal"));
    // The spinner is a child of the button at a fixed position and belongs to no layout. render
    // puts four spaces before the generating text to leave room for it.
    m_generateSpinner = new QProgressBar(m_generate);
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    m_generateSpinner->setRange(0, 0);
    m_generateSpinner->setTextVisible(false);
    m_generateSpinner->setFixedSize(14, 14);
    m_generateSpinner->move(8, 8);
    m_generateSpinner->hide();
    connect(m_generate, &QPushButton::clicked, this, &MeetingSummaryPanel::generate);
    wrap->addWidget(m_generate);
    m_edit = new QToolButton(m_controls);
    m_edit->setObjectName(MCPDebugKeys::meetingEditSummaryButton());
    m_edit->setAutoRaise(true);
    // Typed changes are already in m_text through the editor's textChanged handler, so leaving
    // edit mode needs only the flag and a redraw, with no copying back.
    connect(m_edit, &QToolButton::clicked, this, [this] {
        m_editing = !m_editing;
        render();
    });
    wrap->addWidget(m_edit);
    m_copy = new QPushButton(AppIcons::icon(QStringLiteral("content_copy"), theme.colorScheme.onSurface, 16),
                             summaryText(m_container, QStringLiteral("meeting.summary.copy"), QStringLiteral("复制")),
                             m_controls);
    m_copy->setObjectName(MCPDebugKeys::meetingCopySummaryButton());
    m_copy->setProperty("variant", QStringLiteral("text"));
    connect(m_copy, &QPushButton::clicked, this, &MeetingSummaryPanel::copy);
    wrap->addWidget(m_copy);
    column->addWidget(m_toolbar);
}

void MeetingSummaryPanel::buildPromptBar(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    auto *promptBar = new QWidget(this);
    auto *promptRow = new QHBoxLayout(promptBar);
    promptRow->setContentsMargins(12, 0, 12, 6);
    auto *tip = new QLabel(promptBar);
    tip->setPixmap(
        AppIcons::icon(QStringLiteral("tips_and_updates"), theme.colorScheme.onSurfaceVariant, 16).pixmap(16));
    promptRow->addWidget(tip);
    m_prompt = new QLineEdit(promptBar);
    m_prompt->setObjectName(MCPDebugKeys::meetingSummaryPromptField());
    m_prompt->setPlaceholderText(summaryText(m_container, QStringLiteral("meeting.summary.prompt_hint"),
                                             QStringLiteral("输入自定义提示词（可选，如\"侧重总结待办事项\"）")));
    promptRow->addWidget(m_prompt, 1);
    column->addWidget(promptBar);
}

// Builds three pages of which render shows one: the read-only view, the editor and the hint. The
// hint's texts stay empty here, because they depend on the capability state.
void MeetingSummaryPanel::buildContent(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    auto *contentBox = new QWidget(this);
    m_content = new QStackedLayout(contentBox);
    auto *scroll = new QScrollArea(contentBox);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Created without a parent; the scroll area takes ownership in setWidget.
    m_view = new QLabel;
    m_view->setObjectName(MCPDebugKeys::meetingSummaryText());
    m_view->setWordWrap(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setContentsMargins(12, 4, 12, 8);
    // Rich text only for the line height of 1.6 font sizes (Qt's percentage is
    // of the font's own line spacing, about 1.2 sizes); the summary is escaped.
    m_view->setTextFormat(Qt::RichText);
    scroll->setWidget(m_view);
    // The scroll area must stay the first page, as render selects it by index 0 and not by
    // pointer.
    m_content->addWidget(scroll);
    m_editor = new QPlainTextEdit(contentBox);
    m_editor->setObjectName(MCPDebugKeys::meetingSummaryEditor());
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlaceholderText(
        summaryText(m_container, QStringLiteral("meeting.summary.edit_hint"), QStringLiteral("编辑纪要内容...")));
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // Takes over what the user types. The comparison keeps render's own setPlainText from
        // counting as an edit when the editor then holds just what m_text holds.
        if (m_editing && m_editor->toPlainText() != m_text) {
            m_text = m_editor->toPlainText();
            const bool empty = m_text.isEmpty();
            // Only the copy button is updated here. A full render would switch to the hint page
            // once the text is empty, taking the editor away from a user who has cleared it to
            // start afresh.
            m_copy->setEnabled(!empty);
        }
    });
    m_content->addWidget(m_editor);
    m_hint = new QWidget(contentBox);
    m_hint->setObjectName(MCPDebugKeys::meetingSummaryHint());
    auto *hintColumn = new QVBoxLayout(m_hint);
    hintColumn->setAlignment(Qt::AlignCenter);
    auto *sparkle = new QLabel(m_hint);
    sparkle->setPixmap(
        AppIcons::icon(QStringLiteral("auto_awesome"), theme.colorScheme.onSurfaceVariant, 40).pixmap(40));
    hintColumn->addWidget(sparkle, 0, Qt::AlignHCenter);
    m_hintMain = new QLabel(m_hint);
    m_hintMain->setObjectName(MCPDebugKeys::meetingSummaryHintMain());
    m_hintMain->setWordWrap(true);
    m_hintMain->setAlignment(Qt::AlignCenter);
    hintColumn->addWidget(m_hintMain);
    m_hintSecond = new QLabel(m_hint);
    m_hintSecond->setObjectName(MCPDebugKeys::meetingSummaryHintSecond());
    m_hintSecond->setWordWrap(true);
    m_hintSecond->setAlignment(Qt::AlignCenter);
    m_hintSecond->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
    hintColumn->addWidget(m_hintSecond);
    m_content->addWidget(m_hint);
    column->addWidget(contentBox, 1);
}

// Defined where ProviderWatcher is a complete type, which deleting the object held by m_watcher
// requires.
MeetingSummaryPanel::~MeetingSummaryPanel() = default;

// Resets the panel for another meeting. The same id again returns at once, so a repeated
// notification neither stops a running generation nor discards edited text. It does not redraw;
// the caller runs render afterwards.
void MeetingSummaryPanel::syncFromMeeting(const std::optional<QString> &meetingId)
{
    if (meetingId == m_loadedId)
        return;
    m_loadedId = meetingId;
    // Cancelling and clearing the flag belong together: the stream callbacks also test
    // m_generating, so a piece of the old meeting's summary is not appended to the new text.
    m_generation.cancel();
    m_generating = false;
    m_editing = false;
    m_text.clear();
    // The summary comes from the meeting list as it is held at this moment. If the list has no
    // value, or the id is not in it, the text stays empty.
    const AsyncValue<QList<MeetingInfo>> list = m_container.read(meetingListProvider);
    if (const QList<MeetingInfo> *meetings = list.valueOrNull()) {
        for (const MeetingInfo &meeting : *meetings) {
            if (meetingId && meeting.id == *meetingId) {
                m_text = meeting.summary;
                break;
            }
        }
    }
    // Deletion is deferred because the old button may still be inside its own menu handling. An
    // export it has started sees through its QPointer that the button is gone once the deletion
    // has happened.
    if (m_export)
        m_export->deleteLater();
    m_export = new MeetingExportButton(m_container, meetingId, m_controls);
    // Added at the end of the wrap layout, so the export button follows the copy button.
    m_controls->layout()->addWidget(m_export);
}

// Brings buttons and content page in line with the current fields and may be called at any time
// after construction. Page choice: text present or generation running gives the editor or the
// view, depending on m_editing; otherwise the hint page appears.
void MeetingSummaryPanel::render()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const bool empty = m_text.isEmpty();
    const auto capabilities = m_container.read(meetingCapabilitiesProvider);
    const bool capable = canSummarize(m_container);
    m_generate->setEnabled(capable && !m_generating && m_loadedId.has_value());
    if (m_generating) {
        m_generate->setIcon({});
        m_generate->setText(
            QStringLiteral("    ")
            + summaryText(m_container, QStringLiteral("meeting.summary.generating"), QStringLiteral("生成中...")));
    } else {
        m_generate->setIcon(AppIcons::icon(QStringLiteral("auto_awesome"), theme.colorScheme.primary, 16));
        m_generate->setText(
            empty ? summaryText(m_container, QStringLiteral("meeting.summary.ai_generate"), QStringLiteral("AI 生成"))
                  : summaryText(m_container, QStringLiteral("meeting.summary.regenerate"), QStringLiteral("重新生成")));
    }
    m_generateSpinner->setVisible(m_generating);
    // With no text or during generation the edit button is hidden, so edit mode cannot be switched
    // on while pieces are arriving.
    m_edit->setVisible(!empty && !m_generating);
    m_edit->setIcon(m_editing ? AppIcons::icon(QStringLiteral("check"), ThemeContextX::statusVisual(this).success, 18)
                              : AppIcons::icon(QStringLiteral("edit"), theme.colorScheme.onSurface, 18));
    m_edit->setToolTip(m_editing ? summaryText(m_container, QStringLiteral("common.save"), QStringLiteral("保存"))
                                 : summaryText(m_container, QStringLiteral("common.edit"), QStringLiteral("编辑")));
    m_copy->setEnabled(!empty);

    // The generating flag counts too, so that after generate has cleared the text the empty view
    // is shown, not the hint, until the first piece arrives.
    if (!empty || m_generating) {
        if (m_editing) {
            // Setting equal text again would reset the cursor and the undo history, so the editor
            // is filled only when it differs.
            if (m_editor->toPlainText() != m_text)
                m_editor->setPlainText(m_text);
            m_content->setCurrentWidget(m_editor);
        } else {
            // Escaping must come before the line breaks are replaced; in the other order the
            // inserted tags would be escaped and appear as text. For example, "a<b", a newline and
            // "c" become "a&lt;b<br>c".
            m_view->setText(QStringLiteral("<div style=\"line-height: 135%;\">%1</div>")
                                .arg(m_text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
            m_content->setCurrentIndex(0);
        }
        return;
    }
    // Only a first load with neither value nor error counts as checking. During a reload that
    // still holds an earlier value, the hint for that value stays in place.
    if (capabilities.isLoading() && !capabilities.hasValue() && !capabilities.hasError()) {
        m_hintMain->setText(summaryText(m_container, QStringLiteral("meeting.summary.checking_capability"),
                                        QStringLiteral("正在检查 AI 纪要能力...")));
        m_hintSecond->clear();
    } else if (capable) {
        m_hintMain->setText(summaryText(m_container, QStringLiteral("meeting.summary.generate_hint"),
                                        QStringLiteral("点击\"AI 生成\"按钮，使用默认 LLM 自动生成会议纪要")));
        m_hintSecond->setText(summaryText(m_container, QStringLiteral("meeting.summary.prompt_guide"),
                                          QStringLiteral("可输入自定义提示词引导生成方向")));
    } else {
        m_hintMain->setText(
            summaryText(m_container, QStringLiteral("meeting.summary.no_model_hint"),
                        QStringLiteral("未配置默认 LLM，请先在 AI Provider 或全局模型配置中选择会议纪要模型")));
        m_hintSecond->setText(summaryText(m_container, QStringLiteral("meeting.summary.refresh_after_config"),
                                          QStringLiteral("配置完成后刷新会议页面即可生成")));
    }
    m_content->setCurrentWidget(m_hint);
}

// Starts a run for the selected meeting. It checks for a selection, a run in progress, the
// capability and at least one utterance, and changes no state until all of these pass. It is
// reached from the button and also from the constructor's timer, where the button's enabled state
// gives no protection, so the checks are needed here as well.
void MeetingSummaryPanel::generate()
{
    const std::optional<QString> meetingId = m_container.read(selectedMeetingIdProvider);
    if (!meetingId || m_generating)
        return;
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    if (!canSummarize(m_container)) {
        feedback.info(summaryText(m_container, QStringLiteral("meeting.summary.no_default_llm"),
                                  QStringLiteral("请先在 AI Provider 或全局模型配置中选择默认 LLM")));
        return;
    }
    const auto utterances = m_container.read(utteranceListProvider);
    if (!utterances.valueOrNull() || utterances.valueOrNull()->isEmpty()) {
        feedback.info(summaryText(m_container, QStringLiteral("meeting.summary.no_utterances_toast"),
                                  QStringLiteral("暂无发言记录，请先进行录制")));
        return;
    }
    // Saved before the text is cleared, so that finishGeneration can bring it back after a
    // failure.
    m_textBefore = m_text;
    m_generating = true;
    m_text.clear();
    m_editing = false;
    render();
    const QString prompt = m_prompt->text().trimmed();
    // A prompt that is empty or only spaces is sent as no prompt at all.
    const std::optional<QString> customPrompt = prompt.isEmpty() ? std::nullopt : std::optional<QString>(prompt);
    MeetingGrpcService *service = m_container.read(meetingGrpcServiceProvider);
    // The callbacks hold a QPointer and not a bare this, so an event delivered after the panel is
    // destroyed does nothing.
    QPointer<MeetingSummaryPanel> self = this;
    try {
        const Stream<meetingpb::GenerateSummaryResponse> stream =
            service->generateSummaryStream(customPrompt, *meetingId, m_style);
        m_generation = stream.subscribe(
            [self](const meetingpb::GenerateSummaryResponse &event) {
                // Once a run has ended, by an error event, a done event or a change of meeting,
                // the flag is false and further events are ignored.
                if (!self || !self->m_generating)
                    return;
                if (event.has_error()) {
                    self->finishGeneration(safePublicMessage(event.error()));
                    return;
                }
                // Events carry pieces, not the whole text so far, and the final one may carry a
                // piece too. It is therefore appended before done is tested: "ab", then "c" with
                // done, gives "abc".
                self->m_text += QString::fromStdString(event.delta());
                if (event.done())
                    self->finishGeneration(std::nullopt);
                else
                    self->render();
            },
            [self](std::exception_ptr error) {
                if (self && self->m_generating)
                    self->finishGeneration(publicErrorMessage(error));
            },
            [self] {
                // Covers a stream that closes without a done event. After a done event the flag is
                // already false, so the run is not finished twice.
                if (self && self->m_generating)
                    self->finishGeneration(std::nullopt);
            });
    } catch (...) {
        // Exceptions thrown while the stream is being created or subscribed end the run in the
        // same way as a stream error; otherwise m_generating would stay true and the button would
        // remain disabled.
        finishGeneration(publicErrorMessage(std::current_exception()));
    }
}

// Common end of a run; no failure value means success. With "A" shown before and "B" received, a
// failure brings back "A" and shows the message, while success keeps "B". A success without any
// text leads render to the hint page.
void MeetingSummaryPanel::finishGeneration(std::optional<QString> failure)
{
    // Must be cleared before render, which would otherwise keep the spinner and the disabled
    // button.
    m_generating = false;
    if (failure) {
        // A failed generation leaves what was shown before.
        m_text = m_textBefore;
        m_container.notifier(appFeedbackProvider).error(*failure);
    }
    render();
}

// Copies the plain text, not the markup made for the view. While a summary is being generated,
// this is the part received so far.
void MeetingSummaryPanel::copy()
{
    if (m_text.isEmpty())
        return;
    Platform::instance().clipboard->setText(m_text);
    m_container.notifier(appFeedbackProvider)
        .success(summaryText(m_container, QStringLiteral("meeting.summary.copied"), QStringLiteral("已复制纪要")));
}

// Switches the toolbar between one row and two stacked parts according to its width. It runs on
// each resize, so it returns early if nothing would change.
void MeetingSummaryPanel::arrangeToolbar()
{
    const bool row = m_toolbar->width() >= kToolbarWrapWidth;
    const QBoxLayout::Direction direction = row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // The count test matters on the first call: the layout starts out left to right and empty, so
    // comparing the direction alone could leave both parts unplaced.
    if (m_toolbarLayout->direction() == direction && m_toolbarLayout->count() == 2)
        return;
    // This deletes only the layout items. The title group and the controls are owned by the
    // toolbar and are added again below.
    while (m_toolbarLayout->count() > 0)
        delete m_toolbarLayout->takeAt(0);
    m_toolbarLayout->setDirection(direction);
    // In a row, spare width is shared 1 to 2 in favour of the controls; stacked, neither part is
    // stretched.
    m_toolbarLayout->addWidget(m_titleGroup, row ? 1 : 0);
    m_toolbarLayout->addWidget(m_controls, row ? 2 : 0);
    m_toolbar->setProperty("wrapped", !row);
}

bool MeetingSummaryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbar && event->type() == QEvent::Resize)
        arrangeToolbar();
    // The resize is only observed; passing it to the base class lets the toolbar handle it as
    // usual.
    return QWidget::eventFilter(watched, event);
}

void MeetingSummaryPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeToolbar();
}
