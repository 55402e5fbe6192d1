/*
 * Shows a meeting's speakers in a dialog and changes them through calls of the meeting service,
 * whose answer is what fills the list. A load stores the speakers, then render turns them into
 * rows, the empty page or the progress page. Rename and merge open a second dialog, hand the
 * choice to runChange and reload the list when that reports success; nothing is patched locally.
 * The coroutines share a closed flag and a load counter, and test a guarded pointer before
 * touching the dialog again, because it may be closed or destroyed while a call is under way.
 */
#include "features/meeting/ui/widgets/speaker_dialogs.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/meeting.h"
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

namespace {

// Built on the first call, so the logger does not take part in static initialisation; later calls
// share the same one.
const TaggedLogger &managementLog()
{
    static const TaggedLogger log(QStringLiteral("SpeakerMgmt"));
    return log;
}

double screenHeightOf(const QWidget *widget)
{
    // The height is in logical pixels and leaves out areas reserved by the system, such as a task
    // bar. Without a widget or a screen, 800 stands in.
    const QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen->availableGeometry().height() : 800;
}

// The first character a user sees (a whole grapheme), "?" for no name.
QString avatarText(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    // toNextBoundary answers -1 when it finds no boundary, and then one UTF-16 unit is taken. An
    // emoji outside the basic plane has end = 2, so its surrogate pair is not cut in half.
    return name.left(end > 0 ? end : 1);
}

// The picture is rendered once, at the parent's pixel ratio, so letter and colour are fixed for
// the label's life: a new name or colour needs a new label. A radius of 16 gives a 32 by 32 label.
QLabel *avatar(QWidget *parent, const QColor &color, const QString &name, int radius)
{
    auto *label = new QLabel(parent);
    label->setObjectName(MCPDebugKeys::meetingSpeakerAvatar());
    label->setFixedSize(radius * 2, radius * 2);
    label->setPixmap(
        letterBadge(avatarText(name), Qt::white, color, radius * 2, parent ? parent->devicePixelRatioF() : 1.0));
    // A pixmap cannot be asked for its letter or colour, so both are kept as dynamic properties
    // too.
    label->setProperty("avatarText", avatarText(name));
    label->setProperty("avatarColor", color);
    return label;
}

// The colour is written into the style sheet when the line is made, so a theme change reaches it
// only by building a new line.
QFrame *speakerDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(ThemeContextX::cssColor(ThemeContextX::of(parent).divider.color)));
    return line;
}

// The management dialog's title: the group icon and title, and the
// pre-register button at the row's end, or on a line of its own below 360.
class SpeakerDialogTitle final : public QWidget
{
public:
    // The button is made and connected by the caller, then reparented here, so this widget owns it
    // from then on. m_group holds icon and title together, which lets arrange move just two
    // widgets.
    SpeakerDialogTitle(const QString &title, QPushButton *button, QWidget *parent)
        : QWidget(parent)
        , m_button(button)
    {
        setObjectName(MCPDebugKeys::meetingSpeakerDialogTitle());
        const ThemeData &theme = ThemeContextX::of(this);
        m_group = new QWidget(this);
        auto *row = new QHBoxLayout(m_group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *icon = new QLabel(m_group);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("group"), theme.colorScheme.primary, 24, devicePixelRatioF()));
        row->addWidget(icon);
        auto *label = new ElidingLabel(m_group);
        label->setObjectName(MCPDebugKeys::dialogTitle());
        label->setFullText(title);
        row->addWidget(label, 1);
        button->setParent(this);
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(8);
        m_grid->setVerticalSpacing(4);
        // Starts stacked, the narrower of the two arrangements, until the first resize event
        // brings a real width.
        arrange(true);
    }

    bool isStacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The title's own width decides, not the window's: 359 puts the button on a second line,
        // 360 keeps it beside the title.
        arrange(width() < 360);
    }

