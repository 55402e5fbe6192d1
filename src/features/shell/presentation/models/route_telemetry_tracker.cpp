/*
 * Turns the paths the shell visits into telemetry route ids and passes each change of id to the
 * recorder. track() looks the path up through routeIdFor(), compares the id with the last one kept
 * in m_last, and calls the recorder only when they differ. Since ids are compared and not paths,
 * two unknown paths in a row count as one visit.
 */
#include "features/shell/presentation/models/route_telemetry_tracker.h"

#include "core/log/log.h"

namespace tc = tessaramundelion::common;

RouteTelemetryTracker::RouteTelemetryTracker(RouteVisitRecorder recorder)
    : m_recorder(std::move(recorder))
{
}

const QHash<QString, TelemetryRouteId> &RouteTelemetryTracker::routeTable()
{
    // Built once, on the first call. Keys are whole paths, so a sub-page such as
    // "/environment/gpu" needs its own row.
    static const QHash<QString, TelemetryRouteId> table{
        {"/", tc::TELEMETRY_ROUTE_ID_HOME},
        {"/file-index", tc::TELEMETRY_ROUTE_ID_FILE_INDEX},
        {"/image-tools", tc::TELEMETRY_ROUTE_ID_IMAGE_TOOLS},
        {"/document-tools", tc::TELEMETRY_ROUTE_ID_DOCUMENT_TOOLS},
        {"/video-tools", tc::TELEMETRY_ROUTE_ID_VIDEO_TOOLS},
        {"/convert", tc::TELEMETRY_ROUTE_ID_CONVERT},
        {"/llm", tc::TELEMETRY_ROUTE_ID_LLM},
        {"/knowledge-base", tc::TELEMETRY_ROUTE_ID_KNOWLEDGE_BASE},
        {"/task-monitor", tc::TELEMETRY_ROUTE_ID_TASK_MONITOR},
        {"/file-processor", tc::TELEMETRY_ROUTE_ID_FILE_PROCESSOR},
        {"/lan-sharing", tc::TELEMETRY_ROUTE_ID_LAN_SHARING},
        {"/meeting", tc::TELEMETRY_ROUTE_ID_MEETING},
        {"/voice-production", tc::TELEMETRY_ROUTE_ID_VOICE_PRODUCTION},
        {"/translation", tc::TELEMETRY_ROUTE_ID_TRANSLATION},
        {"/text-analysis", tc::TELEMETRY_ROUTE_ID_TEXT_ANALYSIS},
        {"/text-analysis/classifier", tc::TELEMETRY_ROUTE_ID_CLASSIFIER},
        {"/environment", tc::TELEMETRY_ROUTE_ID_ENVIRONMENT},
        {"/environment/gpu", tc::TELEMETRY_ROUTE_ID_ENV_GPU},
        {"/environment/cpu", tc::TELEMETRY_ROUTE_ID_ENV_CPU},
        {"/environment/memory", tc::TELEMETRY_ROUTE_ID_ENV_MEMORY},
        {"/environment/disk", tc::TELEMETRY_ROUTE_ID_ENV_DISK},
        {"/environment/os", tc::TELEMETRY_ROUTE_ID_ENV_OS},
        {"/settings", tc::TELEMETRY_ROUTE_ID_SETTINGS},
        {"/settings/profile", tc::TELEMETRY_ROUTE_ID_PROFILE_EDIT},
        {"/settings/spaces", tc::TELEMETRY_ROUTE_ID_SPACE_MANAGEMENT},
        {"/auth/required", tc::TELEMETRY_ROUTE_ID_AUTH_REQUIRED},
        {"/settings/support", tc::TELEMETRY_ROUTE_ID_SUPPORT},
    };
    return table;
}

TelemetryRouteId RouteTelemetryTracker::routeIdFor(const QString &path)
{
    // The lookup is exact: "/settings/" with a trailing slash matches no row and gives the
    // not-found id.
    return routeTable().value(path, tc::TELEMETRY_ROUTE_ID_NOT_FOUND);
}

void RouteTelemetryTracker::track(const QString &path)
{
    const TelemetryRouteId id = routeIdFor(path);
    // An empty m_last equals no id, so the first call always gets past this check.
    if (m_last == id)
        return;
    // Set before the recorder runs, so a visit whose recording throws is not tried again while the
    // id stays the same.
    m_last = id;
    if (!m_recorder)
        return;
    // A failing recorder must never disturb navigation.
    try {
        m_recorder(id);
    } catch (const std::exception &error) {
        Log::w(QStringLiteral("页面访问记录失败"), LogError(error));
    }
}
