/*
 * Lets the user register a meeting speaker under a name, with an optional audio sample. A frame
 * dialog owns both the form and its two action buttons. Picking a file and sending the
 * registration are coroutines started from button clicks or Enter; they store their results in
 * members, and render() turns those into icons, labels and enabled states. The dialog can be
 * closed or destroyed while a coroutine is suspended, so after each await the code checks a
 * QPointer for destruction and, before showing results, m_closed for a frame that has finished but
 * still exists.
 */
#include "core/async/outcome.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/meeting.h"
#include "features/meeting/ui/widgets/speaker_dialogs.h"

#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/icon_tool_button.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/icons/icon_badge.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/ui/widgets/speaker_dialog_parts.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include "tessaramundelion/client/common/error.pb.h"
#include "tessaramundelion/facade/meeting/meeting.pb.h"

#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

using speaker_dialog_parts::actionButton;

// ---- Registration ----

namespace {

// The logger is a function-local static, so it is built on first use and then shared by later
// calls.
const TaggedLogger &registerLog()
{
    static const TaggedLogger log(QStringLiteral("RegisterSpeaker"));
    return log;
}

// Outcome of reading a sample file. Bytes set means success, and an empty file counts as that too;
// tooLarge means the limit was exceeded; neither means that opening or reading failed.
struct SampleRead
{
    std::optional<QByteArray> bytes;
    bool tooLarge = false;
};

// Blocking: runs on a worker. Stops reading past the limit.
SampleRead readSample(const QString &path, qint64 limit)
{
    SampleRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return read;
    // Turns down an oversized file by its reported size, before any of it is loaded into memory.
    if (file.size() > limit) {
        read.tooLarge = true;
        return read;
    }
    // Asks for one byte more than allowed, because the file can grow after the size check. With a
    // limit of 10, getting 11 bytes means too large, while exactly 10 is accepted.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        read.tooLarge = true;
    else if (file.error() == QFileDevice::NoError)
        read.bytes = std::move(bytes);
    return read;
}

} // namespace

// Builds the frame first, since it becomes the parent of the form and, through the constructor, of
// the buttons. The form must exist before addAction, because its constructor creates m_cancel and
// m_register. The returned pointer is owned by the frame, so callers must not delete it or rely on
// it after the frame is gone.
RegisterSpeakerDialog *RegisterSpeakerDialog::open(QWidget *parent, ProviderContainer &container,
                                                   const QString &meetingId, std::function<void()> onRegistered)
{
    auto *frame = new ResponsiveDialog(parent, true);
    frame->setObjectName(MCPDebugKeys::meetingRegisterSpeakerDialog());
    auto *dialog = new RegisterSpeakerDialog(container, meetingId, std::move(onRegistered), frame);
    frame->setContent(dialog);
    frame->addAction(dialog->m_cancel);
    frame->addAction(dialog->m_register);
    frame->open();
    // Focus is set once the frame is open, so the user can type the name at once.
    dialog->m_name->setFocus();
    return dialog;
}

