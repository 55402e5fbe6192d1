/*
 * Builds the dialog that reports a received file, for P2P downloads and LAN deliveries alike. The
 * two show functions check the ids and meet in openDialog(), which puts a FileReportForm in a
 * scroll area, gives its buttons to the dialog and passes the final answer to the done callback.
 * Whether the form holds a receipt decides the route: with one there is no provider choice and the
 * LAN call is made. Submitting locks the controls and awaits the repository, then either closes
 * the dialog or unlocks the form for another try.
 */
#include "features/support/ui/widgets/file_report_dialog.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/support.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_container.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/support/data/support_repository.h"
#include "features/support/presentation/support_labels.h"
#include "features/support/ui/widgets/support_form_fields.h"
#include "protocol/llm/wire_text.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <memory>

namespace supportpb = tessaramundelion::facade::support;
namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

// Compared with QString::size(), which counts UTF-16 units, so an emoji outside the basic plane
// uses up two of them.
constexpr int kMaxDetails = 4000;

ResponsiveDialog *openDialog(ProviderContainer &container, QWidget *context, QString transferId, QStringList providers,
                             std::optional<lanpb::LANDeliveryReceipt> receipt, SupportRepository *repository,
                             FileReportDone done)
{
    auto *dialog = new ResponsiveDialog(context);
    dialog->setObjectName(MCPDebugKeys::fileReportDialog());
    dialog->setTitle(i18n::tr(&container, QStringLiteral("support.report.title")));
    auto *form = new FileReportForm(container, dialog, std::move(transferId), std::move(providers), std::move(receipt),
                                    repository);
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    // The form asks for its own height up to a cap and scrolls beyond it: a hint of 300 gives 304,
    // a hint of 600 gives 420.
    scroll->setMinimumHeight(std::min(form->sizeHint().height() + 4, 420));
    dialog->setContent(scroll);
    // The buttons are children of the dialog and not part of the scrolled form, so they do not
    // scroll away with it.
    dialog->addAction(form->cancelButton());
    dialog->addAction(form->submitButton());
    // Shared by the two handlers below. It must turn true before accept(), because accept() emits
    // finished() at once and that handler reads it.
    auto result = std::make_shared<bool>(false);
    QObject::connect(form, &FileReportForm::submitted, dialog, [dialog, result] {
        *result = true;
        dialog->accept();
    });
    // Cancel takes the same way out as Escape, through reject(), which leaves the result at false.
    QObject::connect(form->cancelButton(), &QPushButton::clicked, dialog, &QDialog::reject);
    // finished() follows both accept() and reject(), so this one place reports either ending.
    QObject::connect(dialog, &QDialog::finished, dialog, [result, done = std::move(done)] {
        if (done)
            done(*result);
    });
    // open() returns without waiting. The caller gets the dialog while it is still showing and
    // learns the answer through done.
    dialog->open();
    return dialog;
}

} // namespace

QStringList cleanProviderPeerIds(const QStringList &ids)
{
    return normalizedIds(ids);
}

ResponsiveDialog *showFileReportDialog(ProviderContainer &container, QWidget *context,
                                       const QStringList &providerPeerIds, const QString &transferId,
                                       FileReportDone done, SupportRepository *repository)
{
    // Cleaned before the test, so a list such as " " and "" counts as empty and no dialog appears.
    const QStringList providers = cleanProviderPeerIds(providerPeerIds);
    if (transferId.trimmed().isEmpty() || providers.isEmpty()) {
        if (done)
            done(false);
        return nullptr;
    }
    // The missing receipt is what marks a P2P report for the form.
    return openDialog(container, context, transferId, providers, std::nullopt,
                      repository ? repository : &GrpcSupportRepository::instance(), std::move(done));
}

ResponsiveDialog *showLANFileReportDialog(ProviderContainer &container, QWidget *context,
                                          const lanpb::LANDeliveryReceipt &receipt, SupportRepository *repository,
                                          FileReportDone done)
{
    // The delivery id is trimmed for this test only; the receipt is passed on whole.
    if (!receipt.has_payload() || QString::fromStdString(receipt.payload().delivery_id()).trimmed().isEmpty()) {
        if (done)
            done(false);
        return nullptr;
    }
    // Transfer id and providers stay empty because the receipt identifies the file. The repository
    // is handed on without a default, so it must not be null here.
    return openDialog(container, context, {}, {}, receipt, repository, std::move(done));
}

