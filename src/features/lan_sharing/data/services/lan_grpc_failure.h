#pragma once

#include <QtCore/QString>

class BaseGrpcService;
class GrpcTransportError;
class TaggedLogger;

// How the failure line ends: ": code=<status>", nothing, or ": <status>".
enum class LanFailureLine { withCode, nameOnly, withStatus };

// The LAN wrappers' answer to a transport failure: one error line
// "<operation> 失败" ending as `line` says, then the public failure the base
// service maps.
[[noreturn]] void throwLanTransportFailure(const BaseGrpcService &service, const TaggedLogger &logger,
                                           const QString &operation, const GrpcTransportError &error,
                                           LanFailureLine line = LanFailureLine::withCode);

// Takes the node-agent channel, which throws this edition's unavailable-service
// error before any request exists.
[[noreturn]] void takeLiteNodeAgentChannel();
