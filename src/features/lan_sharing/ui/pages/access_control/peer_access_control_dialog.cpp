/*
 * Builds the dialog that adds or edits one access rule and stores it through the repository.
 * showPeerAccessControlDialog creates the dialog and the form, whose constructor builds the fields
 * and the two buttons; the buttons are then found by object name and handed to the dialog as
 * actions. Save runs submit, which validates, locks the buttons and awaits the repository, then
 * either closes the dialog or shows the error and unlocks. The outcome reaches the caller through
 * a shared flag that the saved signal sets and the finished handler reads.
 */
#include "features/lan_sharing/ui/pages/access_control/peer_access_control_dialog.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/providers/peer_access_control_providers.h"
#include "features/lan_sharing/presentation/utils/lan_text_utils.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <tuple>

namespace {

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so a translation containing tags or entities shows as written.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;")
                             .arg(ThemeContextX::cssColor(ThemeContextX::semantic(parent).textSecondary)));
    return label;
}

} // namespace

PeerAccessControlDialog::PeerAccessControlDialog(ProviderContainer *container, ResponsiveDialog *dialog,
                                                 QString peerName, std::optional<PeerAccessControlRecord> record,
                                                 QString initialNodeId)
    : QWidget(nullptr)
    , m_container(container)
    , m_dialog(dialog)
    , m_record(std::move(record))
{
    setObjectName(MCPDebugKeys::accessControlForm());
    // The theme comes from the dialog, since this form has no parent yet. The dialog must not be
    // null: the screen, the colours and the buttons below depend on it too.
    const ThemeData &theme = ThemeContextX::of(dialog);
    // A new rule starts as deny; an edited one keeps its mode.
    m_selectedMode = m_record ? m_record->mode : PeerAccessMode::deny;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(6);
    if (!peerName.isEmpty()) {
        auto *name = new QLabel(peerName, form);
        name->setObjectName(MCPDebugKeys::accessControlPeerName());
        // The name is data from outside the form, so markup in it must show literally instead of
        // being rendered.
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        name->setStyleSheet(
            QStringLiteral("font-weight: 600; color: %1;").arg(ThemeContextX::cssColor(theme.colorScheme.onSurface)));
        limitLabelLines(name, 2);
        column->addWidget(name);
        column->addSpacing(6);
    }
    // These calls append to the column from top to bottom, so their order is the order on screen.
    // Each also creates input fields that submit reads without a null check.
    buildAddressFields(column, form, initialNodeId);
    buildModeChoice(column, form);
    buildNoteField(column, form);
    column->addStretch();
    scroll->setWidget(form);
    const QScreen *screen = dialog->screen();
    // With no screen known, 800 stands in for the available height.
    const int maxHeight = int(responsiveDialogMaxHeight(screen ? screen->availableGeometry().height() : 800));
    scroll->setMaximumHeight(maxHeight);
    // Measured after all the fields are in, so the form opens without scrolling when it fits. With
    // a cap of 600, a form hint of 420 gives 424, while 700 gives 600 and the rest scrolls. The
    // min keeps the minimum from exceeding the maximum.
    scroll->setMinimumHeight(std::min(maxHeight, form->sizeHint().height() + 4));
    outer->addWidget(scroll);

    // The buttons belong to the dialog, not to the scrolled form, so they stay visible while the
    // fields scroll.
    buildActions(dialog);
}

void PeerAccessControlDialog::buildAddressFields(QVBoxLayout *column, QWidget *form, const QString &initialNodeId)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(m_dialog);
    column->addWidget(fieldLabel(lanTr(m_container, "lan.node_id", "节点 ID"), form));
    // An edited rule's own node id wins; initialNodeId only prefills a new rule.
    m_nodeIdController = new QLineEdit(m_record ? m_record->nodeId : initialNodeId, form);
    m_nodeIdController->setObjectName(MCPDebugKeys::accessControlNodeId());
    m_nodeIdController->setPlaceholderText(lanTr(m_container, "lan.node_id_hint", "例如：node-abc123"));
    m_nodeIdController->setMaxLength(128);
    column->addWidget(m_nodeIdController);
    column->addSpacing(6);
    column->addWidget(fieldLabel(lanTr(m_container, "lan.ip_address", "IP 地址"), form));
    m_ipController = new QLineEdit(m_record ? m_record->ipAddress : QString(), form);
    m_ipController->setObjectName(MCPDebugKeys::accessControlIp());
    m_ipController->setPlaceholderText(QStringLiteral("192.168.1.20 / 2001:db8::1"));
    column->addWidget(m_ipController);
    m_ipError = new QLabel(form);
    m_ipError->setObjectName(MCPDebugKeys::accessControlIpError());
    m_ipError->setTextFormat(Qt::PlainText);
    m_ipError->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(ThemeContextX::cssColor(status.error)));
    // Its line stays reserved, so a message never pushes the form into scrolling.
    QSizePolicy keep = m_ipError->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_ipError->setSizePolicy(keep);
    // A blank rather than an empty text, so the hidden label has one line of height to reserve.
    m_ipError->setText(QStringLiteral(" "));
    m_ipError->hide();
    column->addWidget(m_ipError);
    column->addSpacing(8);
}

