#pragma once

#include "core/connection/base_grpc_service.h"

#include "tessaramundelion/facade/speech/speech.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <optional>

// User settings kept by the node agent. Without a client (always, in this
// edition) reads give nothing and writes report false; neither raises.
class SettingsGrpcService final : public BaseGrpcService
{
public:
    static SettingsGrpcService &instance();

    QCoro::Task<std::optional<QString>> getSetting(const QString &key);
    QCoro::Task<bool> setSetting(const QString &key, const QString &value);

private:
    SettingsGrpcService();
    // The node agent's settings client, or false when the channel cannot be had.
    bool hasClient() const;
};

// The speech routing policy for the voice features.
class SpeechRoutingGrpcService final : public BaseGrpcService
{
public:
    static SpeechRoutingGrpcService &instance();

    QCoro::Task<tessaramundelion::facade::speech::SpeechRoutingPolicy> getPolicy();

private:
    SpeechRoutingGrpcService();
};
