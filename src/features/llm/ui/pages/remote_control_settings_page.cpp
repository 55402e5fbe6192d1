/*
 * Lets the user pair a remote device by code and list or revoke the devices already paired. The
 * constructor builds the widgets once; after that, coroutines call the gateway service, store the
 * outcome in members and call one of two rebuild methods that draw the widgets from those members.
 * The build methods must run before the rebuild methods, which use the widgets without null
 * checks. After each wait the coroutines test a guarded pointer before they touch members, as the
 * page may be gone.
 */
#include "features/llm/ui/pages/remote_control_settings_page.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/app_language.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/icon_tool_button.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/screens/toolbar_screen_rules.h"
#include "features/llm/ui/widgets/chat/toolbar/toolbar_dialog_support.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"
#include "protocol/wire/timestamps.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>

using toolbar_dialogs::uiText;

namespace {

// Makes a bordered frame whose object name doubles as its style selector, so the key must be
// usable as an id in a style sheet.
QFrame *card(QWidget *parent, const QString &key)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(key);
    const ColorScheme &scheme = ThemeContextX::of(parent).colorScheme;
    // Limited by id because QLabel derives from QFrame: a plain QFrame rule would draw the border
    // around the labels inside the card too.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(key, scheme.surfaceContainerLow.name(), scheme.outlineVariant.name()));
    return frame;
}

// Word wrap lets long translations grow downwards; the page has its horizontal scroll bar switched
// off.
QLabel *wrapped(const QString &value, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    return label;
}

// Dates follow the app's language, not the system's.
QLocale shownLocale(ProviderContainer &container)
{
    return AppLanguage::locale(toolbar_dialogs::i18nOf(container).language());
}

} // namespace

// Lays out header, scroll area and sections, draws the initial state and then starts the first
// load without waiting for it.
RemoteControlSettingsPage::RemoteControlSettingsPage(ProviderContainer &container, RemotePairingScope scope,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_scope(std::move(scope))
{
    const auto frame = toolbar_dialogs::fullPageFrame(
        this, m_container, QStringLiteral("remote_control_page"), uiText(m_container, "remote_control.title"),
        QStringLiteral("remote_control_back"), QStringLiteral("remote_control_refresh"));
    connect(frame.refresh, &QToolButton::clicked, this, [this] { fireAndForget(loadDevices()); });
    QVBoxLayout *outer = frame.column;

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the canvas follow the width of the view, which the wrapping labels need in order to
    // know where to break.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *canvas = new QWidget(scroll);
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(24, 16, 24, 24);
    auto *body = new QWidget(canvas);
    // Caps the line length on wide windows. The body has the stretch factor and takes the width up
    // to 840 pixels; the side stretches take what is left over.
    body->setMaximumWidth(840);
    centre->addStretch(0);
    centre->addWidget(body, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    buildPairingCard(column, body);
    buildDevicesHeading(column, body);
    buildDeviceList(column, body);
    // Absorbs spare height so the sections stay at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(canvas);
    outer->addWidget(scroll, 1);

    // Fills in what the builders left open, such as the text of the create button and the
    // visibility of the code box.
    rebuildPairing();
    rebuildDevices();
    fireAndForget(loadDevices());
}

// Builds the card once for both of its states. The code, expiry and copy buttons share one
// container, so rebuildPairing can show or hide them together.
void RemoteControlSettingsPage::buildPairingCard(QVBoxLayout *column, QWidget *body)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    QFrame *pairing = card(body, QStringLiteral("remote_control_pairing_card"));
    auto *pairingColumn = new QVBoxLayout(pairing);
    pairingColumn->setContentsMargins(16, 16, 16, 16);
    pairingColumn->setSpacing(8);
    auto *pairingTitle = new QLabel(uiText(m_container, "remote_control.pairing.title"), pairing);
    pairingTitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, scheme.onSurface, 1.0, 600));
    pairingColumn->addWidget(pairingTitle);
    pairingColumn->addWidget(wrapped(uiText(m_container, "remote_control.pairing.description"), pairing));
    m_challengeBox = new QWidget(pairing);
    auto *challengeColumn = new QVBoxLayout(m_challengeBox);
    challengeColumn->setContentsMargins(0, 8, 0, 8);
    m_code = new QLabel(m_challengeBox);
    m_code->setObjectName(MCPDebugKeys::remoteControlPairingCode());
    m_code->setAlignment(Qt::AlignCenter);
    // Lets the code be selected by mouse as well as copied with the button.
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont codeFont = m_code->font();
    // Scales the platform's own font size instead of fixing one: a 10 point default becomes 20.
    codeFont.setPointSizeF(codeFont.pointSizeF() * 2.0);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_code->setFont(codeFont);
    challengeColumn->addWidget(m_code);
    m_expires = new QLabel(m_challengeBox);
    m_expires->setAlignment(Qt::AlignCenter);
    challengeColumn->addWidget(m_expires);
    auto *copyRow = new QHBoxLayout;
    copyRow->addStretch(1);
    auto *copyCode = toolbar_dialogs::dialogButton(m_challengeBox,
                                                   uiText(m_container, "remote_control.pairing.copy_code"), false,
                                                   MCPDebugKeys::remoteControlCopyPairingCode());
    copyCode->setIcon(AppIcons::icon(QStringLiteral("content_copy"), scheme.primary, 18));
    // Reads the challenge at the time of the click, so after a replacement the new code is copied
    // and not the one present when the button was built.
    connect(copyCode, &QPushButton::clicked, this, [this] {
        if (m_challenge)
            copyValue(fromWire(m_challenge->pairing_code()));
    });
    copyRow->addWidget(copyCode);
    auto *copyId = toolbar_dialogs::dialogButton(m_challengeBox, uiText(m_container, "remote_control.pairing.copy_id"),
                                                 false, QStringLiteral("remote_control_copy_pairing_id"));
    copyId->setIcon(AppIcons::icon(QStringLiteral("tag"), scheme.primary, 18));
    connect(copyId, &QPushButton::clicked, this, [this] {
        if (m_challenge)
            copyValue(fromWire(m_challenge->pairing_id()));
    });
    copyRow->addWidget(copyId);
    copyRow->addStretch(1);
    challengeColumn->addLayout(copyRow);
    pairingColumn->addWidget(m_challengeBox);
    // Created without text, as the label depends on whether a challenge exists; rebuildPairing
    // sets it along with the icon.
    m_create = toolbar_dialogs::dialogButton(pairing, QString(), true, MCPDebugKeys::remoteControlCreatePairing());
    connect(m_create, &QPushButton::clicked, this, [this] { fireAndForget(createPairing()); });
    pairingColumn->addWidget(m_create, 0, Qt::AlignLeft);
    column->addWidget(pairing);
}

