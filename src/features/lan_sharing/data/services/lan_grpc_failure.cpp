/*
 * Turns a failed LAN call into one log line and a thrown error, and supplies the refusal used by
 * the clients' base forms.
 */
#include "features/lan_sharing/data/services/lan_grpc_failure.h"

#include "base/errors.h"
#include "core/connection/base_grpc_service.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/log/log.h"

void throwLanTransportFailure(const BaseGrpcService &service, const TaggedLogger &logger, const QString &operation,
                              const GrpcTransportError &error, LanFailureLine line)
{
    QString text = operation + QStringLiteral(" 失败");
    const QString status = GrpcTransportError::statusName(error.statusCode());
    // For listPeers, withCode gives "listPeers 失败: code=<status>"; nameOnly matches neither branch
    // and leaves "listPeers 失败".
    if (line == LanFailureLine::withCode)
        text += QStringLiteral(": code=") + status;
    else if (line == LanFailureLine::withStatus)
        text += QStringLiteral(": ") + status;
    logger.e(text, error);
    throw service.handleGrpcError(error);
}

void takeLiteNodeAgentChannel()
{
    const auto channel = nodeAgentChannel();
    Q_UNUSED(channel);
    // Keeps the noreturn promise even if the channel call returns.
    throw StateError(kNodeAgentUnavailableText);
}
