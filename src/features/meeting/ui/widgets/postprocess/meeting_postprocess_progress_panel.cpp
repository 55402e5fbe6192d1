/*
 * Turns the latest post-processing snapshot of a meeting into a compact panel of texts, a thin bar
 * and a row of control buttons. A watcher on the snapshot provider drives it: a snapshot is first
 * converted into plain texts, numbers and a control list, and the widgets are then filled from
 * that result. A click only passes its control type to the recording controller; the panel's own
 * look changes when the next snapshot arrives. Theme changes take a separate path that recolours
 * the existing widgets without needing a snapshot.
 */
#include "features/meeting/ui/widgets/postprocess/meeting_postprocess_progress_panel.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/meeting.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/meeting/presentation/providers/recording_providers.h"

#include <QtCore/QEvent>
#include <QtGui/QAccessible>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

namespace {

using Control = meetingpb::MeetingPostprocessControlType;

QString postprocessText(ProviderContainer *container, const char *key, const QString &fallback)
{
    return i18n::tr(container, QString::fromLatin1(key), fallback);
}

// The headline depends on the state alone. Neither the stage nor an error code changes it; those
// go to the detail line.
QString statusOf(meetingpb::MeetingPostprocessState state, ProviderContainer *c)
{
    switch (state) {
    case meetingpb::MEETING_POSTPROCESS_STATE_PAUSED:
        return postprocessText(c, "meeting.postprocess.paused", QStringLiteral("Qwen 精修已暂停"));
    case meetingpb::MEETING_POSTPROCESS_STATE_COMPLETED:
        return postprocessText(c, "meeting.postprocess.completed", QStringLiteral("Qwen 精修完成"));
    case meetingpb::MEETING_POSTPROCESS_STATE_FAILED:
        return postprocessText(c, "meeting.postprocess.failed", QStringLiteral("Qwen 精修失败"));
    default:
        // Waiting and running; also cancelled and unknown states, which have no text of their own.
        return postprocessText(c, "meeting.postprocess.running", QStringLiteral("Qwen 正在精修会议文字"));
    }
}

// Stage values without a case of their own get a neutral "processing" text, so the detail line and
// the accessible name still have a stage to show.
QString stageOf(meetingpb::MeetingPostprocessStage stage, ProviderContainer *c)
{
    switch (stage) {
    case meetingpb::MEETING_POSTPROCESS_STAGE_PREPARING:
        return postprocessText(c, "meeting.postprocess.preparing", QStringLiteral("准备音频"));
    case meetingpb::MEETING_POSTPROCESS_STAGE_QWEN_ASR:
        return postprocessText(c, "meeting.postprocess.qwen", QStringLiteral("高精度识别"));
    case meetingpb::MEETING_POSTPROCESS_STAGE_ALIGNING:
        return postprocessText(c, "meeting.postprocess.aligning", QStringLiteral("对齐时间轴"));
    case meetingpb::MEETING_POSTPROCESS_STAGE_LLM_CORRECTION:
        return postprocessText(c, "meeting.postprocess.llm_correction", QStringLiteral("LLM 局部校正"));
    case meetingpb::MEETING_POSTPROCESS_STAGE_RETRANSLATING:
        return postprocessText(c, "meeting.postprocess.translating", QStringLiteral("更新译文"));
    case meetingpb::MEETING_POSTPROCESS_STAGE_PERSISTING:
        return postprocessText(c, "meeting.postprocess.persisting", QStringLiteral("保存结果"));
    default:
        return postprocessText(c, "meeting.postprocess.processing", QStringLiteral("处理中"));
    }
}

// Codes are compared exactly, case included, and an unknown one ends in the generic text. An empty
// code would end there too, so the caller has to test for "no error" before asking.
QString errorDetailOf(const QString &code, ProviderContainer *c)
{
    if (code == QLatin1String("qwen_asr_failed"))
        return postprocessText(c, "meeting.postprocess.error_qwen", QStringLiteral("高精度识别失败，可恢复或重新开始"));
    if (code == QLatin1String("llm_correction_failed"))
        return postprocessText(c, "meeting.postprocess.error_llm",
                               QStringLiteral("文字校正失败，可恢复或关闭校正后重启"));
    if (code == QLatin1String("recording_invalid"))
        return postprocessText(c, "meeting.postprocess.error_recording",
                               QStringLiteral("录音文件不可读取或尚未完整恢复"));
    if (code == QLatin1String("process_interrupted"))
        return postprocessText(c, "meeting.postprocess.error_interrupted",
                               QStringLiteral("进程曾中断，可从当前进度继续"));
    return postprocessText(c, "meeting.postprocess.error_generic", QStringLiteral("精修暂时失败，可恢复或重新开始"));
}

// The order of a list is the order in which render() adds the buttons. Waiting and running share
// one list, so moving from one to the other leaves the buttons untouched.
QList<Control> controlsOf(meetingpb::MeetingPostprocessState state)
{
    switch (state) {
    case meetingpb::MEETING_POSTPROCESS_STATE_WAITING:
    case meetingpb::MEETING_POSTPROCESS_STATE_RUNNING:
        return {meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_PAUSE, meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_CANCEL};
    case meetingpb::MEETING_POSTPROCESS_STATE_PAUSED:
        return {meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_RESUME, meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_RESTART,
                meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_CANCEL};
    case meetingpb::MEETING_POSTPROCESS_STATE_FAILED:
    case meetingpb::MEETING_POSTPROCESS_STATE_CANCELLED:
        return {meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_RESTART};
    // Completed and unlisted states offer nothing; the empty list makes render() remove the
    // buttons of the state before.
    default:
        return {};
    }
}

// The key and icon point at string literals, so copies of this struct own nothing but the tip. The
// key becomes the button's object name.
struct ControlLook
{
    const char *key;
    const char *icon;
    QString tip;
};

ControlLook lookOf(Control control, ProviderContainer *c)
{
    switch (control) {
    case meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_PAUSE:
        return {"meeting_postprocess_pause_button", "pause", QStringLiteral("暂停精修")};
    case meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_RESUME:
        return {"meeting_postprocess_resume_button", "play_arrow", QStringLiteral("继续精修")};
    case meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_RESTART:
        return {"meeting_postprocess_restart_button", "restart_alt", QStringLiteral("重新开始")};
    // Cancel is handled as the default. controlsOf() yields only pause, resume, restart and
    // cancel, so no other type arrives from render().
    default:
        return {"meeting_postprocess_cancel_button", "close",
                postprocessText(c, "meeting.postprocess.cancel", QStringLiteral("取消精修"))};
    }
}

} // namespace

