/*
 * Provides the single connector for the node agent and the free functions that forward to it. In
 * this edition initialize only records that it ran, while the channel and plugin clients throw
 * StateError. Code that wants to ask without handling an exception uses isChannelAvailable.
 */
#include "core/connection/node_agent_connection.h"

#include "base/errors.h"

NodeAgentUnavailableError::NodeAgentUnavailableError()
    : StateError(kNodeAgentUnavailableText)
{
}

NodeAgentConnector &NodeAgentConnector::instance()
{
    static NodeAgentConnector connector;
    return connector;
}

// m_statusForward is declared after both controllers, so they exist when the subscription is made
// and outlive it on destruction.
NodeAgentConnector::NodeAgentConnector()
    : m_statusForward(
        m_states.stream().subscribe([this](const NodeAgentConnectionState &state) { m_statuses.add(state.status); }))
{
}
NodeAgentConnector::~NodeAgentConnector() = default;

QCoro::Task<> NodeAgentConnector::initialize()
{
    // Repeated calls do nothing, so the count stays at 1.
    if (!m_initialized) {
        ++m_initializeCount;
        m_initialized = true;
    }
    co_return;
}

std::shared_ptr<grpc::Channel> NodeAgentConnector::channel() const
{
    throw StateError(kNodeAgentUnavailableText);
}

void NodeAgentConnector::pluginManagementStatusClient() const
{
    throw StateError(kPluginManagementUnavailableText);
}

void NodeAgentConnector::pluginManagementMarketClient() const
{
    throw StateError(kPluginManagementUnavailableText);
}

void NodeAgentConnector::pluginManagementControlClient() const
{
    throw StateError(kPluginManagementUnavailableText);
}

bool NodeAgentConnector::isChannelAvailable() const
{
    // channel() reports absence by throwing; here that becomes a plain false.
    try {
        return channel() != nullptr;
    } catch (const StateError &) {
        return false;
    }
}

Stream<NodeAgentConnectionStatus> NodeAgentConnector::connectionStatusStream() const
{
    return m_statuses.stream();
}

QCoro::Task<bool> NodeAgentConnector::isSameMachine() const
{
    co_return false;
}

QCoro::Task<> initializeNodeAgent()
{
    co_await NodeAgentConnector::instance().initialize();
}

std::shared_ptr<grpc::Channel> nodeAgentChannel()
{
    return NodeAgentConnector::instance().channel();
}

bool isChannelAvailable()
{
    return NodeAgentConnector::instance().isChannelAvailable();
}