private:
    void arrange(bool stacked)
    {
        // m_stacked starts as false, so the count is tested as well: by the flag alone, a first
        // arrange(false) would return with nothing in the grid. After that, resizing without
        // crossing the limit leaves the grid alone.
        if (stacked == m_stacked && m_grid->count() > 0)
            return;
        m_stacked = stacked;
        // Both widgets leave the grid before they are placed again, so neither keeps its former
        // cell. On the first call they are not in it yet and the removal does nothing.
        m_grid->removeWidget(m_group);
        m_grid->removeWidget(m_button);
        m_grid->setColumnStretch(0, 1);
        m_grid->addWidget(m_group, 0, 0);
        if (stacked)
            m_grid->addWidget(m_button, 1, 0, Qt::AlignRight);
        else
            m_grid->addWidget(m_button, 0, 1);
    }

    QWidget *m_group = nullptr;
    QPushButton *m_button = nullptr;
    QGridLayout *m_grid = nullptr;
    bool m_stacked = false;
};

} // namespace

// Whole seconds are cut, not rounded, and a negative time counts as zero: 59999 ms gives 59
// seconds, 125000 ms gives 2 minutes 5 seconds. There is no hour step, so 3725000 ms reads as 62
// minutes 5 seconds.
QString formatSpeakingTime(ProviderContainer *container, qint64 milliseconds)
{
    const qint64 totalSeconds = std::max<qint64>(0, milliseconds) / 1000;
    const qint64 minutes = totalSeconds / 60;
    const qint64 seconds = totalSeconds % 60;
    if (minutes == 0)
        return i18n::tr(container, QStringLiteral("meeting.time.seconds"), QStringLiteral("{sec}秒"),
                        {{QStringLiteral("sec"), seconds}});
    return i18n::tr(container, QStringLiteral("meeting.time.minutes_seconds"), QStringLiteral("{min}分{sec}秒"),
                    {{QStringLiteral("min"), minutes}, {QStringLiteral("sec"), seconds}});
}

std::optional<QColor> parseMergeColor(const QString &text)
{
    QString hex = text;
    const qsizetype hash = hex.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        hex.remove(hash, 1);
    // Only six digits make an opaque colour; anything else would read as a
    // transparent or partial one.
    if (hex.size() != 6)
        return std::nullopt;
    // QRgb holds alpha in its top byte, so the opaque FF goes in front: "#1E88E5" becomes
    // "FF1E88E5". The size test above has already turned away "#FFF" and eight-digit values; six
    // characters that are not hexadecimal, such as "GGGGGG", fail in toUInt.
    hex.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(static_cast<QRgb>(value));
}

// The product is clamped first and then cut to whole pixels: a window of 500 gives 290 and is
// raised to 320, 625 gives 362.5 and so 362, and 1000 gives 580 and is lowered to 520.
int speakerDialogContentHeight(double windowHeight)
{
    return static_cast<int>(std::clamp(windowHeight * 0.58, 320.0, 520.0));
}

// ---- Management ----

SpeakerManagementDialog *SpeakerManagementDialog::open(QWidget *parent, ProviderContainer &container,
                                                       const QString &meetingId)
{
    auto *frame = new ResponsiveDialog(parent, true);
    frame->setObjectName(MCPDebugKeys::meetingSpeakerDialog());
    // The content is a child of the frame and is destroyed with it, so the returned pointer must
    // not be kept beyond the frame's life.
    auto *dialog = new SpeakerManagementDialog(container, meetingId, frame);
    frame->setContent(dialog);
    // Has to follow setContent, since it copies the width the content has at that moment. Fixing
    // the title's width also settles, through its resize event, whether the button is stacked.
    dialog->m_title->setFixedWidth(dialog->width());
    frame->open();
    // Not awaited: the dialog is already on screen with its progress page, and the list comes in
    // when the service answers.
    fireAndForget(dialog->loadSpeakers());
    return dialog;
}

