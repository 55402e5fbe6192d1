#include "protocol/common/telemetry_messages.h"

using namespace tessaramundelion::common;

namespace {

TelemetryEvent eventHeader(const TelemetryEventIds &ids, const google::protobuf::Timestamp &occurredAt)
{
    TelemetryEvent event;
    event.set_event_id(ids.eventId.toStdString());
    event.set_operation_id(ids.operationId.toStdString());
    *event.mutable_occurred_at() = occurredAt;
    event.set_origin(TELEMETRY_EVENT_ORIGIN_APP);
    return event;
}

} // namespace

TelemetryClientContext telemetryClientContext(TelemetryDistributionChannel channel)
{
    TelemetryClientContext context;
    context.set_app_edition(TELEMETRY_APP_EDITION_LITE);
    context.set_platform(TELEMETRY_PLATFORM_MACOS);
    context.set_distribution_channel(channel);
    context.set_app_version("1.0.0");
    context.set_build_number("0");
    return context;
}

TelemetryEvent pageViewEvent(
    const TelemetryEventIds &ids, const google::protobuf::Timestamp &occurredAt, TelemetryRouteId routeId)
{
    auto event = eventHeader(ids, occurredAt);
    event.set_capability_id(TELEMETRY_CAPABILITY_ID_UNSPECIFIED);
    event.set_event_type(TELEMETRY_EVENT_TYPE_PAGE_VIEWED);
    event.set_duration_bucket(TELEMETRY_DURATION_BUCKET_UNSPECIFIED);
    event.set_error_code(TELEMETRY_ERROR_CODE_NONE);
    event.set_route_id(routeId);
    return event;
}

TelemetryEvent operationEvent(const TelemetryEventIds &ids, const google::protobuf::Timestamp &occurredAt,
    TelemetryCapabilityId capability, TelemetryEventType type, TelemetryDurationBucket bucket,
    TelemetryErrorCode errorCode)
{
    auto event = eventHeader(ids, occurredAt);
    event.set_capability_id(capability);
    event.set_event_type(type);
    event.set_duration_bucket(bucket);
    event.set_error_code(errorCode);
    return event;
}

SubmitTelemetryBatchRequest telemetryBatchRequest(const QByteArray &batchId, const TelemetryClientContext &client,
    const std::vector<TelemetryEvent> &events, const std::optional<QByteArray> &installationIdSha256)
{
    SubmitTelemetryBatchRequest request;
    request.set_schema_version(1);
    request.set_batch_id(batchId.toStdString());
    if (installationIdSha256)
        request.set_installation_id_sha256(installationIdSha256->toStdString());
    *request.mutable_client() = client;
    for (const auto &event : events)
        *request.add_events() = event;
    return request;
}
