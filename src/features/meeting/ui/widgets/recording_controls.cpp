/*
 * Shows the recording bar of a meeting page and passes its clicks to the recording controller. The
 * recording state lives in providers: the controller's changes come back through watchers, and
 * render() reads everything anew to decide what is visible, how it reads and how it is coloured.
 * Since visibility and texts change the width needed, render() ends by choosing between one wide
 * row and a compact arrangement, and the same persistent widgets are moved into a new holder when
 * that choice changes. Starting and stopping run as coroutines that may outlive the bar, and a
 * finished stop leads to a question whose yes is emitted as a signal.
 */
#include "features/meeting/ui/widgets/recording_controls.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/meeting.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/meeting/domain/models/meeting_models.h"
#include "features/meeting/presentation/providers/recording_providers.h"
#include "features/meeting/ui/widgets/audio_processing_settings.h"
#include "features/meeting/ui/widgets/postprocess/meeting_postprocess_progress_panel.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace {

// In pixels. Serves as the selectors' limit in the wide row and, with the inset below, as the most
// that wideRowWidth() counts for one selector: 220 + 36 = 256.
constexpr int kWideSelectorWidth = 220;
// The selector's icon and refresh button beside its menu in a compact box.
constexpr int kCompactSelectorInset = 36;

} // namespace

QString formatRecordingDuration(std::chrono::milliseconds elapsed)
{
    // The parameter type guarantees that count() is in milliseconds; a caller's coarser duration,
    // such as seconds, is converted on the way in.
    return formatMeetingClock(elapsed.count());
}

// ---- Control button ----

RecordingControlButton::RecordingControlButton(const QString &key, const QString &icon, QWidget *parent)
    : QPushButton(parent)
    , m_icon(icon)
{
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    applyTheme();
}

RecordingControlButton::~RecordingControlButton() = default;

// render() sets the tones on each of its runs, which includes every change of the elapsed time.
// Leaving early for an unchanged colour spares a new icon and style sheet each time.
void RecordingControlButton::setTone(const QColor &color)
{
    if (color == m_tone)
        return;
    m_tone = color;
    applyTheme();
}

void RecordingControlButton::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    // Without a valid tone the text and icon take the normal surface colour and the border the
    // divider colour. The pause button stays that way, while resume and stop get a tone that
    // colours all three.
    const QColor foreground = m_tone.isValid() ? m_tone : theme.colorScheme.onSurface;
    const QColor border = m_tone.isValid() ? m_tone : theme.divider.color;
    setIcon(AppIcons::icon(m_icon, foreground, 18));
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; }")
                      .arg(ThemeContextX::cssColor(foreground), ThemeContextX::cssColor(border)));
}

void RecordingControlButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // Setting a style sheet sends a style change back to this same button. The flag keeps
    // applyTheme() from being entered again from its own call.
    if (ThemeContextX::isThemeChange(event) && !m_applyingTheme) {
        m_applyingTheme = true;
        applyTheme();
        m_applyingTheme = false;
    }
}

// ---- Bar ----

