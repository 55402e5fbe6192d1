#pragma once

#include "features/lan_sharing/domain/models/peer_access_control.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ProviderContainer;
class ResponsiveDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
class SegmentedButton;

// The form of one black or white list rule: node id, IP address, mode and
// note. Saving checks the address, needs a node id or an address, and stays
// open with everything entered when the save fails.
class PeerAccessControlDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PeerAccessControlDialog)

public:
    PeerAccessControlDialog(ProviderContainer *container, ResponsiveDialog *dialog, QString peerName,
                            std::optional<PeerAccessControlRecord> record, QString initialNodeId);
    ~PeerAccessControlDialog() override;

    bool isSaving() const { return m_isSaving; }
    PeerAccessMode selectedMode() const { return m_selectedMode; }
    // Runs the save; the dialog closes with true when the rule was stored.
    QCoro::Task<> submit();

Q_SIGNALS:
    void saved();

private:
    void buildAddressFields(QVBoxLayout *column, QWidget *form, const QString &initialNodeId);
    void buildModeChoice(QVBoxLayout *column, QWidget *form);
    void buildNoteField(QVBoxLayout *column, QWidget *form);
    void buildActions(ResponsiveDialog *dialog);
    void setSaving(bool saving);

    ProviderContainer *m_container = nullptr;
    ResponsiveDialog *m_dialog = nullptr;
    std::optional<PeerAccessControlRecord> m_record;
    PeerAccessMode m_selectedMode = PeerAccessMode::deny;
    bool m_isSaving = false;
    QLineEdit *m_nodeIdController = nullptr;
    QLineEdit *m_ipController = nullptr;
    QLabel *m_ipError = nullptr;
    QTextEdit *m_noteController = nullptr;
    SegmentedButton *m_mode = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// Opens the rule dialog; done gets true when a rule was saved, false when the
// dialog was cancelled or dismissed.
ResponsiveDialog *showPeerAccessControlDialog(ProviderContainer *container, QWidget *parent, const QString &peerName,
                                              std::optional<PeerAccessControlRecord> record,
                                              std::function<void(bool)> done, const QString &initialNodeId = {});