SpeakerManagementDialog::SpeakerManagementDialog(ProviderContainer &container, QString meetingId,
                                                 ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_meetingId(std::move(meetingId))
    , m_frame(frame)
    , m_service(container.read(meetingGrpcServiceProvider))
{
    setObjectName(MCPDebugKeys::meetingSpeakerDialogContent());
    // A closed dialog can still exist for a while, so a guarded pointer alone does not tell that
    // the user has left. This flag does, and it is never reset.
    connect(frame, &QDialog::finished, this, [this] { m_closed = true; });

    auto *preregister = actionButton(frame,
                                     text(QStringLiteral("meeting.speaker.preregister"), QStringLiteral("预注册")),
                                     MCPDebugKeys::meetingSpeakerPreregisterButton(), "text");
    preregister->setIcon(AppIcons::icon(QStringLiteral("person_add"), ThemeContextX::of(this).colorScheme.primary, 18));
    connect(preregister, &QPushButton::clicked, this, [this] { showRegisterDialog(); });
    // The title takes over the pre-register button made above with the frame as its first parent.
    m_title = new SpeakerDialogTitle(text(QStringLiteral("meeting.speaker_mgmt"), QStringLiteral("说话人管理")),
                                     preregister, frame);
    frame->setTitleWidget(m_title);

    // The window behind the dialog sets the height, not the frame, which is only now being built;
    // without such a window the screen does. The height is fixed, so switching between pages does
    // not resize the dialog.
    const QWidget *window = frame->parentWidget() ? frame->parentWidget()->window() : nullptr;
    setFixedHeight(speakerDialogContentHeight(window ? window->height() : screenHeightOf(frame)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // The order in which pages are added matters: render selects the progress page as index 0 and
    // the list as index 1, and finds the empty page by its pointer.
    auto *loading = new QWidget(m_pages);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *ring = new ProgressRing(ThemeContextX::of(this).colorScheme.primary, 32, 3, loading);
    ring->setObjectName(MCPDebugKeys::meetingSpeakerLoading());
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    m_pages->addWidget(loading);

    QScrollArea *scroll = responsiveDialogScrollArea(m_pages);
    // Lifts any height limit the helper may have set, so the list fills the fixed height of the
    // content.
    scroll->setMaximumHeight(QWIDGETSIZE_MAX);
    // Made without a parent because setWidget hands it to the scroll area, which then owns it and
    // the rows inside.
    m_list = new QWidget;
    m_list->setObjectName(MCPDebugKeys::meetingSpeakerList());
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 8, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(m_list);
    m_pages->addWidget(scroll);

    auto *emptyButton =
        actionButton(nullptr, text(QStringLiteral("meeting.speaker.preregister_full"), QStringLiteral("预注册说话人")),
                     MCPDebugKeys::meetingSpeakerEmptyPreregisterButton(), "filled");
    emptyButton->setIcon(
        AppIcons::icon(QStringLiteral("person_add"), ThemeContextX::of(this).colorScheme.onPrimary, 18));
    connect(emptyButton, &QPushButton::clicked, this, [this] { showRegisterDialog(); });
    m_empty = new EmptyState(
        QStringLiteral("person_off"), text(QStringLiteral("meeting.speaker.empty"), QStringLiteral("暂无说话人")),
        text(QStringLiteral("meeting.speaker.empty_hint"),
             QStringLiteral("可在录制前预注册说话人并上传音频样本，\n系统将在录制时自动识别说话人身份。")),
        emptyButton, m_pages);
    m_empty->setObjectName(MCPDebugKeys::meetingSpeakerEmpty());
    m_pages->addWidget(m_empty);

    auto *close = actionButton(frame, text(QStringLiteral("common.close"), QStringLiteral("关闭")),
                               QStringLiteral("meeting_speaker_dialog_close"), "text");
    // reject emits finished, so this button sets m_closed in the same way as other ways of closing
    // the dialog.
    connect(close, &QPushButton::clicked, frame, &QDialog::reject);
    frame->addAction(close);
    // m_loading starts as true, so this first call shows the progress page even before
    // loadSpeakers has run.
    render();
}

SpeakerManagementDialog::~SpeakerManagementDialog() = default;

QString SpeakerManagementDialog::text(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

// Loads may overlap, for instance when a rename finishes during a refresh, and each one takes the
// next generation number. If load 1 answers after load 2 has started, 1 differs from 2 and its
// answer is dropped; m_loading stays true for load 2 to clear.
QCoro::Task<> SpeakerManagementDialog::loadSpeakers()
{
    QPointer<SpeakerManagementDialog> self(this);
    const int generation = ++m_loadGeneration;
    m_loading = true;
    render();
    auto listing = awaitOutcome(m_service->listSpeakers(m_meetingId), {});
    const Outcome<meetingpb::ListSpeakersResponse> response = co_await listing;
    if (!response) {
        // May run after the dialog is gone: it uses just the shared logger and the local response,
        // so it needs no check of self.
        managementLog().e(QStringLiteral("加载说话人异常"), response.error());
    } else {
        // self is tested first, since m_loadGeneration is a member and may not be read once the
        // object is destroyed.
        if (!self || generation != m_loadGeneration)
            co_return;
        // The service can answer and still refuse. As with a failed call, m_speakers then keeps
        // its former content: the last list comes back, or the empty page if none was loaded
        // before.
        if (response->has_error()) {
            managementLog().e(
                QStringLiteral("加载说话人失败: code=")
                + QString::fromStdString(tessaramundelion::client::common::ErrorCode_Name(response->error().code())));
        } else {
            QList<SpeakerInfo> speakers;
            for (const meetingpb::Speaker &speaker : response->speakers())
                speakers.append(speakerFromProto(speaker));
            // The list is replaced in one step after the whole answer has been converted, never
            // filled piece by piece.
            m_speakers = speakers;
        }
    }
    // Repeated here because the branch for a failed call has made no check yet.
    if (!self || generation != m_loadGeneration)
        co_return;
    m_loading = false;
    render();
}

// Rebuilds the rows from m_speakers each time instead of updating them. Both loadSpeakers and a
// theme change rely on this, so a row must not hold state that has to survive a refresh.
void SpeakerManagementDialog::render()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // A layout item does not own its widget, so both must be disposed of. deleteLater waits
        // for the event loop, which keeps a row alive while one of its own signal handlers may
        // still be running; the closing stretch has no widget.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (m_loading) {
        m_pages->setCurrentIndex(0);
    } else if (m_speakers.isEmpty()) {
        m_pages->setCurrentWidget(m_empty);
    } else {
        // Merging needs a second speaker as target, so with a single one the rows have no merge
        // button.
        const bool canMerge = m_speakers.size() >= 2;
        for (qsizetype i = 0; i < m_speakers.size(); ++i) {
            if (i > 0)
                m_rows->addWidget(speakerDivider(m_list));
            m_rows->addWidget(speakerRow(m_speakers[i], canMerge));
        }
        // The stretch takes the spare height, so a few rows stay at the top instead of spreading
        // over the page.
        m_rows->addStretch();
        m_pages->setCurrentIndex(1);
    }
}

QWidget *SpeakerManagementDialog::speakerRow(const SpeakerInfo &speaker, bool canMerge)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const QColor hint = theme.inputDecoration.hintColor;
    auto *row = new QWidget(m_list);
    row->setObjectName(QStringLiteral("meeting_speaker_row_") + MCPDebugKeys::slug(speaker.id));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(12);
    layout->addWidget(avatar(row, speaker.colorValue(), speaker.displayName, 16), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *name = new ElidingLabel(row);
    name->setObjectName(MCPDebugKeys::meetingSpeakerName());
    name->setFullText(speaker.displayName);
    name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, theme.colorScheme.onSurface, 1.0, 600));
    // The label's own font need not show the style sheet yet, so the same size and weight are set
    // on a copy for measuring; DemiBold is the 600 used above. If the two drift apart, the width
    // limit below no longer fits the drawn name.
    QFont nameFont = name->font();
    nameFont.setPixelSize(theme.textTheme.bodyLarge.size);
    nameFont.setWeight(QFont::DemiBold);
    // No wider than the name, so the badge follows it.
    name->setMaximumWidth(QFontMetrics(nameFont).horizontalAdvance(speaker.displayName) + 4);
    titleRow->addWidget(name, 1);
    auto *badge = new QLabel(row);
    badge->setObjectName(MCPDebugKeys::meetingSpeakerBadge());
    badge->setAlignment(Qt::AlignCenter);
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    const TextStyle &small = theme.textTheme.labelSmall;
    if (speaker.isRegistered) {
        badge->setText(text(QStringLiteral("meeting.speaker.registered"), QStringLiteral("已注册")));
        badge->setMaximumWidth(88);
        // The three-string arg fills %1 to %3 in one pass, which leaves %4 as the lowest marker
        // for the numeric arg after it.
        badge->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 4px;"
                           " padding: 1px 6px; font-size: %4px; }")
                .arg(ThemeContextX::cssColor(status.success), ThemeContextX::cssColor(status.successContainer),
                     ThemeContextX::cssColor(status.success))
                .arg(small.size));
    } else {
        badge->setText(text(QStringLiteral("meeting.speaker.auto_detect"), QStringLiteral("自动识别")));
        badge->setMaximumWidth(96);
        badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 1px 6px;"
                                            " font-size: %3px; }")
                                 .arg(ThemeContextX::cssColor(hint), ThemeContextX::cssColor(hint, 0.1))
                                 .arg(small.size));
    }
    titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    // Takes only what the name leaves.
    titleRow->addStretch(0);
    texts->addLayout(titleRow);
    auto *subtitle = new QLabel(
        text(QStringLiteral("meeting.speaker.utterance_info"), QStringLiteral("{count} 条发言  ·  {duration}"),
             {{QStringLiteral("count"), speaker.utteranceCount},
              {QStringLiteral("duration"), formatSpeakingTime(&m_container, speaker.totalSpeakingMs)}}),
        row);
    subtitle->setObjectName(MCPDebugKeys::meetingSpeakerSubtitle());
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, hint));
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);

    auto *edit = iconToolButton(row, MCPDebugKeys::meetingSpeakerEdit(speaker.id), QStringLiteral("edit"),
                                text(QStringLiteral("meeting.speaker.edit_name"), QStringLiteral("编辑名称")));
    // The speaker is captured by value: a reload replaces m_speakers, and a reference into the old
    // list would dangle by the time the button is clicked.
    connect(edit, &QToolButton::clicked, this, [this, speaker] { showEditDialog(speaker); });
    layout->addWidget(edit, 0, Qt::AlignVCenter);
    if (canMerge) {
        auto *merge =
            iconToolButton(row, MCPDebugKeys::meetingSpeakerMerge(speaker.id), QStringLiteral("merge_type"),
                           text(QStringLiteral("meeting.speaker.merge_to"), QStringLiteral("合并到其他说话人")));
        connect(merge, &QToolButton::clicked, this, [this, speaker] { showMergeDialog(speaker); });
        layout->addWidget(merge, 0, Qt::AlignVCenter);
    }
    return row;
}