RecordingControls::RecordingControls(ProviderContainer &container, QString meetingId, int statusValue, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_meetingId(std::move(meetingId))
    , m_statusValue(statusValue)
{
    setObjectName(MCPDebugKeys::meetingRecordingControls());
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the background and top border set in applyTheme() would not show.
    setAttribute(Qt::WA_StyledBackground);
    // The page decides the width; the bar arranges itself for whatever it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(0);

    // The order of these calls is the order on screen: the error row, then post-processing.
    // relayout() appends the controls row, so that one ends up below both.
    buildErrorRow(column);

    m_postprocess = new MeetingPostprocessProgressPanel(m_container, this);
    column->addWidget(m_postprocess);

    // These widgets are created as children of the bar without a place in any layout. relayout()
    // places them and uses all of them without a null check, so both build calls must come first.
    buildDeviceControls();
    buildRecordingButtons();

    // m_watcher is still null at this point, so this call and applyTheme() both skip the render()
    // at their end.
    relayout();
    applyTheme();

    m_watcher = std::make_unique<ProviderWatcher>(m_container, this);
    // The callbacks ignore the value they are given, because render() reads all providers itself.
    // That way no callback can mix a new value with stale ones kept from an earlier run.
    m_watcher->watch(recordingStateProvider, [this](RecordingState) { render(); });
    m_watcher->watch(recordingElapsedProvider, [this](std::chrono::milliseconds) { render(); });
    m_watcher->watch(recordingMeetingIdProvider, [this](const std::optional<QString> &) { render(); });
    m_watcher->watch(recordingLastErrorProvider, [this](const std::optional<QString> &) { render(); });
    m_watcher->watch(headphoneLiveTranslationProvider, [this](bool) { render(); });
    // A live snapshot affects the interpretation button alone, so it does not go through a full
    // render().
    m_watcher->watch(meetingLiveSnapshotProvider,
                     [this](const std::optional<meetingpb::MeetingLiveSessionSnapshot> &) { renderInterpretation(); });

    // After the first frame: the devices, then this meeting's post-processing.
    QPointer<RecordingControls> self(this);
    // Runs once control is back in the event loop, and is dropped if the bar is destroyed first.
    // The two requests are started without waiting for each other, so neither may rely on the
    // other's result.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        const std::shared_ptr<RecordingController> controller = self->m_container.read(recordingControllerProvider);
        fireAndForget(controller->refreshInputDevices());
        // The id is read when the timer fires, so a setMeeting() in between is respected.
        fireAndForget(controller->loadPostprocess(self->m_meetingId));
    });
}

void RecordingControls::buildErrorRow(QVBoxLayout *column)
{
    m_errorRow = new QWidget(this);
    auto *errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 0, 0, 8);
    errorLine->setSpacing(8);
    m_errorIcon = new QLabel(m_errorRow);
    // Keeps the icon beside the first line when a long message wraps.
    errorLine->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_error = new QLabel(m_errorRow);
    m_error->setObjectName(MCPDebugKeys::meetingRecordingError());
    m_error->setWordWrap(true);
    // Messages are shown literally; with automatic detection, text that looks like markup would be
    // rendered as rich text.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLine->addWidget(m_error, 1);
    m_errorRow->hide();
    column->addWidget(m_errorRow);
}

void RecordingControls::buildDeviceControls()
{
    m_input = new MeetingDeviceSelector(m_container, kWideSelectorWidth, false, this);
    m_output = new MeetingDeviceSelector(m_container, kWideSelectorWidth, true, this);
    m_settings = new AudioProcessingSettingsButton(m_container, this);
    m_timer = new QLabel(this);
    m_timer->setObjectName(MCPDebugKeys::meetingRecordingTimer());
    // Together with the monospace font, the fixed width keeps the neighbouring controls from
    // shifting as the digits change.
    m_timer->setFixedWidth(88);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(16);
    mono.setWeight(QFont::DemiBold);
    m_timer->setFont(mono);
}

