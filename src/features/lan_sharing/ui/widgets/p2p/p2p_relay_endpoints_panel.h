#pragma once

#include "core/state/provider_watcher.h"
#include "features/lan_sharing/domain/models/lan_p2p_models.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QFrame>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ResponsiveDialog;
class ToggleSwitch;

// The active space's publishing and remote access switches. A flip writes a
// copy with that flag and reloads; both switches wait while a write runs.
class P2PSpacePolicySection final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(P2PSpacePolicySection)

public:
    explicit P2PSpacePolicySection(ProviderContainer &container, QWidget *parent = nullptr);
    ~P2PSpacePolicySection() override;

    bool isWriting() const { return m_writing; }

private:
    void render();
    void flip(bool publish, bool enabled);
    QCoro::Task<> write(P2PSpacePolicy policy);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::optional<P2PSpacePolicy> m_policy;
    bool m_writing = false;
    QProgressBar *m_loading = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_controls = nullptr;
    QLabel *m_spaceIcon = nullptr;
    QLabel *m_spaceId = nullptr;
    QLabel *m_publishLabel = nullptr;
    QLabel *m_remoteLabel = nullptr;
    ToggleSwitch *m_publish = nullptr;
    ToggleSwitch *m_remote = nullptr;
};

// The P2P endpoints of the node: add a relay by its address, switch one on
// or off, delete one. Each change reloads the list once it succeeded.
class P2PRelayEndpointsPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(P2PRelayEndpointsPanel)

public:
    explicit P2PRelayEndpointsPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~P2PRelayEndpointsPanel() override;

    ResponsiveDialog *showAddRelayDialog();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QWidget *endpointTile(const P2PEndpoint &endpoint, bool compact);
    void confirmDelete(const P2PEndpoint &endpoint);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    bool m_compact = false;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_add = nullptr;
    QVBoxLayout *m_body = nullptr;
};
