#pragma once

#include <QtCore/QString>

class BaseGrpcService;
class GrpcTransportError;
class TaggedLogger;

// The LAN wrappers' answer to a transport failure: one error line
// "<operation> 失败: code=<status>" (or "<operation> 失败" without the code),
// then the public failure the base service maps.
[[noreturn]] void throwLanTransportFailure(const BaseGrpcService &service, const TaggedLogger &logger,
                                           const QString &operation, const GrpcTransportError &error,
                                           bool withCode = true);

// Takes the node-agent channel, which throws this edition's unavailable-service
// error before any request exists.
[[noreturn]] void takeLiteNodeAgentChannel();