// Opens the name field above this dialog and returns at once. The change itself starts from the
// save button, after the small dialog has been accepted.
ResponsiveDialog *SpeakerManagementDialog::showEditDialog(const SpeakerInfo &speaker)
{
    auto *dialog = new ResponsiveDialog(m_frame, true);
    dialog->setObjectName(MCPDebugKeys::meetingSpeakerEditDialog());
    dialog->setTitle(text(QStringLiteral("meeting.speaker.edit_title"), QStringLiteral("编辑说话人")));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label =
        new QLabel(text(QStringLiteral("meeting.speaker.edit_name_label"), QStringLiteral("说话人名称")), content);
    column->addWidget(label);
    auto *field = new QLineEdit(speaker.displayName, content);
    field->setObjectName(MCPDebugKeys::meetingSpeakerNameField());
    label->setBuddy(field);
    column->addWidget(field);
    dialog->setContent(content);
    auto *cancel = actionButton(dialog, text(QStringLiteral("common.cancel"), QStringLiteral("取消")),
                                QStringLiteral("meeting_speaker_edit_cancel"), "text");
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *save = actionButton(dialog, text(QStringLiteral("common.save"), QStringLiteral("保存")),
                              MCPDebugKeys::meetingSpeakerEditSave(), "filled");
    // The two dialogs have separate lives, so the handler reaches this one through a guarded
    // pointer. Its connection is bound to the small dialog, which also owns the field it reads.
    QPointer<SpeakerManagementDialog> self(this);
    connect(save, &QPushButton::clicked, dialog, [self, dialog, field, speaker] {
        const QString name = field->text().trimmed();
        // A name of blanks alone is empty after trimming; the click then does nothing and the
        // dialog stays open for another try.
        if (name.isEmpty())
            return;
        dialog->accept();
        if (self)
            fireAndForget(self->rename(speaker, name));
    });
    connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
    dialog->addAction(cancel);
    dialog->addAction(save);
    dialog->open();
    field->setFocus();
    return dialog;
}

