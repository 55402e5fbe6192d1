#pragma once

#include "core/state/provider_watcher.h"
#include "features/lan_sharing/domain/models/lan_p2p_models.h"

#include <QtWidgets/QFrame>

class P2PRelayEndpointsPanel;
class P2PSpacePolicySection;
class QLabel;
class QToolButton;
class QVBoxLayout;
class StatusBadge;

// A header that opens and closes the body below it; closed at first.
class LanExpandableSection final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanExpandableSection)

public:
    LanExpandableSection(const QString &key, QWidget *parent = nullptr);
    ~LanExpandableSection() override;

    void setHeader(const QString &icon, const QColor &iconColor, const QString &title, const QString &subtitle,
                   const QColor &subtitleColor);
    QVBoxLayout *body() const { return m_bodyLayout; }
    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton *toggle() const { return m_toggle; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QToolButton *m_toggle = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QString m_iconName;
    QColor m_iconColor;
    QColor m_subtitleColor;
};

// One expandable tile per space of the public sharing network.
class DHTOperationalStatusPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DHTOperationalStatusPanel)

public:
    explicit DHTOperationalStatusPanel(const QList<DHTSpaceOperationalStatus> &spaces, QWidget *parent = nullptr);
    ~DHTOperationalStatusPanel() override;
};

// This node's P2P network: connectivity, relay and traffic, the advanced
// diagnostics, the active space's P2P policy and the relays. Hidden while
// loading, and while the node is offline with no space to report.
class P2PStatusPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(P2PStatusPanel)

public:
    explicit P2PStatusPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~P2PStatusPanel() override;

    // Shows a record as the stream would; the provider's records come the same way.
    void showStatus(const P2PStatus &status);

protected:
    void changeEvent(QEvent *event) override;

private:
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::optional<P2PStatus> m_status;
    QFrame *m_card = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    QWidget *m_recordPart = nullptr;
    P2PSpacePolicySection *m_spacePolicy = nullptr;
    P2PRelayEndpointsPanel *m_relays = nullptr;
    bool m_restylePending = false;
};
