#include "core/connection/diagnostics/public_error_message.h"

#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/diagnostics/public_failure_text.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/file/file_read_budget.h"
#include "core/file/file_write_error.h"

namespace pb = tessaramundelion::client::common;

QString publicErrorMessage(const std::exception &error)
{
    if (const auto *common = dynamic_cast<const CommonPublicFailure *>(&error))
        return localizedPublicMessage(*common);
    if (const auto *grpc = dynamic_cast<const GrpcPublicFailure *>(&error))
        return localizedPublicMessage(*grpc);
    if (const auto *transport = dynamic_cast<const GrpcTransportError *>(&error))
        return localizedPublicMessage(grpcPublicFailureFromError(*transport));
    // A service this edition leaves out: the edition's own sentence, not a fault.
    if (dynamic_cast<const NodeAgentUnavailableError *>(&error))
        return publicFailureText(true, QStringLiteral("common.public_failure.edition_unavailable"),
                                 kNodeAgentUnavailableText);
    // A local refusal the user can act on: its text names the file and why.
    if (const auto *refused = dynamic_cast<const FileRefusedError *>(&error))
        return refused->message();
    // A result this machine could not write: which file, and why.
    if (const auto *unwritten = dynamic_cast<const FileWriteError *>(&error))
        return unwritten->message();
    return localizedPublicMessage(commonPublicFailureFromError(nullptr));
}

QString publicErrorMessage(const std::exception_ptr &error)
{
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const pb::Error &record) {
            return safePublicMessage(record);
        } catch (const std::exception &e) {
            return publicErrorMessage(e);
        } catch (...) {
            return localizedPublicMessage(commonPublicFailureFromError(nullptr));
        }
    }
    return localizedPublicMessage(commonPublicFailureFromError(nullptr));
}