// Builds the whole form and ends with applyTheme() and render(). Those two touch the labels, the
// pick button and both action buttons, so they must stay after the creation of all of these.
RegisterSpeakerDialog::RegisterSpeakerDialog(ProviderContainer &container, QString meetingId,
                                             std::function<void()> onRegistered, ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_meetingId(std::move(meetingId))
    , m_onRegistered(std::move(onRegistered))
    , m_frame(frame)
    , m_service(container.read(meetingGrpcServiceProvider))
{
    setObjectName(MCPDebugKeys::meetingRegisterSpeakerContent());
    // Covers every way the frame can finish, accepted or rejected. The object may outlive that
    // moment, so a live QPointer alone does not show that the dialog is still open.
    connect(frame, &QDialog::finished, this, [this] { m_closed = true; });
    auto *title = new ElidingLabel(frame);
    title->setObjectName(MCPDebugKeys::dialogTitle());
    title->setFullText(text(QStringLiteral("meeting.speaker.preregister_full"), QStringLiteral("预注册说话人")));
    frame->setTitleWidget(title);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = responsiveDialogScrollArea(this, 420);
    outer->addWidget(scroll);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    auto *nameLabel =
        new QLabel(text(QStringLiteral("meeting.speaker.edit_name_label"), QStringLiteral("说话人名称")), body);
    column->addWidget(nameLabel);
    m_name = new QLineEdit(body);
    m_name->setObjectName(MCPDebugKeys::meetingRegisterSpeakerName());
    m_name->setPlaceholderText(text(QStringLiteral("meeting.speaker.name_example"), QStringLiteral("例如：张三")));
    nameLabel->setBuddy(m_name);
    connect(m_name, &QLineEdit::returnPressed, this, [this] { fireAndForget(registerSpeaker()); });
    column->addWidget(m_name);
    column->addSpacing(8);
    m_caption = new QLabel(
        text(QStringLiteral("meeting.speaker.audio_sample_label"), QStringLiteral("音频样本（可选，3-10 秒清晰语音）")),
        body);
    m_caption->setWordWrap(true);
    column->addWidget(m_caption);
    m_pick = new QPushButton(body);
    m_pick->setObjectName(MCPDebugKeys::meetingRegisterSpeakerPick());
    m_pick->setProperty("variant", QStringLiteral("outlined"));
    m_pick->setMaximumWidth(420);
    m_pick->setMinimumHeight(40);
    m_pick->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The icon and the label are child widgets laid out inside the button instead of its own icon
    // and text, which lets the label shorten a long file name.
    auto *pickRow = new QHBoxLayout(m_pick);
    pickRow->setContentsMargins(12, 0, 12, 0);
    pickRow->setSpacing(8);
    auto *pickIcon = new QLabel(m_pick);
    pickIcon->setObjectName(MCPDebugKeys::meetingRegisterSpeakerPickIcon());
    // Without this attribute, here and on the label below, the children would take the mouse
    // events and clicks on them would not reach the button.
    pickIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    pickRow->addWidget(pickIcon);
    m_pickLabel = new ElidingLabel(m_pick);
    m_pickLabel->setObjectName(MCPDebugKeys::meetingRegisterSpeakerPickLabel());
    m_pickLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    pickRow->addWidget(m_pickLabel, 1);
    connect(m_pick, &QPushButton::clicked, this, [this] { fireAndForget(pickAudioFile()); });
    column->addWidget(m_pick);
    m_formatHint = new QLabel(
        text(QStringLiteral("meeting.speaker.audio_format_hint"),
             QStringLiteral("支持格式：WAV、MP3、OGG、FLAC、M4A\n提供音频样本可提升说话人自动识别的准确度。")),
        body);
    m_formatHint->setObjectName(MCPDebugKeys::meetingRegisterSpeakerFormatHint());
    m_formatHint->setWordWrap(true);
    column->addWidget(m_formatHint);
    column->addStretch();
    scroll->setWidget(body);
    // The minimum never exceeds the maximum already set on the area: a maximum of 180 gives 180,
    // one of 400 gives 240.
    scroll->setMinimumHeight(std::min(scroll->maximumHeight(), 240));

    m_cancel = actionButton(frame, text(QStringLiteral("common.cancel"), QStringLiteral("取消")),
                            MCPDebugKeys::meetingRegisterSpeakerCancel(), "text");
    connect(m_cancel, &QPushButton::clicked, frame, &QDialog::reject);
    m_register = actionButton(frame, text(QStringLiteral("meeting.speaker.register"), QStringLiteral("注册")),
                              MCPDebugKeys::meetingRegisterSpeakerSubmit(), "filled");
    connect(m_register, &QPushButton::clicked, this, [this] { fireAndForget(registerSpeaker()); });
    applyTheme();
    render();
}

RegisterSpeakerDialog::~RegisterSpeakerDialog() = default;

// Translates a key for this container. The names in args, such as limit, match placeholders like
// {limit} in the fallback text.
QString RegisterSpeakerDialog::text(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

// Asks for a file, reads it on a worker and stores name and bytes together. Cancelling, an
// oversized file or a failed read returns early and leaves an earlier chosen sample in place.
QCoro::Task<> RegisterSpeakerDialog::pickAudioFile()
{
    FilePicker *picker = Platform::instance().filePicker.get();
    // Does nothing where the platform offers no picker, or while a picker is already open.
    if (!picker || m_picking)
        co_return;
    QPointer<RegisterSpeakerDialog> self(this);
    m_picking = true;
    const QStringList extensions{QStringLiteral("wav"),  QStringLiteral("mp3"), QStringLiteral("ogg"),
                                 QStringLiteral("flac"), QStringLiteral("m4a"), QStringLiteral("raw"),
                                 QStringLiteral("pcm")};
    auto picking = picker->pickFile(FilePickRequest(
        extensions, text(QStringLiteral("meeting.speaker.select_audio"), QStringLiteral("选择音频文件"))));
    const std::optional<QString> path = co_await picking;
    if (!self)
        co_return;
    // Cleared before the path is looked at, so that a cancelled pick does not block the next one.
    m_picking = false;
    if (!path)
        co_return;
    const QString fileName = QFileInfo(*path).fileName();
    // The lambda holds its own copy of the path and does not touch the dialog, so the read can
    // finish even if the dialog is destroyed meanwhile.
    auto reading = runInBackground([file = *path] { return readSample(file, kMaxSampleBytes); });
    const SampleRead read = co_await reading;
    if (!self || m_closed)
        co_return;
    // Tested before the missing bytes, because an oversized file leaves bytes unset as well and
    // would otherwise be reported as unreadable.
    if (read.tooLarge) {
        ScaffoldMessengerX::showWarning(
            m_container,
            text(QStringLiteral("meeting.speaker.sample_too_large"),
                 QStringLiteral("音频样本不能超过 {limit}，请选择更短的片段"),
                 {{QStringLiteral("limit"), QStringLiteral("%1 MiB").arg(kMaxSampleBytes / (1024 * 1024))}}));
        co_return;
    }
    if (!read.bytes) {
        ScaffoldMessengerX::showError(m_container, text(QStringLiteral("meeting.speaker.sample_read_failed"),
                                                        QStringLiteral("无法读取音频文件「{name}」"),
                                                        {{QStringLiteral("name"), fileName}}));
        co_return;
    }
    m_sampleName = fileName;
    m_sample = read.bytes;
    render();
}

// Sends the name and the optional sample, then handles three results: a failed call, a reply that
// carries an error, and success. The form is disabled while the request runs and usable again
// after a failure, with the name and sample kept.
QCoro::Task<> RegisterSpeakerDialog::registerSpeaker()
{
    // Enter in the name field also leads here and is not stopped by the disabled button, so the
    // flag keeps a second request from starting.
    if (m_registering)
        co_return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        ScaffoldMessengerX::showWarning(
            m_container, text(QStringLiteral("meeting.speaker.name_required"), QStringLiteral("请输入说话人名称")));
        co_return;
    }
    // Whatever is needed after the await without the dialog is taken into locals now, since
    // members can't be read once it has been destroyed.
    QPointer<RegisterSpeakerDialog> self(this);
    ProviderContainer &container = m_container;
    // The management dialog's reload, kept in case this dialog goes meanwhile.
    const std::function<void()> onRegistered = m_onRegistered;
    m_registering = true;
    render();
    auto registering = awaitOutcome(m_service->registerSpeaker(m_sample, m_meetingId, name), publicFailure);
    const Outcome<meetingpb::RegisterSpeakerResponse> response = co_await registering;
    if (!response) {
        // Logged even when the dialog is gone; the message to the user needs an open dialog,
        // because text() is a member.
        registerLog().e(QStringLiteral("注册说话人失败"), response.error());
        if (self && !m_closed)
            ScaffoldMessengerX::showError(container, text(QStringLiteral("meeting.speaker.register_error_with_error"),
                                                          QStringLiteral("注册异常: {error}"),
                                                          {{QStringLiteral("error"), response.failure()}}));
    } else if (response->has_error()) {
        if (self && !m_closed)
            ScaffoldMessengerX::showError(container,
                                          text(QStringLiteral("meeting.speaker.register_failed_with_error"),
                                               QStringLiteral("注册失败: {error}"),
                                               {{QStringLiteral("error"), safePublicMessage(response->error())}}));
    } else {
        // Runs even if the dialog was closed or destroyed during the request, because the speaker
        // is registered by then and the caller still has to hear of it.
        if (onRegistered)
            onRegistered();
        if (self && !m_closed) {
            ScaffoldMessengerX::showSuccess(container, text(QStringLiteral("meeting.speaker.registered_toast"),
                                                            QStringLiteral("已注册说话人「{name}」"),
                                                            {{QStringLiteral("name"), name}}));
            // accept() emits finished, which sets m_closed, so the reset below is skipped and the
            // button stays busy while the frame closes.
            m_frame->accept();
        }
    }
    if (self && !m_closed) {
        m_registering = false;
        render();
    }
}

// Derives the pick button, the hint and the action buttons from m_sample, m_sampleName and
// m_registering. Call it after changing any of them.
void RegisterSpeakerDialog::render()
{
    const ThemeData &theme = ThemeContextX::of(this);
    auto *icon = m_pick->findChild<QLabel *>(MCPDebugKeys::meetingRegisterSpeakerPickIcon());
    if (m_sampleName && m_sample) {
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("check_circle"), ThemeContextX::statusVisual(this).success, 20,
                                         devicePixelRatioF()));
        // Both values go into a single arg() call, so a file name that itself contains "%2" is not
        // substituted again. A sample of 1536 bytes shows as "1.5 KB".
        m_pickLabel->setFullText(
            QStringLiteral("%1 (%2 KB)").arg(*m_sampleName, QString::number(m_sample->size() / 1024.0, 'f', 1)));
    } else {
        icon->setPixmap(
            AppIcons::pixmap(QStringLiteral("upload_file"), theme.colorScheme.primary, 20, devicePixelRatioF()));
        m_pickLabel->setFullText(text(QStringLiteral("meeting.speaker.select_audio"), QStringLiteral("选择音频文件")));
    }
    // The button has no text of its own, so assistive tools get the full, unshortened label as its
    // name.
    m_pick->setAccessibleName(m_pickLabel->fullText());
    m_formatHint->setVisible(!m_sample);
    m_cancel->setEnabled(!m_registering);
    m_register->setEnabled(!m_registering);
    if (m_registering) {
        // The text is emptied so that only the ring shows; the other branch restores it when the
        // request ends.
        m_register->setText(QString());
        m_register->setIcon(busyRingIcon(theme.colorScheme.onPrimary));
    } else {
        m_register->setIcon(QIcon());
        m_register->setText(text(QStringLiteral("meeting.speaker.register"), QStringLiteral("注册")));
    }
}

// Sets the label styles only. Icon colours are chosen in render(), which is why a theme change
// calls both.
void RegisterSpeakerDialog::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor hint = theme.inputDecoration.hintColor;
    m_caption->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, hint));
    m_formatHint->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, hint));
    m_pickLabel->setStyleSheet(ThemeContextX::textCss(
        theme.textTheme.labelLarge, theme.outlinedButton.foreground.value_or(theme.colorScheme.primary)));
}

void RegisterSpeakerDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_register is the last widget the constructor creates, so testing it skips events that
    // arrive before the form is complete. The flag keeps a theme event raised during restyling
    // from starting another round.
    if (ThemeContextX::isThemeChange(event) && m_register && !m_applyingTheme) {
        m_applyingTheme = true;
        applyTheme();
        render();
        m_applyingTheme = false;
    }
}