// Adds the fixed title and description above the device list. Nothing here changes later, so no
// pointers are kept.
void RemoteControlSettingsPage::buildDevicesHeading(QVBoxLayout *column, QWidget *body)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    auto *heading = new QLabel(uiText(m_container, "remote_control.devices.title"), body);
    heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, scheme.onSurface, 1.0, 600));
    column->addSpacing(8);
    column->addWidget(heading);
    auto *description = wrapped(uiText(m_container, "remote_control.devices.description"), body);
    description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, scheme.onSurfaceVariant));
    column->addWidget(description);
}

// Adds four pages to a stack in a fixed order: 0 loading, 1 failed, 2 empty, 3 the device rows.
// rebuildDevices selects them by these numbers, so a page added in between would shift the ones
// after it.
void RemoteControlSettingsPage::buildDeviceList(QVBoxLayout *column, QWidget *body)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    auto *devices = new QWidget(body);
    m_deviceStack = new QStackedLayout(devices);
    auto *loading = new QWidget(devices);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(scheme.primary, 32, 3, loading), 0, Qt::AlignCenter);
    m_deviceStack->addWidget(loading);
    QFrame *failed = card(devices, MCPDebugKeys::remoteControlDevicesFailed());
    auto *failedRow = new QHBoxLayout(failed);
    failedRow->setContentsMargins(16, 16, 16, 16);
    failedRow->setSpacing(12);
    auto *errorIcon = new QLabel(failed);
    errorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), scheme.error, 24, devicePixelRatioF()));
    failedRow->addWidget(errorIcon, 0, Qt::AlignTop);
    auto *failedTexts = new QVBoxLayout;
    auto *failedTitle = wrapped(uiText(m_container, "remote_control.devices.load_failed"), failed);
    failedTitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, scheme.onSurface, 1.0, 600));
    failedTexts->addWidget(failedTitle);
    // Starts empty and is kept as a member, because the text of the failure is known only after a
    // load.
    m_failureMessage = wrapped(QString(), failed);
    m_failureMessage->setObjectName(MCPDebugKeys::remoteControlDevicesFailureText());
    failedTexts->addWidget(m_failureMessage);
    failedRow->addLayout(failedTexts, 1);
    auto *retry = toolbar_dialogs::dialogButton(failed, uiText(m_container, "common.retry", "重试"), false,
                                                MCPDebugKeys::remoteControlDevicesRetry());
    // Runs the same load as the refresh button in the header, which switches the stack back to the
    // loading page.
    connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(loadDevices()); });
    failedRow->addWidget(retry, 0, Qt::AlignTop);
    m_deviceStack->addWidget(failed);
    QFrame *empty = card(devices, QStringLiteral("remote_control_devices_empty"));
    auto *emptyRow = new QVBoxLayout(empty);
    emptyRow->setContentsMargins(16, 16, 16, 16);
    emptyRow->addWidget(wrapped(uiText(m_container, "remote_control.devices.empty"), empty));
    m_deviceStack->addWidget(empty);
    m_deviceList = new QWidget(devices);
    // Holds nothing but device cards, since rebuildDevices empties this layout completely.
    m_deviceRows = new QVBoxLayout(m_deviceList);
    m_deviceRows->setContentsMargins(0, 0, 0, 0);
    m_deviceRows->setSpacing(8);
    m_deviceStack->addWidget(m_deviceList);
    column->addWidget(devices);
}