QString MeetingPostprocessView::accessibleName() const
{
    // The last percent sign has no digit after it and stays literal: stage "对齐时间轴" at 42 gives
    // "Qwen ASR 对齐时间轴 42%".
    return QStringLiteral("Qwen ASR %1 %2%").arg(stage).arg(percent);
}

MeetingPostprocessView meetingPostprocessViewOf(const meetingpb::MeetingPostprocessSnapshot &snapshot,
                                                ProviderContainer *container)
{
    MeetingPostprocessView view;
    const meetingpb::MeetingPostprocessProgress &progress = snapshot.progress();
    const double raw = progress.overall_ratio();
    // NaN has to be caught first: its comparisons are all false, so std::clamp would hand it back
    // and lround would have no valid result. Other values are pulled into range, for example 1.3
    // to 1.0 and -0.2 to 0.0.
    view.ratio = std::isnan(raw) ? 0.0 : std::clamp(raw, 0.0, 1.0);
    // Rounded to the nearest whole percent, so 0.426 shows as 43 and 0.996 already shows as 100.
    view.percent = static_cast<int>(std::lround(view.ratio * 100));
    view.status = statusOf(snapshot.state(), container);
    view.stage = stageOf(progress.stage(), container);
    const QString code = QString::fromStdString(snapshot.error_code());
    // Without an error code the line reads like "对齐时间轴 · 3/12", the chunks done and in total. A
    // code replaces the whole line, whatever the state is.
    view.detail =
        code.isEmpty()
            ? QStringLiteral("%1 · %2/%3").arg(view.stage).arg(progress.completed_chunks()).arg(progress.total_chunks())
            : errorDetailOf(code, container);
    view.controls = controlsOf(snapshot.state());
    return view;
}