void PeerAccessControlDialog::buildModeChoice(QVBoxLayout *column, QWidget *form)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(m_dialog);
    m_mode = new SegmentedButton(form);
    m_mode->setObjectName(MCPDebugKeys::accessControlMode());
    // "deny" and "allow" are the keys of the segments: the icon loop, setSelected and the change
    // handler below use the same texts and must be changed with them.
    m_mode->addSegment(QStringLiteral("deny"), lanTr(m_container, "lan.blacklist", "黑名单"),
                       QStringLiteral("access-control-mode-deny"));
    m_mode->addSegment(QStringLiteral("allow"), lanTr(m_container, "lan.whitelist", "白名单"),
                       MCPDebugKeys::accessControlModeAllow());
    // Looks the segments up by key, so it has to run after both were added.
    for (const auto &[value, icon, color] :
         {std::tuple{QStringLiteral("deny"), QStringLiteral("block"), status.error},
          std::tuple{QStringLiteral("allow"), QStringLiteral("verified_user"), status.success}}) {
        QToolButton *segment = m_mode->segment(value);
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        segment->setIconSize(QSize(18, 18));
        segment->setIcon(AppIcons::icon(icon, color, 18));
    }
    // Set before the handler is connected, so the initial choice does not pass through it.
    m_mode->setSelected(m_selectedMode == PeerAccessMode::deny ? QStringLiteral("deny") : QStringLiteral("allow"));
    connect(m_mode, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        // Every value other than "allow" becomes deny, so an unexpected key cannot open access.
        m_selectedMode = value == QStringLiteral("allow") ? PeerAccessMode::allow : PeerAccessMode::deny;
    });
    column->addWidget(m_mode);
    column->addSpacing(8);
}

void PeerAccessControlDialog::buildNoteField(QVBoxLayout *column, QWidget *form)
{
    column->addWidget(fieldLabel(lanTr(m_container, "lan.note_optional", "备注（可选）"), form));
    m_noteController = new QTextEdit(form);
    m_noteController->setObjectName(MCPDebugKeys::accessControlNote());
    // Pasted formatting is dropped on entry, as only the plain text is stored.
    m_noteController->setAcceptRichText(false);
    m_noteController->setPlaceholderText(lanTr(m_container, "lan.note_hint", "例如：办公电脑、异常访问来源"));
    m_noteController->setPlainText(m_record ? m_record->note : QString());
    // Room for two lines of the field's font, plus 16 for the frame and margins.
    m_noteController->setFixedHeight(m_noteController->fontMetrics().lineSpacing() * 2 + 16);
    // At most 200 characters, like the field's limit.
    connect(m_noteController, &QTextEdit::textChanged, this, [this] {
        const QString text = m_noteController->toPlainText();
        if (text.size() > 200) {
            // The blocker keeps the rewrite from calling this handler again. Pasting up to 230
            // characters keeps the first 200; setPlainText puts the cursor at the start, so it is
            // moved to the end for further typing.
            const QSignalBlocker block(m_noteController);
            m_noteController->setPlainText(text.left(200));
            m_noteController->moveCursor(QTextCursor::End);
        }
    });
    column->addWidget(m_noteController);
}

void PeerAccessControlDialog::buildActions(ResponsiveDialog *dialog)
{
    m_cancel = new QPushButton(lanTr(m_container, "common.cancel", "取消"), dialog);
    m_cancel->setObjectName(MCPDebugKeys::accessControlCancel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    // Dialog buttons are auto-default in Qt, so without this, Enter in a line edit could press
    // Cancel. Save has it turned off as well, so Enter does not store a half-filled rule.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, dialog, [this] {
        // Cancel is ignored while a save is running, in addition to the button being disabled.
        if (!m_isSaving)
            m_dialog->reject();
    });
    m_save = new QPushButton(lanTr(m_container, "common.save", "保存"), dialog);
    m_save->setObjectName(MCPDebugKeys::accessControlSave());
    m_save->setProperty("variant", QStringLiteral("filled"));
    m_save->setAutoDefault(false);
    // A click handler cannot await, so the task is started here and left to finish by itself;
    // submit reports its own failures to the user.
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(submit()); });
}

PeerAccessControlDialog::~PeerAccessControlDialog() = default;

// Keeps the flag, both buttons and the look of Save in step. Each call with true needs a later
// call with false if the form stays open, otherwise it remains locked.
void PeerAccessControlDialog::setSaving(bool saving)
{
    m_isSaving = saving;
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    if (saving) {
        // The text gives way to a busy ring, so the other branch has to clear the icon and set the
        // text again.
        m_save->setText(QString());
        m_save->setIcon(busyRingIcon(ThemeContextX::of(this).colorScheme.onPrimary, 16));
        m_save->setIconSize(QSize(16, 16));
    } else {
        m_save->setIcon(QIcon());
        m_save->setText(lanTr(m_container, "common.save", "保存"));
    }
}