// Shared path of rename and merge. A failed call and an error record in the answer both become one
// text, put into the {error} place of the translated notice. The arguments are taken by value
// because the coroutine still needs them after the caller's own ones may be gone.
template <typename Response>
QCoro::Task<bool> SpeakerManagementDialog::runChange(QCoro::Task<Response> call, QString failureKey,
                                                     QString failureFallback)
{
    QPointer<SpeakerManagementDialog> self(this);
    ProviderContainer &container = m_container;
    auto awaited = awaitOutcome(std::move(call), publicFailure);
    const Outcome<Response> response = co_await awaited;
    // Once the dialog is closed the result no longer matters to it: even a change that went
    // through yields false, so callers show no notice and start no reload.
    if (!self || m_closed)
        co_return false;
    std::optional<QString> failure;
    if (!response)
        failure = response.failure();
    else if (response->has_error()) // the node's refusal is a failure too: the list stays as it is
        failure = safePublicMessage(response->error());
    if (failure) {
        ScaffoldMessengerX::showError(
            container, i18n::tr(&container, failureKey, failureFallback, {{QStringLiteral("error"), *failure}}));
        co_return false;
    }
    co_return true;
}

// Takes copies, which live in the coroutine frame while the call is under way. The name arrives
// trimmed and not empty from the save handler; a name equal to the old one is sent all the same.
QCoro::Task<> SpeakerManagementDialog::rename(SpeakerInfo speaker, QString name)
{
    QPointer<SpeakerManagementDialog> self(this);
    auto changing = runChange(m_service->updateSpeaker(name, m_meetingId, speaker.id),
                              QStringLiteral("meeting.speaker.update_failed"),
                              QStringLiteral("更新说话人失败: {error}"));
    const bool changed = co_await changing;
    // Reading the list again shows the name as the service stored it. After a refusal no load
    // starts and the rows stay as they were.
    if (self && changed)
        fireAndForget(loadSpeakers());
}