void RecordingControls::buildRecordingButtons()
{
    m_start = new QPushButton(this);
    m_start->setObjectName(MCPDebugKeys::meetingStartRecordingButton());
    m_start->setCursor(Qt::PointingHandCursor);
    m_start->setIconSize(QSize(18, 18));
    // A click handler cannot await, so the coroutine is started detached; it reports its failures
    // itself.
    connect(m_start, &QPushButton::clicked, this, [this] { fireAndForget(startRecording()); });

    m_interpretation = new QToolButton(this);
    m_interpretation->setObjectName(MCPDebugKeys::meetingInterpretationButton());
    m_interpretation->setAutoRaise(true);
    m_interpretation->setFixedSize(40, 40);
    m_interpretation->setIconSize(QSize(22, 22));
    connect(m_interpretation, &QToolButton::clicked, this,
            [this] { fireAndForget(m_container.read(recordingControllerProvider)->toggleInterpretation()); });

    // Pause and resume are two separate buttons; render() shows at most one of them, depending on
    // the state.
    m_pause =
        new RecordingControlButton(QStringLiteral("meeting_pause_recording_button"), QStringLiteral("pause"), this);
    connect(m_pause, &QPushButton::clicked, this,
            [this] { fireAndForget(m_container.read(recordingControllerProvider)->pauseRecording()); });
    m_resume = new RecordingControlButton(QStringLiteral("meeting_resume_recording_button"),
                                          QStringLiteral("play_arrow"), this);
    connect(m_resume, &QPushButton::clicked, this,
            [this] { fireAndForget(m_container.read(recordingControllerProvider)->resumeRecording()); });
    m_stop = new RecordingControlButton(QStringLiteral("meeting_stop_recording_button"), QStringLiteral("stop"), this);
    // Unlike the other buttons, stop does not call the controller directly but asks for
    // confirmation first.
    connect(m_stop, &QPushButton::clicked, this, &RecordingControls::confirmStop);
}

RecordingControls::~RecordingControls() = default;

QString RecordingControls::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

// The status is taken over and rendered even for the same meeting, since it alone can turn the
// start button into its finished form. Post-processing is loaded again only for a different id,
// which is stored before the request uses it.
void RecordingControls::setMeeting(const QString &meetingId, int statusValue)
{
    m_statusValue = statusValue;
    if (meetingId != m_meetingId) {
        m_meetingId = meetingId;
        fireAndForget(m_container.read(recordingControllerProvider)->loadPostprocess(m_meetingId));
    }
    render();
}

QString RecordingControls::errorText() const
{
    // isHidden() tells whether the row itself was hidden. isVisible() would also be false while a
    // parent is not shown, and an existing error would then be reported as none.
    return m_errorRow->isHidden() ? QString() : m_error->text();
}

// Builds the arrangement that m_compact asks for, so callers set that flag first. Adding a widget
// to the new layout also takes it out of the old one and changes its parent, so the persistent
// widgets survive the old holder.
void RecordingControls::relayout()
{
    // A fresh holder each time: the persistent controls move into it before
    // the old one (with its wrapping groups) goes.
    QWidget *previous = m_controls;
    m_controls = new QWidget(this);
    m_controls->setObjectName(MCPDebugKeys::meetingRecordingControlsRow());
    if (m_compact) {
        auto *column = new QVBoxLayout(m_controls);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *selectors = new QWidget(m_controls);
        selectors->setObjectName(MCPDebugKeys::meetingRecordingSelectors());
        // The selectors are given the full width in updateArrangement(), so each takes a line of
        // its own and the settings button wraps below them.
        auto *wrap = new WrapLayout(selectors, 8, 8);
        wrap->setRunAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        wrap->addWidget(m_input);
        wrap->addWidget(m_output);
        wrap->addWidget(m_settings);
        column->addWidget(selectors);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(m_timer, 0, Qt::AlignVCenter);
        auto *buttons = new QWidget(m_controls);
        auto *buttonWrap = new WrapLayout(buttons, 8, 8);
        buttonWrap->setRunAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The casts give the differing button types one common pointer type, which the braced list
        // needs. The order is the order on screen and matches the wide row.
        for (QWidget *button :
             {static_cast<QWidget *>(m_start), static_cast<QWidget *>(m_interpretation),
              static_cast<QWidget *>(m_pause), static_cast<QWidget *>(m_resume), static_cast<QWidget *>(m_stop)})
            buttonWrap->addWidget(button);
        // The stretch hands the buttons all the width beside the timer; their group wraps inside
        // it and keeps to the right.
        row->addWidget(buttons, 1);
        column->addLayout(row);
    } else {
        auto *row = new QHBoxLayout(m_controls);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_input->setMaxWidth(kWideSelectorWidth);
        m_output->setMaxWidth(kWideSelectorWidth);
        // The compact arrangement pins each selector with setFixedWidth(), which sets both minimum
        // and maximum. Both have to be released here, or the selectors would keep the full width
        // of the narrow bar.
        for (MeetingDeviceSelector *selector : {m_input, m_output}) {
            selector->setMinimumWidth(0);
            selector->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        row->addWidget(m_input);
        row->addWidget(m_output);
        row->addWidget(m_settings);
        row->addWidget(m_timer);
        // Pushes the buttons to the far end, while the timer stays next to the device controls.
        row->addStretch(1);
        for (QWidget *button :
             {static_cast<QWidget *>(m_start), static_cast<QWidget *>(m_interpretation),
              static_cast<QWidget *>(m_pause), static_cast<QWidget *>(m_resume), static_cast<QWidget *>(m_stop)})
            row->addWidget(button, 0, Qt::AlignVCenter);
    }
    // The cast relies on the constructor having installed a QVBoxLayout. Appending keeps the
    // controls below the error and post-processing rows.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_controls);
    if (previous) {
        // Later: the switch can happen inside a click on one of the moved buttons.
        layout()->removeWidget(previous);
        // Hidden at once, because the deletion waits for the event loop and the old holder would
        // otherwise still be painted over the bar.
        previous->hide();
        previous->deleteLater();
    }
    // A new selectors group starts with default visibility, so render() has to run again to hide
    // it outside the idle state.
    if (m_watcher)
        render();
}

void RecordingControls::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateArrangement();
}

