#pragma once

#include "core/navigation/leave_guard.h"
#include "tessaramundelion/facade/lan_share/lan_share.pb.h"
#include "tessaramundelion/facade/support/support.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ProviderContainer;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class ResponsiveDialog;
class SupportRepository;

// The ids a report may name: trimmed, without blanks, first occurrence kept.
QStringList cleanProviderPeerIds(const QStringList &ids);

using FileReportDone = std::function<void(bool submitted)>;

// Reports a file downloaded over P2P. Without a usable transfer id or peer id
// nothing is shown and done(false) runs at once (and null is returned).
// The repository defaults to the application's one.
ResponsiveDialog *showFileReportDialog(ProviderContainer &container, QWidget *context,
                                       const QStringList &providerPeerIds, const QString &transferId,
                                       FileReportDone done, SupportRepository *repository = nullptr);

// Reports a file delivered over the LAN; the same for a receipt without
// payload or with a blank delivery id.
ResponsiveDialog *showLANFileReportDialog(ProviderContainer &container, QWidget *context,
                                          const tessaramundelion::facade::lan_share::LANDeliveryReceipt &receipt,
                                          SupportRepository *repository, FileReportDone done);

// The dialog's body: provider (P2P only), reason and details. It submits
// and closes its dialog with true on success.
class FileReportForm final : public QWidget, public LeaveGuard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileReportForm)

public:
    FileReportForm(ProviderContainer &container, ResponsiveDialog *dialog, QString transferId,
                   QStringList providerPeerIds,
                   std::optional<tessaramundelion::facade::lan_share::LANDeliveryReceipt> receipt,
                   SupportRepository *repository);
    ~FileReportForm() override;

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *submitButton() const { return m_submit; }
    bool isSubmitting() const { return m_submitting; }
    // Typed details that closing without sending would lose.
    bool hasUnsavedWork() const override;
    void confirmLeave(std::function<void()> proceed) override;
    QString selectedProvider() const { return m_provider; }
    tessaramundelion::facade::support::FileReportReason reason() const { return m_reason; }

    void submit();

Q_SIGNALS:
    void submitted();

private:
    QCoro::Task<> runSubmit();
    void setSubmitting(bool submitting);

    ProviderContainer &m_container;
    ResponsiveDialog *m_dialog;
    QString m_transferId;
    QStringList m_providers;
    std::optional<tessaramundelion::facade::lan_share::LANDeliveryReceipt> m_receipt;
    SupportRepository *m_repository;
    QString m_provider;
    tessaramundelion::facade::support::FileReportReason m_reason =
        tessaramundelion::facade::support::FILE_REPORT_REASON_MALWARE;
    bool m_submitting = false;
    bool m_discarded = false;
    QComboBox *m_providerBox = nullptr;
    QComboBox *m_reasonBox = nullptr;
    QPlainTextEdit *m_details = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
};
