/*
 * Declares a settings page widget that pairs devices with a run and loads, lists and revokes the
 * paired ones. loadDevices, createPairing and revoke are coroutines, and the public accessors give
 * read-only views of the state kept in the members. Pairing and the device list have separate
 * rebuild methods, so one part can be refreshed apart from the other.
 */
#pragma once

#include "core/state/providers.h"
#include "features/llm/data/services/node_agent_gateways.h"

#include <QCoro/QCoroTask>

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

// Pairs another device with the current run and manages the paired devices.
class RemoteControlSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteControlSettingsPage)

public:
    enum class DeviceLoad { loading, failed, ready };

    RemoteControlSettingsPage(ProviderContainer &container, RemotePairingScope scope, QWidget *parent = nullptr);
    ~RemoteControlSettingsPage() override;

    DeviceLoad deviceLoad() const { return m_load; }
    const QString &failureText() const { return m_failure; }
    const QList<llmpb::RemoteDevice> &devices() const { return m_devices; }
    const std::optional<llmpb::RemotePairingChallenge> &challenge() const { return m_challenge; }
    const std::optional<RemotePairingDraft> &draft() const { return m_draft; }
    // Looked up by id in a set, so several revocations can be marked at the same time, and an
    // unknown id gives false.
    bool revoking(const QString &deviceId) const { return m_revokingDeviceIds.contains(deviceId); }

    QCoro::Task<> loadDevices();
    QCoro::Task<> createPairing();
    // The device is taken by value, so the coroutine keeps its own copy even when m_devices
    // changes while it is suspended.
    QCoro::Task<> revoke(llmpb::RemoteDevice device);
    void copyValue(const QString &value);

private:
    void buildPairingCard(QVBoxLayout *column, QWidget *body);
    void buildDevicesHeading(QVBoxLayout *column, QWidget *body);
    void buildDeviceList(QVBoxLayout *column, QWidget *body);
    void rebuildPairing();
    void rebuildDevices();
    QWidget *deviceCard(const llmpb::RemoteDevice &device);

    // Held by reference: the container must outlive the page.
    ProviderContainer &m_container;
    RemotePairingScope m_scope;
    DeviceLoad m_load = DeviceLoad::loading;
    QString m_failure;
    QList<llmpb::RemoteDevice> m_devices;
    // Empty when there is no challenge, so callers must test it before use.
    std::optional<llmpb::RemotePairingChallenge> m_challenge;
    std::optional<RemotePairingDraft> m_draft;
    bool m_creatingPairing = false;
    QSet<QString> m_revokingDeviceIds;

    QWidget *m_challengeBox = nullptr;
    QLabel *m_code = nullptr;
    QLabel *m_expires = nullptr;
    QPushButton *m_create = nullptr;
    QStackedLayout *m_deviceStack = nullptr;
    QLabel *m_failureMessage = nullptr;
    QWidget *m_deviceList = nullptr;
    QVBoxLayout *m_deviceRows = nullptr;
};