// Estimates what the visible items would need in one row, whichever arrangement is active. For
// example, a selector hinting at 300, a settings button of 40 and a start button of 110 count as
// 256 + 40 + 110 = 406; three gaps of 8 and margins of 16 + 16 bring that to 462.
int RecordingControls::wideRowWidth() const
{
    int total = 0;
    int items = 0;
    for (const MeetingDeviceSelector *selector : {m_input, m_output}) {
        // Tests the widget's own hidden flag, so the estimate also works before the bar is on
        // screen.
        if (selector->isHidden())
            continue;
        // The cap matches the limit the wide row sets, so one selector with a very large hint does
        // not force the compact arrangement by itself.
        total += std::min(selector->sizeHint().width(), kWideSelectorWidth + kCompactSelectorInset);
        ++items;
    }
    for (const QWidget *widget : {static_cast<const QWidget *>(m_settings), static_cast<const QWidget *>(m_timer),
                                  static_cast<const QWidget *>(m_start), static_cast<const QWidget *>(m_interpretation),
                                  static_cast<const QWidget *>(m_pause), static_cast<const QWidget *>(m_resume),
                                  static_cast<const QWidget *>(m_stop)}) {
        if (widget->isHidden())
            continue;
        total += widget->sizeHint().width();
        ++items;
    }
    const QMargins margins = layout()->contentsMargins();
    // The spacing between items and the least flexible gap.
    return total + 8 * items + margins.left() + margins.right();
}

void RecordingControls::updateArrangement()
{
    // Compact below 600, and also where the one row would not fit.
    const bool compact = AppLayoutConstraints::isCompact(width()) || wideRowWidth() > width();
    if (compact != m_compact) {
        // Stored before relayout(), which reads it to choose the branch.
        m_compact = compact;
        relayout();
    }
    // Done on every call and not just after a switch, because the fixed widths have to follow each
    // resize. At a bar width of 400 the margins leave 368 for a selector and 368 - 36 = 332 for
    // its menu.
    if (m_compact) {
        const QMargins margins = layout()->contentsMargins();
        const int full = std::max(0, width() - margins.left() - margins.right());
        for (MeetingDeviceSelector *selector : {m_input, m_output}) {
            selector->setFixedWidth(full);
            selector->setMaxWidth(full - kCompactSelectorInset);
        }
    }
}