RemoteControlSettingsPage::~RemoteControlSettingsPage() = default;

// Fetches the device list and shows the loading page meanwhile. It serves the first load, refresh,
// retry and the reload after a revocation.
QCoro::Task<> RemoteControlSettingsPage::loadDevices()
{
    QPointer<RemoteControlSettingsPage> self(this);
    ProviderContainer &container = m_container;
    // Set and drawn before the request starts, so the spinner is visible during the wait.
    m_load = DeviceLoad::loading;
    rebuildDevices();
    auto listing = awaitOutcome(container.read(remoteControlGatewayProvider)->listDevices(), publicFailure);
    const Outcome<QList<llmpb::RemoteDevice>> devices = co_await listing;
    // Nothing may touch a member before this test, because the page can be destroyed while the
    // request runs.
    if (!self)
        co_return;
    if (devices) {
        m_devices = *devices;
        m_load = DeviceLoad::ready;
    } else {
        // A failed load leaves m_devices as it was, but the failed page is shown in its place
        // until a later load succeeds.
        m_failure = devices.failure();
        m_load = DeviceLoad::failed;
    }
    rebuildDevices();
}

// Requests a new pairing challenge and shows it in the card. A challenge already on show stays
// there until a new one arrives, and also when the request fails.
QCoro::Task<> RemoteControlSettingsPage::createPairing()
{
    // Covers a second call that arrives before the first has finished; the flag is set before the
    // first wait.
    if (m_creatingPairing)
        co_return;
    QPointer<RemoteControlSettingsPage> self(this);
    ProviderContainer &container = m_container;
    m_creatingPairing = true;
    // Disables the button and gives it the busy icon while the request runs.
    rebuildPairing();
    RemoteControlGrpcService *service = container.read(remoteControlGatewayProvider);
    // A draft left from a failed attempt is used again, so a retry sends the same draft. Success
    // discards it, and the next pairing starts with a new one.
    if (!m_draft)
        m_draft = service->createDraft(m_scope);
    // Copied into the coroutine, so the request does not refer to a member of a page that may be
    // destroyed during the wait.
    const RemotePairingDraft draft = *m_draft;
    auto call = awaitOutcome(service->createPairing(draft), publicFailure);
    const Outcome<llmpb::RemotePairingChallenge> challenge = co_await call;
    if (!self)
        co_return;
    if (challenge) {
        m_challenge = *challenge;
        m_draft.reset();
    }
    // Reset after success and failure alike; otherwise the button would stay disabled and the
    // guard at the top would turn away later calls.
    m_creatingPairing = false;
    rebuildPairing();
    if (!challenge)
        container.notifier(appFeedbackProvider).error(challenge.failure());
}

void RemoteControlSettingsPage::copyValue(const QString &value)
{
    if (Clipboard *clipboard = Platform::instance().clipboard.get())
        clipboard->setText(value);
    m_container.notifier(appFeedbackProvider).success(uiText(m_container, "remote_control.copy.success"));
}

