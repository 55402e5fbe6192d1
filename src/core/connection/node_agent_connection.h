#pragma once

#include "base/errors.h"
#include "core/async/stream.h"
#include "core/connection/recovery/scheduler.h"

#include "tessaramundelion/client/common/error.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <memory>

namespace grpc {
class Channel;
}

enum class NodeAgentConnectionStatus {
    disconnected,
    connected,
};

struct NodeAgentConnectionState
{
    NodeAgentConnectionStatus status = NodeAgentConnectionStatus::disconnected;
    tessaramundelion::client::common::ErrorCode errorCode = tessaramundelion::client::common::ERROR_CODE_UNSPECIFIED;
    int attempt = 0;

    bool operator==(const NodeAgentConnectionState &) const = default;
};

// The process-wide owner of the channel to the node agent. This edition has
// no node agent: every channel access throws before a request is built.
class NodeAgentConnector final
{
    Q_DISABLE_COPY_MOVE(NodeAgentConnector)

public:
    static NodeAgentConnector &instance();
    ~NodeAgentConnector();

    QCoro::Task<> initialize();
    bool initialized() const noexcept { return m_initialized; }
    int initializeCount() const noexcept { return m_initializeCount; }
    const NodeAgentConnectionState &state() const noexcept { return m_state; }

    // Throw StateError in this edition.
    std::shared_ptr<grpc::Channel> channel() const;
    void pluginManagementStatusClient() const;
    void pluginManagementMarketClient() const;
    void pluginManagementControlClient() const;

    bool isChannelAvailable() const;
    QCoro::Task<bool> isSameMachine() const;

    // Broadcast; this edition never publishes a state.
    Stream<NodeAgentConnectionState> connectionStateStream() const { return m_states.stream(); }
    Stream<NodeAgentConnectionStatus> connectionStatusStream() const;

private:
    NodeAgentConnector();

    bool m_initialized = false;
    int m_initializeCount = 0;
    NodeAgentConnectionState m_state;
    NodeAgentReconnectScheduler m_reconnectScheduler;
    StreamController<NodeAgentConnectionState> m_states{StreamKind::broadcast};
    StreamController<NodeAgentConnectionStatus> m_statuses{StreamKind::broadcast};
    StreamSubscription m_statusForward;
};

// Thin forwards used by services and the start-up bootstrap.
QCoro::Task<> initializeNodeAgent();
std::shared_ptr<grpc::Channel> nodeAgentChannel();
bool isChannelAvailable();

inline const QString kNodeAgentUnavailableText = QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版");
// A call that needs the node agent, which this edition does not include:
// raised before any request exists. publicErrorMessage gives the edition's
// sentence for it, so the user reads why instead of an internal failure.
class NodeAgentUnavailableError final : public StateError
{
public:
    NodeAgentUnavailableError();
};

inline const QString kPluginManagementUnavailableText =
    QStringLiteral("插件管理服务在 Lite 版本中不可用，请升级到完整版");
inline const QString kGrpcServiceUnavailableText = QStringLiteral("gRPC service unavailable");