// Three situations matter: nothing is recorded, this meeting is, or another one is. If the state
// is not idle but no meeting id is known, neither "here" nor "elsewhere" holds, and the start
// button, the timer and all recording buttons stay hidden.
void RecordingControls::render()
{
    const RecordingState state = m_container.read(recordingStateProvider);
    const std::optional<QString> recordedId = m_container.read(recordingMeetingIdProvider);
    const bool idle = state == RecordingState::idle;
    const bool elsewhere = recordedId && *recordedId != m_meetingId && !idle;
    const bool here = recordedId && *recordedId == m_meetingId && !idle;
    // Status values from 4 upwards count as finished; they only affect the start button.
    const bool finished = m_statusValue >= 4;
    const bool headphone = m_container.read(headphoneLiveTranslationProvider);

    // The error line, announced as it changes.
    const std::optional<QString> error = m_container.read(recordingLastErrorProvider);
    m_errorRow->setVisible(error.has_value());
    const QString errorText = error.value_or(QString());
    // render() also runs whenever the elapsed time changes, so the message is compared first;
    // otherwise the same error would be announced over and over.
    if (errorText != m_error->text()) {
        m_error->setText(errorText);
        m_error->setAccessibleName(errorText);
        // When the error goes away the label is emptied without an alert.
        if (error) {
            QAccessibleEvent named(m_error, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
            QAccessibleEvent alert(m_error, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
    }

    // Devices and audio settings are offered only while nothing is recorded, so a recording of
    // another meeting hides them as well. The output selector additionally needs headphone
    // translation to be on.
    m_input->setVisible(idle);
    m_output->setVisible(idle && headphone);
    m_settings->setVisible(idle);
    // The group exists in the compact arrangement only, so the search finds nothing in the wide
    // one. Hiding the group along with its contents frees its line and the spacing in the column.
    if (QWidget *selectors = m_controls->findChild<QWidget *>(MCPDebugKeys::meetingRecordingSelectors()))
        selectors->setVisible(idle);

    m_timer->setVisible(here);
    if (here) {
        m_timer->setText(formatRecordingDuration(m_container.read(recordingElapsedProvider)));
        const StatusVisualTheme status = ThemeContextX::statusVisual(this);
        // Any state other than recording, such as paused, takes the warning colour.
        const QColor timerColor = state == RecordingState::recording ? status.error : status.warning;
        const QString css = QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(timerColor));
        // A new style sheet makes Qt restyle the label, which is not wanted on each change of the
        // time.
        if (m_timer->styleSheet() != css)
            m_timer->setStyleSheet(css);
    }

    // During another meeting's recording the button is still shown, but disabled and with a text
    // that gives the reason.
    const bool showStart = idle || elsewhere;
    m_start->setVisible(showStart);
    if (showStart)
        renderStartButton(finished, elsewhere);
    m_interpretation->setVisible(here);
    // In a state that is neither recording nor paused both buttons are hidden, and stop remains
    // available for this meeting.
    m_pause->setVisible(here && state == RecordingState::recording);
    m_resume->setVisible(here && state == RecordingState::paused);
    m_stop->setVisible(here);
    // These labels are first set here, not when the buttons are built. They have to come before
    // the arrangement below, because their lengths enter the row width.
    m_pause->setText(text(QStringLiteral("meeting.recording.pause"), QStringLiteral("暂停录制")));
    m_resume->setText(text(QStringLiteral("meeting.recording.resume"), QStringLiteral("继续录制")));
    m_stop->setText(text(QStringLiteral("meeting.recording.stop"), QStringLiteral("停止录制")));
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    m_resume->setTone(status.success);
    m_stop->setTone(status.error);
    if (here)
        renderInterpretation();
    // Comes last, since the width needed depends on the visibility and texts set above. A switch
    // of arrangement calls render() again through relayout(); the flag ends that recursion after
    // one level.
    if (!m_arranging) {
        m_arranging = true;
        updateArrangement();
        m_arranging = false;
    }
}

// Finished takes precedence over elsewhere: a completed meeting reads as completed even while
// another one is being recorded. Either of them gives the neutral colour and disables the button.
void RecordingControls::renderStartButton(bool finished, bool elsewhere)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const QColor foreground = ThemeContextX::of(this).colorScheme.onError;
    const QColor startColor = finished || elsewhere ? status.neutral : status.error;
    const QString startIcon = finished ? QStringLiteral("check_circle") : QStringLiteral("mic");
    m_start->setIcon(AppIcons::icon(startIcon, foreground, 18));
    m_start->setText(finished ? text(QStringLiteral("meeting.recording.completed"), QStringLiteral("会议已完成"))
                     : elsewhere
                         ? text(QStringLiteral("meeting.recording.other_recording"), QStringLiteral("其他会议录制中"))
                         : text(QStringLiteral("meeting.recording.start"), QStringLiteral("开始录制")));
    m_start->setEnabled(!finished && !elsewhere);
    // The rule for the disabled state repeats the colours, so a finished or blocked button keeps
    // them instead of the style's grey. The name in the selector must equal the object name given
    // in buildRecordingButtons(), or the rule matches nothing.
    const QString css = QStringLiteral("QPushButton#meeting_start_recording_button, "
                                       "QPushButton#meeting_start_recording_button:disabled"
                                       " { background: %1; color: %2; border: 1px solid %1; }")
                            .arg(ThemeContextX::cssColor(startColor), ThemeContextX::cssColor(foreground));
    if (m_start->styleSheet() != css)
        m_start->setStyleSheet(css);
}

// Called from render() and directly from the live snapshot watch. Without a snapshot all three
// flags are false, which gives the muted icon, the hint on what is missing and a disabled button.
void RecordingControls::renderInterpretation()
{
    const std::optional<meetingpb::MeetingLiveSessionSnapshot> snapshot = m_container.read(meetingLiveSnapshotProvider);
    const bool available = snapshot && snapshot->interpretation_available();
    const bool on = snapshot && snapshot->interpretation_enabled();
    const bool speaking = snapshot
                          && snapshot->interpretation_state() == meetingpb::MEETING_INTERPRETATION_STATE_SPEAKING;
    const QString interpretationIcon = on ? QStringLiteral("volume_up") : QStringLiteral("volume_off");
    const ThemeData &theme = ThemeContextX::of(this);
    // The icon shape tells whether interpretation is on; the colour tells whether it is speaking
    // at the moment.
    const QColor color = speaking ? ThemeContextX::statusVisual(this).success : theme.colorScheme.onSurfaceVariant;
    m_interpretation->setIcon(AppIcons::icon(interpretationIcon, color, 22));
    const QString tip = !available ? text(QStringLiteral("meeting.interpretation.unavailable"),
                                          QStringLiteral("请先开启双语字幕并安装语音模型"))
                        : on
                            ? text(QStringLiteral("meeting.interpretation.disable"), QStringLiteral("关闭耳机实时翻译"))
                            : text(QStringLiteral("meeting.interpretation.enable"), QStringLiteral("开启耳机实时翻译"));
    // The button has no text, so the tip doubles as its accessible name and changes with what a
    // click would do.
    m_interpretation->setToolTip(tip);
    m_interpretation->setAccessibleName(tip);
    m_interpretation->setEnabled(available);
}

QCoro::Task<> RecordingControls::startRecording()
{
    // The bar can be destroyed while the start is awaited, so no member may be touched after the
    // co_await until this pointer has been checked.
    QPointer<RecordingControls> self(this);
    // The coroutine holds its own shared pointer, which keeps the controller alive until the
    // operation has ended.
    const std::shared_ptr<RecordingController> controller = m_container.read(recordingControllerProvider);
    auto starting = controller->startRecording(m_meetingId);
    const std::optional<QString> failure = co_await starting;
    // An empty result means the recording started; the watchers then update the bar, and nothing
    // is left to do here.
    if (!self || !failure)
        co_return;
    // A refusal while another operation runs leaves the controller's state
    // alone; the error line shows it like any other start failure.
    if (m_container.read(recordingLastErrorProvider) != failure)
        m_container.notifier(recordingLastErrorProvider).set(failure);
    ScaffoldMessengerX::showError(m_container, *failure);
}

void RecordingControls::confirmStop()
{
    const QString stop = text(QStringLiteral("meeting.recording.stop"), QStringLiteral("停止录制"));
    QPointer<RecordingControls> self(this);
    AppDialog::confirmDanger(
        this, stop,
        text(QStringLiteral("meeting.recording.confirm_stop"), QStringLiteral("确定停止录制吗？录音文件将自动保存。")),
        [self](std::optional<bool> answer) {
            // The comparison is true only for an explicit yes. A refusal and an empty answer both
            // leave the recording running.
            if (self && answer == true)
                fireAndForget(self->stopThenAskForSummary());
        },
        stop, QStringLiteral("取消"), MCPDebugKeys::meetingConfirmStopButton());
}

QCoro::Task<> RecordingControls::stopThenAskForSummary()
{
    QPointer<RecordingControls> self(this);
    const std::shared_ptr<RecordingController> controller = m_container.read(recordingControllerProvider);
    auto stopping = controller->stopRecording();
    const bool finished = co_await stopping;
    // If the stop did not finish, no summary question follows.
    if (!self || !finished)
        co_return;
    askForSummary();
}

// Only asks the question. A yes is passed on as a signal, so generating the summary is up to
// whoever is connected; any other answer does nothing.
void RecordingControls::askForSummary()
{
    QPointer<RecordingControls> self(this);
    AppDialog::confirm(
        this, text(QStringLiteral("meeting.recording.summary_title"), QStringLiteral("生成会议总结")),
        text(QStringLiteral("meeting.recording.summary_prompt"),
             QStringLiteral("是否需要使用 AI 对会议内容进行总结提炼？\n\n"
                            "总结将基于全部发言记录自动生成，您也可以稍后在会议详情中手动生成。")),
        text(QStringLiteral("meeting.recording.summary_now"), QStringLiteral("立即生成")),
        [self](std::optional<bool> answer) {
            if (self && answer == true)
                Q_EMIT self->summaryRequested();
        },
        text(QStringLiteral("meeting.recording.summary_later"), QStringLiteral("稍后再说")),
        MCPDebugKeys::meetingSummaryNowButton(), QStringLiteral("meeting_summary_later_button"));
}

void RecordingControls::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    // A theme may leave the container colour unset, which shows as an invalid QColor; the plain
    // surface colour then takes its place.
    const QColor background = theme.colorScheme.surfaceContainerLow.isValid() ? theme.colorScheme.surfaceContainerLow
                                                                              : theme.colorScheme.surface;
    // The selector limits background and border to the bar itself; without it the child widgets
    // would inherit both. It has to match the object name set in the constructor.
    setStyleSheet(QStringLiteral("#meeting_recording_controls { background: %1; border-top: 1px solid %2; }")
                      .arg(ThemeContextX::cssColor(background), ThemeContextX::cssColor(theme.divider.color)));
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    // The pixmap is made for the screen's pixel ratio, so the icon stays sharp on high-density
    // displays.
    m_errorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), status.error, 20, devicePixelRatioF()));
    m_error->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, status.error));
    // render() renews the colours that it owns: the timer, the button tones, the start button and
    // the interpretation icon.
    if (m_watcher)
        render();
}

void RecordingControls::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_errorIcon is null until buildErrorRow() has run, and applyTheme() needs that row. Since
    // applyTheme() sets a style sheet on the bar itself, the flag is needed to ignore the change
    // event this causes.
    if (ThemeContextX::isThemeChange(event) && m_errorIcon && !m_applyingTheme) {
        m_applyingTheme = true;
        applyTheme();
        m_applyingTheme = false;
    }
}
