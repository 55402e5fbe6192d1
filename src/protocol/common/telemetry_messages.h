#pragma once

#include "tessaramundelion/common/common.pb.h"

#include <QtCore/QByteArray>

#include <optional>
#include <vector>

// The sending application, once per batch: the lite macOS edition 1.0.0.
tessaramundelion::common::TelemetryClientContext telemetryClientContext(
    tessaramundelion::common::TelemetryDistributionChannel channel);

struct TelemetryEventIds
{
    QByteArray eventId;     // 16 bytes
    QByteArray operationId; // 16 bytes
};

// A page visit: no capability, no duration, error class none, and the route id.
tessaramundelion::common::TelemetryEvent pageViewEvent(const TelemetryEventIds &ids,
                                                       const google::protobuf::Timestamp &occurredAt,
                                                       tessaramundelion::common::TelemetryRouteId routeId);

// An operation event; it carries no route id at all.
tessaramundelion::common::TelemetryEvent operationEvent(const TelemetryEventIds &ids,
                                                        const google::protobuf::Timestamp &occurredAt,
                                                        tessaramundelion::common::TelemetryCapabilityId capability,
                                                        tessaramundelion::common::TelemetryEventType type,
                                                        tessaramundelion::common::TelemetryDurationBucket bucket,
                                                        tessaramundelion::common::TelemetryErrorCode errorCode);

// Schema version 1; the installation digest only when given.
tessaramundelion::common::SubmitTelemetryBatchRequest telemetryBatchRequest(
    const QByteArray &batchId, const tessaramundelion::common::TelemetryClientContext &client,
    const std::vector<tessaramundelion::common::TelemetryEvent> &events,
    const std::optional<QByteArray> &installationIdSha256);