ResponsiveDialog *SpeakerManagementDialog::showMergeDialog(const SpeakerInfo &source)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor neutral = ThemeContextX::statusVisual(this).neutral;
    auto *dialog = new ResponsiveDialog(m_frame, true);
    dialog->setObjectName(MCPDebugKeys::meetingSpeakerMergeDialog());
    dialog->setTitle(text(QStringLiteral("meeting.speaker.merge_title"), QStringLiteral("合并说话人")));
    QScrollArea *scroll = responsiveDialogScrollArea(dialog, 420);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(4);
    auto *hint = new QLabel(text(QStringLiteral("meeting.speaker.merge_hint"), QStringLiteral("将「{source}」合并到："),
                                 {{QStringLiteral("source"), source.displayName}}),
                            body);
    hint->setObjectName(MCPDebugKeys::meetingSpeakerMergeHint());
    hint->setWordWrap(true);
    column->addWidget(hint);
    QPointer<SpeakerManagementDialog> self(this);
    int candidates = 0;
    // as_const keeps the loop from detaching the shared list, which would copy it for nothing. The
    // buttons capture copies of both speakers, so a reload while this dialog is open does not
    // disturb them.
    for (const SpeakerInfo &candidate : std::as_const(m_speakers)) {
        if (candidate.id == source.id)
            continue;
        // Counts the rows really added, without the source, for the height worked out below.
        ++candidates;
        auto *row = new QPushButton(body);
        row->setObjectName(QStringLiteral("meeting_speaker_merge_target_") + MCPDebugKeys::slug(candidate.id));
        row->setProperty("variant", QStringLiteral("text"));
        row->setProperty("speakerId", candidate.id);
        row->setMinimumHeight(48);
        row->setAccessibleName(candidate.displayName);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(12);
        // A colour that cannot be read falls back to the theme's neutral one, so the avatar still
        // has a background.
        line->addWidget(avatar(row, parseMergeColor(candidate.color).value_or(neutral), candidate.displayName, 12));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new ElidingLabel(row);
        name->setFullText(candidate.displayName);
        name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurface, 1.0, 600));
        texts->addWidget(name);
        auto *count = new ElidingLabel(row);
        count->setFullText(text(QStringLiteral("meeting.utterance_count"), QStringLiteral("{count} 条发言"),
                                {{QStringLiteral("count"), candidate.utteranceCount}}));
        count->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.inputDecoration.hintColor));
        texts->addWidget(count);
        line->addLayout(texts, 1);
        connect(row, &QPushButton::clicked, dialog, [self, dialog, source, candidate] {
            dialog->accept();
            if (self)
                fireAndForget(self->merge(source, candidate));
        });
        column->addWidget(row);
    }
    column->addStretch();
    scroll->setWidget(body);
    // 52 is a row's least height of 48 plus the spacing of 4, and 60 leaves room for the hint:
    // three candidates give 60 + 156 = 216. The scroll area's maximum height limits it, and longer
    // lists scroll.
    scroll->setMinimumHeight(std::min(scroll->maximumHeight(), 60 + 52 * candidates));
    dialog->setContent(scroll);
    auto *cancel = actionButton(dialog, text(QStringLiteral("common.cancel"), QStringLiteral("取消")),
                                QStringLiteral("meeting_speaker_merge_cancel"), "text");
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    dialog->open();
    return dialog;
}