// Both checks return before anything is locked, so a refused input leaves the form ready for
// correction. After the co_await the form may no longer exist, so members may be used only once
// self has been tested.
QCoro::Task<> PeerAccessControlDialog::submit()
{
    // Covers direct calls too, not just clicks. The flag is set before the first co_await, so on
    // the GUI thread a second call cannot slip in between.
    if (m_isSaving)
        co_return;
    const QString ip = m_ipController->text().trimmed();
    // An empty address is accepted here because a node id alone is enough; the check further down
    // deals with both being empty.
    if (!ip.isEmpty() && !lanIsValidIpAddress(ip)) {
        m_ipError->setText(lanTr(m_container, "lan.ip_address_invalid", "请输入有效的 IPv4 或 IPv6 地址"));
        m_ipError->show();
        co_return;
    }
    // Removes the message of an earlier attempt before the next check can return.
    m_ipError->hide();
    const QString nodeId = m_nodeIdController->text().trimmed();
    // Both texts are trimmed by now, so fields holding only blanks count as empty.
    if (nodeId.isEmpty() && ip.isEmpty()) {
        ScaffoldMessengerX::showWarning(
            *m_container, lanTr(m_container, "lan.access_control_target_required", "Node ID 和 IP 地址至少填写一个"));
        co_return;
    }
    setSaving(true);
    PeerAccessControlRecord record;
    // An edited rule passes its id on to the repository; a new one goes with an empty id.
    record.id = m_record ? m_record->id : QString();
    record.nodeId = nodeId;
    record.ipAddress = ip;
    // An edited rule keeps the name the node agent gave it.
    record.displayName = m_record ? m_record->displayName : QString();
    record.mode = m_selectedMode;
    record.note = m_noteController->toPlainText().trimmed();
    // Taken before the wait: self turns null if the form is destroyed meanwhile, and the local
    // container pointer can still be used without touching the form.
    QPointer<PeerAccessControlDialog> self(this);
    ProviderContainer *container = m_container;
    PeerAccessControlRepository *repository = container->read(peerAccessControlRepositoryProvider);
    auto call = awaitOutcome(repository->save(std::move(record)), exceptionTextForm);
    // A failed save arrives as a value whose failure text goes into the message below, so both
    // results are handled in the normal flow.
    const Outcome<PeerAccessControlRecord> stored = co_await call;
    // With the form gone there is nothing to unlock or close, so it ends without a message. The
    // save itself is not undone.
    if (!self)
        co_return;
    if (!stored) {
        ScaffoldMessengerX::showError(*container, lanTr(container, "lan.access_control_failed", "设置失败：{error}",
                                                        {{QStringLiteral("error"), stored.failure()}}));
        // Unlocks the buttons and leaves the fields as they are, so the user can try again at
        // once.
        setSaving(false);
        co_return;
    }
    // Must come before accept: accept emits finished, whose handler passes the flag set by this
    // signal to the caller. In the reverse order the caller would be told false for a stored rule.
    Q_EMIT saved();
    m_dialog->accept();
    // The caller's done callback has already run inside accept, so only the local container is
    // used from here.
    ScaffoldMessengerX::showSuccess(*container, lanTr(container, "lan.access_control_saved", "访问控制设置成功"));
}

ResponsiveDialog *showPeerAccessControlDialog(ProviderContainer *container, QWidget *parent, const QString &peerName,
                                              std::optional<PeerAccessControlRecord> record,
                                              std::function<void(bool)> done, const QString &initialNodeId)
{
    auto *dialog = new ResponsiveDialog(parent);
    dialog->setObjectName(MCPDebugKeys::accessControlDialog());
    const bool editing = record.has_value();
    dialog->setTitle(editing ? lanTr(container, "lan.edit_access_control", "编辑访问规则")
                             : lanTr(container, "lan.add_access_control", "添加访问规则"));
    auto *form = new PeerAccessControlDialog(container, dialog, peerName, std::move(record), initialNodeId);
    dialog->setContent(form);
    // The buttons exist only once the form's constructor has run, so this lookup has to follow it.
    // The names must match those set in buildActions.
    dialog->addAction(dialog->findChild<QPushButton *>(MCPDebugKeys::accessControlCancel()));
    dialog->addAction(dialog->findChild<QPushButton *>(MCPDebugKeys::accessControlSave()));
    // Both handlers run after this function has returned, so the flag lives on the heap and each
    // of them holds a share of it.
    auto saved = std::make_shared<bool>(false);
    QObject::connect(form, &PeerAccessControlDialog::saved, dialog, [saved] { *saved = true; });
    // finished comes for accept and reject alike, so done also hears about a cancel, with the flag
    // still false. An empty done is allowed.
    QObject::connect(dialog, &QDialog::finished, dialog, [saved, done = std::move(done)] {
        if (done)
            done(*saved);
    });
    // open returns at once and does not wait for the user; the result comes through done, not
    // through the returned pointer.
    dialog->open();
    form->findChild<QLineEdit *>(MCPDebugKeys::accessControlNodeId())->setFocus();
    return dialog;
}