// Asks for confirmation, revokes the device and reloads the list. The device is taken by value,
// because its card and its entry in m_devices can be replaced while the coroutine waits.
QCoro::Task<> RemoteControlSettingsPage::revoke(llmpb::RemoteDevice device)
{
    QPointer<RemoteControlSettingsPage> self(this);
    ProviderContainer &container = m_container;
    const QString id = fromWire(device.device_id());
    // Capturing by reference works because the locals belong to the coroutine, which stays
    // suspended with them until the answer arrives.
    auto asking = toolbar_dialogs::confirmed([&](AppDialog::Done done) {
        return AppDialog::confirmDanger(
            this, uiText(container, "remote_control.revoke.title"),
            uiText(container, "remote_control.revoke.message", "",
                   {{QStringLiteral("device"), toolbar_screens::remoteDeviceLabel(device)}}),
            std::move(done), uiText(container, "remote_control.revoke.confirm"),
            uiText(container, "common.cancel", "取消"), MCPDebugKeys::remoteControlRevokeConfirm(id), false);
    });
    const bool yes = co_await std::move(asking);
    // Tests the page as well as the answer, since it may have been closed while the dialog was
    // open.
    if (!yes || !self)
        co_return;
    // Marked after the confirmation, so a cancelled dialog leaves the card unchanged. The rebuild
    // then shows the busy icon on a disabled button.
    m_revokingDeviceIds.insert(id);
    rebuildDevices();
    auto call = awaitOutcome(container.read(remoteControlGatewayProvider)->revokeDevice(id), publicFailure);
    const auto revoked = co_await call;
    // Both branches require the page, so if it has gone neither notice appears and the reload is
    // skipped.
    if (!revoked && self) {
        container.notifier(appFeedbackProvider).error(revoked.failure());
    } else if (self) {
        container.notifier(appFeedbackProvider).success(uiText(container, "remote_control.revoke.success"));
        // The reload shows its own failure.
        auto reload = loadDevices();
        // Waited for, so the id stays marked until the new list has arrived and the button is not
        // enabled on an outdated card.
        co_await std::move(reload);
    }
    // The reload is a second wait, so the earlier test of the page no longer holds.
    if (!self)
        co_return;
    // Reached after a failed revocation too, where the rebuild gives the user an enabled button to
    // try again.
    m_revokingDeviceIds.remove(id);
    rebuildDevices();
}

// Draws the pairing card from m_challenge and m_creatingPairing. It changes existing widgets and
// creates none, so it can run as often as needed.
void RemoteControlSettingsPage::rebuildPairing()
{
    m_challengeBox->setVisible(m_challenge.has_value());
    if (m_challenge) {
        m_code->setText(fromWire(m_challenge->pairing_code()));
        // A challenge without an expiry passes a null QDateTime to the formatter, not a time built
        // from an unset field.
        const QDateTime expiry = m_challenge->has_expires_at() ? dateTimeFromTimestamp(m_challenge->expires_at())
                                                               : QDateTime();
        m_expires->setText(uiText(
            m_container, "remote_control.pairing.expires", "",
            {{QStringLiteral("time"), toolbar_screens::formatRemoteTimestamp(expiry, shownLocale(m_container))}}));
    }
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    // Once a challenge exists, the same button offers to replace it.
    m_create->setText(m_challenge ? uiText(m_container, "remote_control.pairing.replace")
                                  : uiText(m_container, "remote_control.pairing.create"));
    m_create->setEnabled(!m_creatingPairing);
    m_create->setIcon(m_creatingPairing ? busyRingIcon(scheme.onPrimary, 18)
                                        : AppIcons::icon(QStringLiteral("qr_code_2"), scheme.onPrimary, 18));
}

