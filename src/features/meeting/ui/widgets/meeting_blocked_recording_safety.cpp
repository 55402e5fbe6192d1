/*
 * Keeps a microphone stop button above a blocked meeting view. The constructor builds the banner
 * over the given child, applyTheme colours it, and a watcher on recordingLastErrorProvider runs
 * render, which shows either that error or a standing note. No recording state is kept here: the
 * providers are read when drawing and when the button is clicked.
 */
#include "features/meeting/ui/widgets/meeting_blocked_recording_safety.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/meeting.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"
#include "features/meeting/presentation/providers/recording_providers.h"

#include <QtCore/QEvent>
#include <QtGui/QAccessible>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

MeetingBlockedRecordingSafety::MeetingBlockedRecordingSafety(ProviderContainer &container, QWidget *child,
                                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_child(child)
{
    setObjectName(MCPDebugKeys::meetingBlockedRecordingSafety());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_banner = new QWidget(this);
    m_banner->setObjectName(MCPDebugKeys::meetingRecordingSafetyBanner());
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    m_icon = new QLabel(m_banner);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = new QLabel(m_banner);
    m_text->setObjectName(MCPDebugKeys::meetingRecordingSafetyText());
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text, 1);
    m_stop = new QPushButton(m_banner);
    m_stop->setObjectName(MCPDebugKeys::meetingEmergencyStopButton());
    m_stop->setCursor(Qt::PointingHandCursor);
    // The controller is read at the click rather than kept from construction, and the handler does
    // not wait for the stop to finish.
    connect(m_stop, &QPushButton::clicked, this,
            [this] { fireAndForget(m_container.read(recordingControllerProvider)->emergencyStop()); });
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    column->addWidget(m_banner);

    // The child becomes owned by this widget. With null the banner stands alone.
    if (m_child) {
        m_child->setParent(this);
        column->addWidget(m_child, 1);
    }

    applyTheme();
    m_watcher = std::make_unique<ProviderWatcher>(m_container, this);
    m_watcher->watch(recordingLastErrorProvider, [this](const std::optional<QString> &) { render(); });
}

// Defaulted here, where ProviderWatcher is a complete type; the header only declares it, and
// unique_ptr cannot delete an incomplete one.
MeetingBlockedRecordingSafety::~MeetingBlockedRecordingSafety() = default;

void MeetingBlockedRecordingSafety::render()
{
    const std::optional<QString> error = m_container.read(recordingLastErrorProvider);
    m_stop->setText(
        i18n::tr(&m_container, QStringLiteral("meeting.recording.close_microphone"), QStringLiteral("关闭麦克风")));
    const QString text = error ? *error
                               : i18n::tr(&m_container, QStringLiteral("meeting.recording.local_stop_available"),
                                          QStringLiteral("权限状态已变化；你仍可立即关闭本机麦克风。"));
    // An unchanged text ends here, after the button label has been refreshed. The same error
    // reported twice in a row is therefore announced once, while error, note and the same error
    // again is announced twice.
    if (text == m_text->text())
        return;
    m_text->setText(text);
    m_text->setAccessibleName(text);
    if (error) {
        // A live region: the failure is announced as it appears.
        QAccessibleEvent alert(m_text, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void MeetingBlockedRecordingSafety::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // Both lines make the same test, so background and foreground come from one pair: the
    // container colours when the theme defines them, else error with onError.
    const QColor background = scheme.errorContainer.isValid() ? scheme.errorContainer : scheme.error;
    const QColor foreground = scheme.errorContainer.isValid() ? scheme.onErrorContainer : scheme.onError;
    // The selector must equal the object name given in the constructor, or the background rule
    // matches nothing.
    m_banner->setStyleSheet(QStringLiteral("#meeting_recording_safety_banner { background: %1; }")
                                .arg(ThemeContextX::cssColor(background)));
    m_text->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, foreground));
    m_icon->setPixmap(AppIcons::pixmap(QStringLiteral("mic_off"), foreground, 22, devicePixelRatioF()));
    m_stop->setIcon(AppIcons::icon(QStringLiteral("stop"), foreground, 18));
    m_stop->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                         " border-radius: 18px; padding: 6px 14px; }")
                              .arg(ThemeContextX::cssColor(foreground)));
}

// Reapplies the colours on a theme change. m_stop is the last banner widget to be created, so once
// it is set, the banner, icon and text that applyTheme uses exist too; events arriving earlier in
// construction are skipped.
void MeetingBlockedRecordingSafety::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Our own style sheets send style changes too.
    if (ThemeContextX::isThemeChange(event) && m_stop && !m_applyingTheme) {
        m_applyingTheme = true;
        applyTheme();
        m_applyingTheme = false;
    }
}