// The first speaker is merged into the second, so the order of the ids in the call must not be
// swapped.
QCoro::Task<> SpeakerManagementDialog::merge(SpeakerInfo source, SpeakerInfo target)
{
    QPointer<SpeakerManagementDialog> self(this);
    auto changing = runChange(m_service->mergeSpeakers(m_meetingId, source.id, target.id),
                              QStringLiteral("meeting.speaker.merge_failed_with_error"),
                              QStringLiteral("合并失败: {error}"));
    const bool changed = co_await changing;
    if (!self || !changed)
        co_return;
    // The reload is not awaited, so the success notice need not wait for it. The notice takes its
    // names from the copies held here, as the source may be missing from the new list.
    fireAndForget(loadSpeakers());
    ScaffoldMessengerX::showSuccess(
        m_container,
        text(QStringLiteral("meeting.speaker.merged"), QStringLiteral("已合并「{source}」→「{target}」"),
             {{QStringLiteral("source"), source.displayName}, {QStringLiteral("target"), target.displayName}}));
}

QWidget *SpeakerManagementDialog::showRegisterDialog()
{
    QPointer<SpeakerManagementDialog> self(this);
    // The callback can arrive when this dialog is closed or gone, so it checks both before
    // loading; the pointer comes first because m_closed is a member.
    return RegisterSpeakerDialog::open(m_frame, m_container, m_meetingId, [self] {
        if (self && !self->m_closed)
            fireAndForget(self->loadSpeakers());
    });
}

void SpeakerManagementDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_rows is null until the constructor has built the list page, and change events can arrive
    // earlier. While loading there is nothing to rebuild, since the render that ends the load
    // reads the new theme anyway.
    if (ThemeContextX::isThemeChange(event) && m_rows && !m_loading && !m_speakers.isEmpty()) {
        // Rows carry their colours in their style sheets: rebuild them.
        const QSignalBlocker blocker(this);
        render();
    }
}