// Draws the device area from m_load, m_failure and m_devices. The old cards are removed first,
// whatever the state, so loading and failed pages leave no rows behind.
void RemoteControlSettingsPage::rebuildDevices()
{
    // takeAt hands over ownership of the layout item, which must be deleted here; deleting it does
    // not delete the widget it refers to.
    while (QLayoutItem *item = m_deviceRows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            // Deferred, because the rebuild may run while a signal from a button in this row is
            // still being handled. Hiding the row first takes it off the screen at once.
            row->deleteLater();
        }
        delete item;
    }
    switch (m_load) {
    case DeviceLoad::loading:
        m_deviceStack->setCurrentIndex(0);
        return;
    case DeviceLoad::failed:
        m_failureMessage->setText(m_failure);
        m_deviceStack->setCurrentIndex(1);
        return;
    case DeviceLoad::ready:
        break;
    }
    // A successful load with no devices gets its own page, not a blank list.
    if (m_devices.isEmpty()) {
        m_deviceStack->setCurrentIndex(2);
        return;
    }
    // The const view keeps the loop from detaching the shared list and copying it.
    for (const llmpb::RemoteDevice &device : std::as_const(m_devices))
        m_deviceRows->addWidget(deviceCard(device));
    m_deviceStack->setCurrentIndex(3);
}

// Builds a card for one device, with an icon, label, status lines and either a revoked mark or a
// revoke button. Cards are not updated in place; a change of state makes new ones through
// rebuildDevices.
QWidget *RemoteControlSettingsPage::deviceCard(const llmpb::RemoteDevice &device)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const QString id = fromWire(device.device_id());
    QFrame *frame = card(m_deviceList, MCPDebugKeys::remoteControlDevice(id));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    // One key drives both the icon and the text: "online" selects the highlighted icon here and
    // the translation "remote_control.presence.online" below.
    const QString presence = toolbar_screens::remotePresenceKey(device.latest_session_state());
    const bool online = presence == QStringLiteral("online");
    auto *icon = new QLabel(frame);
    icon->setPixmap(AppIcons::pixmap(online ? QStringLiteral("devices") : QStringLiteral("devices_other"),
                                     online ? scheme.primary : scheme.onSurfaceVariant, 24, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = wrapped(toolbar_screens::remoteDeviceLabel(device), frame);
    title->setObjectName(MCPDebugKeys::remoteControlDeviceLabel());
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, scheme.onSurface, 1.0, 600));
    texts->addWidget(title);
    // A device that has no last-seen time gets the "never" text instead of a formatted date.
    const QString when = device.has_last_seen_at() ? toolbar_screens::formatRemoteTimestamp(
                             dateTimeFromTimestamp(device.last_seen_at()), shownLocale(m_container))
                                                   : uiText(m_container, "remote_control.time.never");
    // Gives two lines: platform and presence joined by a dot, then the last-seen time after the
    // line break.
    auto *subtitle = wrapped(
        i18n::tr(&m_container, QStringLiteral("remote_control.platform.") + toolbar_screens::remotePlatformKey(device))
            + QStringLiteral(" · ") + i18n::tr(&m_container, QStringLiteral("remote_control.presence.") + presence)
            + QLatin1Char('\n')
            + uiText(m_container, "remote_control.devices.last_seen", "", {{QStringLiteral("time"), when}}),
        frame);
    subtitle->setObjectName(MCPDebugKeys::remoteControlDeviceSubtitle());
    subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurfaceVariant));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    // A revoked device stays in the list with a block icon and has no button, so it cannot be
    // revoked again from here.
    if (readEnum(device.state()) == llmpb::REMOTE_DEVICE_STATE_REVOKED) {
        auto *blocked = new QLabel(frame);
        blocked->setObjectName(MCPDebugKeys::remoteControlDeviceBlocked());
        blocked->setPixmap(AppIcons::pixmap(QStringLiteral("block"), scheme.onSurfaceVariant, 22, devicePixelRatioF()));
        row->addWidget(blocked);
    } else {
        // Read when the card is built, so each change to the set of ids being revoked has to be
        // followed by a rebuild.
        const bool busy = revoking(id);
        QToolButton *revoke = iconToolButton(frame, MCPDebugKeys::remoteControlRevoke(id), QStringLiteral("link_off"),
                                             uiText(m_container, "remote_control.revoke.action"));
        if (busy)
            revoke->setIcon(busyRingIcon(scheme.primary, 18));
        revoke->setEnabled(!busy);
        // The parameter refers to an element of m_devices, which the next load replaces; the click
        // handler needs a copy of its own.
        const llmpb::RemoteDevice copy = device;
        // The explicit this is needed because the local button named revoke hides the method of
        // the same name.
        connect(revoke, &QToolButton::clicked, this, [this, copy] { fireAndForget(this->revoke(copy)); });
        row->addWidget(revoke);
    }
    return frame;
}