// m_provider is read from m_providers, which works because the header declares m_providers first.
// For a LAN report the list is empty and value(0) yields an empty string instead of failing.
FileReportForm::FileReportForm(ProviderContainer &container, ResponsiveDialog *dialog, QString transferId,
                               QStringList providerPeerIds, std::optional<lanpb::LANDeliveryReceipt> receipt,
                               SupportRepository *repository)
    : QWidget(dialog)
    , m_container(container)
    , m_dialog(dialog)
    , m_transferId(std::move(transferId))
    , m_providers(std::move(providerPeerIds))
    , m_receipt(std::move(receipt))
    , m_repository(repository)
    , m_provider(m_providers.value(0))
{
    const auto tr = [this](const char *key) { return i18n::tr(&m_container, QLatin1String(key)); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(6);
    const auto addLabelled = [this, column](const QString &text, QWidget *field) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        column->addWidget(label);
        column->addWidget(field);
        column->addSpacing(8);
    };
    // For a LAN report the box is never created and its pointer stays null, which setSubmitting()
    // checks.
    if (!m_receipt) {
        m_providerBox = new QComboBox(this);
        m_providerBox->setObjectName(MCPDebugKeys::fileReportProvider());
        // Keeps a long peer id from widening the whole dialog; the box asks for room for about 12
        // characters.
        m_providerBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_providerBox->setMinimumContentsLength(12);
        m_providerBox->addItems(m_providers);
        // Connected after the items are added, so filling the box sends nothing here. Its first
        // item is the one m_provider already holds.
        connect(m_providerBox, &QComboBox::currentTextChanged, this, [this](const QString &text) {
            if (!text.isEmpty())
                m_provider = text;
        });
        addLabelled(tr("support.report.provider"), m_providerBox);
    }
    m_reasonBox = new QComboBox(this);
    m_reasonBox->setObjectName(MCPDebugKeys::fileReportReason());
    // Walks the enum as numbers, so the reasons must stay contiguous from MALWARE to OTHER. Each
    // item carries its number as data, and the first one matches the initial value of m_reason.
    for (int value = supportpb::FILE_REPORT_REASON_MALWARE; value <= supportpb::FILE_REPORT_REASON_OTHER; ++value)
        m_reasonBox->addItem(fileReportReasonLabel(&m_container, supportpb::FileReportReason(value)), value);
    connect(m_reasonBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected, and the last reason is then kept.
        if (index >= 0)
            m_reason = supportpb::FileReportReason(m_reasonBox->itemData(index).toInt());
    });
    addLabelled(tr("support.report.reason"), m_reasonBox);
    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(MCPDebugKeys::fileReportDetails());
    // Tab moves on to the next field instead of typing a tab character, so the form can be used by
    // keyboard.
    m_details->setTabChangesFocus(true);
    limitPlainTextLength(m_details, kMaxDetails);
    setVisibleLines(m_details, 4, 8);
    addLabelled(tr("support.report.details"), m_details);
    column->addStretch();

    m_cancel = new QPushButton(tr("support.report.cancel"), dialog);
    m_cancel->setObjectName(MCPDebugKeys::fileReportCancel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_submit = new QPushButton(tr("support.report.submit"), dialog);
    m_submit->setObjectName(MCPDebugKeys::fileReportSubmit());
    m_submit->setProperty("variant", QStringLiteral("filled"));
    connect(m_submit, &QPushButton::clicked, this, &FileReportForm::submit);
    // Decides whether a rejected dialog may close: proceed runs at once when nothing would be
    // lost, otherwise it is left to the discard question.
    dialog->setRejectGuard([this](std::function<void()> proceed) {
        if (hasUnsavedWork())
            confirmLeave(std::move(proceed));
        else
            proceed();
    });
}

FileReportForm::~FileReportForm() = default;

bool FileReportForm::hasUnsavedWork() const
{
    // Blank text and a changed reason or provider do not count as work. A running submission does
    // not either, and m_discarded keeps a second check from asking again after the user agreed to
    // discard.
    return !m_submitting && !m_discarded && !m_details->toPlainText().trimmed().isEmpty();
}

void FileReportForm::confirmLeave(std::function<void()> proceed)
{
    LeaveGuards::askDiscard(
        this, m_container, [this] { m_discarded = true; }, std::move(proceed));
}

void FileReportForm::submit()
{
    // Stops a second click during a submission, and also a report without details: text made only
    // of spaces and line breaks sends nothing.
    if (m_submitting || m_details->toPlainText().trimmed().isEmpty())
        return;
    fireAndForget(runSubmit());
}

QCoro::Task<> FileReportForm::runSubmit()
{
    QPointer<FileReportForm> self(this);
    // Held as a local so that the code after the wait need not read it through this.
    ProviderContainer *container = &m_container;
    setSubmitting(true);
    const QString details = m_details->toPlainText().trimmed();
    // Made anew in each run, so a retry after a failure carries a different request id.
    const QString requestId = freshRequestId();
    auto call =
        awaitOutcome(m_receipt ? m_repository->submitLANFileReport(*m_receipt, m_reason, details, requestId)
                               : m_repository->submitFileReport(m_transferId, m_provider, m_reason, details, requestId),
                     publicFailure);
    const auto submitted = co_await call;
    // If the form is gone or the dialog was closed during the wait, the result is dropped without
    // a message. Otherwise a late answer would act on a dialog the user has left.
    if (!self || !self->m_dialog->isVisible())
        co_return;
    if (!submitted) {
        container->notifier(appFeedbackProvider).error(submitted.failure());
        // Unlocks the controls and leaves the typed details in place for another try.
        self->setSubmitting(false);
        co_return;
    }
    container->notifier(appFeedbackProvider).success(i18n::tr(container, QStringLiteral("support.report.success")));
    // The submitting state is left on, so the controls stay locked and hasUnsavedWork() stays
    // false while the dialog closes.
    Q_EMIT self->submitted();
}

// The details field is not locked, but runSubmit() copies its text before waiting, so later typing
// does not change the report being sent.
void FileReportForm::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    if (m_providerBox)
        m_providerBox->setEnabled(!submitting);
    m_reasonBox->setEnabled(!submitting);
    m_cancel->setEnabled(!submitting);
    m_submit->setEnabled(!submitting);
}
