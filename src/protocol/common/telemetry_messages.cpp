/*
 * Fills the telemetry messages: the client context, single events and the batch that carries them.
 * Page views and operations both start from eventHeader, which sets the ids, time and origin, and
 * then add their own fields. telemetryBatchRequest copies the context and the finished events into
 * one request. Ids and times come from the caller; none are made here.
 */
#include "protocol/common/telemetry_messages.h"

namespace commonpb = tessaramundelion::common;

namespace {

commonpb::TelemetryEvent eventHeader(const TelemetryEventIds &ids, const google::protobuf::Timestamp &occurredAt)
{
    commonpb::TelemetryEvent event;
    // The ids are raw bytes; toStdString copies by length, so zero bytes inside them survive.
    event.set_event_id(ids.eventId.toStdString());
    event.set_operation_id(ids.operationId.toStdString());
    *event.mutable_occurred_at() = occurredAt;
    event.set_origin(commonpb::TELEMETRY_EVENT_ORIGIN_APP);
    return event;
}

} // namespace

// Only the channel varies; the reported version and build change only when these literals are
// edited.
commonpb::TelemetryClientContext telemetryClientContext(commonpb::TelemetryDistributionChannel channel)
{
    commonpb::TelemetryClientContext context;
    context.set_app_edition(commonpb::TELEMETRY_APP_EDITION_LITE);
    context.set_platform(commonpb::TELEMETRY_PLATFORM_MACOS);
    context.set_distribution_channel(channel);
    context.set_app_version("1.0.0");
    context.set_build_number("0");
    return context;
}

commonpb::TelemetryEvent pageViewEvent(const TelemetryEventIds &ids, const google::protobuf::Timestamp &occurredAt,
                                       commonpb::TelemetryRouteId routeId)
{
    auto event = eventHeader(ids, occurredAt);
    event.set_capability_id(commonpb::TELEMETRY_CAPABILITY_ID_UNSPECIFIED);
    event.set_event_type(commonpb::TELEMETRY_EVENT_TYPE_PAGE_VIEWED);
    event.set_duration_bucket(commonpb::TELEMETRY_DURATION_BUCKET_UNSPECIFIED);
    event.set_error_code(commonpb::TELEMETRY_ERROR_CODE_NONE);
    event.set_route_id(routeId);
    return event;
}

commonpb::TelemetryEvent operationEvent(const TelemetryEventIds &ids, const google::protobuf::Timestamp &occurredAt,
                                        commonpb::TelemetryCapabilityId capability, commonpb::TelemetryEventType type,
                                        commonpb::TelemetryDurationBucket bucket,
                                        commonpb::TelemetryErrorCode errorCode)
{
    // The type, bucket and error code are not checked against each other, so the caller must pass
    // a combination that fits.
    auto event = eventHeader(ids, occurredAt);
    event.set_capability_id(capability);
    event.set_event_type(type);
    event.set_duration_bucket(bucket);
    event.set_error_code(errorCode);
    return event;
}

commonpb::SubmitTelemetryBatchRequest telemetryBatchRequest(const QByteArray &batchId,
                                                            const commonpb::TelemetryClientContext &client,
                                                            const std::vector<commonpb::TelemetryEvent> &events,
                                                            const std::optional<QByteArray> &installationIdSha256)
{
    commonpb::SubmitTelemetryBatchRequest request;
    request.set_schema_version(1);
    request.set_batch_id(batchId.toStdString());
    // Tests presence, not content: a digest that is given but empty is still set.
    if (installationIdSha256)
        request.set_installation_id_sha256(installationIdSha256->toStdString());
    *request.mutable_client() = client;
    // Events keep the order of the vector, and an empty vector gives a batch without events.
    for (const auto &event : events)
        *request.add_events() = event;
    return request;
}