MeetingPostprocessProgressPanel::MeetingPostprocessProgressPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::meetingPostprocessPanel());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(8);
    // Created without a parent; row->addLayout() below takes ownership. The labels and the bar
    // belong to the panel itself.
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    m_status = new ElidingLabel(this);
    m_status->setObjectName(MCPDebugKeys::meetingPostprocessStatus());
    line->addWidget(m_status, 1);
    m_percent = new QLabel(this);
    m_percent->setObjectName(MCPDebugKeys::meetingPostprocessPercent());
    line->addWidget(m_percent);
    column->addLayout(line);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(MCPDebugKeys::meetingPostprocessBar());
    // A thousand steps move the bar more finely than the percentage text: a ratio of 0.4267 sets
    // the bar to 427 while the label reads 43%. render() scales by the same 1000, so both numbers
    // must change together.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    column->addWidget(m_bar);
    m_detail = new ElidingLabel(this);
    m_detail->setObjectName(MCPDebugKeys::meetingPostprocessDetail());
    column->addWidget(m_detail);
    row->addLayout(column, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(0);
    row->addLayout(m_actions);

    // Needs the three labels to exist. There are no buttons yet, so its icon loop does nothing
    // here.
    applyTheme();
    // Stands before the watch, so that it cannot undo the show() of a render() that the watcher
    // triggers.
    hide();
    m_watcher = std::make_unique<ProviderWatcher>(m_container, this);
    m_watcher->watch(
        meetingPostprocessProvider,
        [this](const std::optional<meetingpb::MeetingPostprocessSnapshot> &snapshot) { render(snapshot); });
}

// Defined here because the header only forward declares ProviderWatcher, and deleting it through
// the unique_ptr needs the complete type.
MeetingPostprocessProgressPanel::~MeetingPostprocessProgressPanel() = default;

void MeetingPostprocessProgressPanel::render(const std::optional<meetingpb::MeetingPostprocessSnapshot> &snapshot)
{
    // Texts, buttons and m_shownControls stay as they were while hidden, so a later snapshot with
    // the same controls reuses the buttons.
    if (!snapshot) {
        hide();
        return;
    }
    const MeetingPostprocessView view = meetingPostprocessViewOf(*snapshot, &m_container);
    m_status->setFullText(view.status);
    m_percent->setText(QStringLiteral("%1%").arg(view.percent));
    m_bar->setValue(static_cast<int>(std::lround(view.ratio * 1000)));
    m_detail->setFullText(view.detail);
    // Progress snapshots mostly leave the list as it is. Rebuilding on each of them would destroy
    // a button while it has the focus or is being pressed.
    if (view.controls != m_shownControls) {
        m_shownControls = view.controls;
        // Deleting a widget also takes its item out of m_actions. The list is cleared right after,
        // since applyTheme() walks it and must not meet dangling pointers.
        qDeleteAll(m_buttons);
        m_buttons.clear();
        const QColor iconColor = ThemeContextX::of(this).colorScheme.onSurfaceVariant;
        for (const Control control : view.controls) {
            const ControlLook look = lookOf(control, &m_container);
            auto *button = new QToolButton(this);
            button->setObjectName(QString::fromLatin1(look.key));
            button->setAutoRaise(true);
            button->setFixedSize(40, 40);
            button->setIconSize(QSize(20, 20));
            button->setIcon(AppIcons::icon(QString::fromLatin1(look.icon), iconColor, 20));
            // A QIcon does not tell which name it was made from, so the name is kept on the button
            // for applyTheme() to tint it again.
            button->setProperty("iconName", QString::fromLatin1(look.icon));
            button->setToolTip(look.tip);
            button->setAccessibleName(look.tip);
            // The control is captured by value because the loop variable is gone by the time of
            // the click. The controller is read at the click, not when the button is built.
            connect(button, &QToolButton::clicked, this, [this, control] {
                fireAndForget(m_container.read(recordingControllerProvider)->controlPostprocess(control));
            });
            m_actions->addWidget(button);
            m_buttons.append(button);
        }
    }
    const QString name = view.accessibleName();
    const QString value = QStringLiteral("%1%").arg(view.percent);
    setAccessibleDescription(value);
    // The name changes with the stage or the whole percent only. A step from 42.1% to 42.3% gives
    // the same name and therefore no new announcement.
    if (name != accessibleName()) {
        setAccessibleName(name);
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // Comes last, so the panel appears with its new contents already in place.
    show();
}

// Also called outside render(), so it uses only what the widgets already hold. Icons take their
// colour when they are made, which is why each button gets a new one here.
void MeetingPostprocessProgressPanel::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_status->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurface, 1.0, 600));
    m_percent->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.primary, 1.0, 600));
    m_detail->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.inputDecoration.hintColor));
    const QColor iconColor = theme.colorScheme.onSurfaceVariant;
    for (QToolButton *button : std::as_const(m_buttons))
        button->setIcon(AppIcons::icon(button->property("iconName").toString(), iconColor, 20));
}

void MeetingPostprocessProgressPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_status is null until the constructor creates it, and change events can come earlier. The
    // flag keeps a change event raised during applyTheme() from starting it again.
    if (ThemeContextX::isThemeChange(event) && m_status && !m_applyingTheme) {
        m_applyingTheme = true;
        applyTheme();
        m_applyingTheme = false;
    }
}
