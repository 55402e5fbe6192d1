#pragma once

#include "tessaramundelion/common/common.pb.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <optional>

using TelemetryRouteId = tessaramundelion::common::TelemetryRouteId;
// Records one page visit; the shell never waits for it.
using RouteVisitRecorder = std::function<void(TelemetryRouteId)>;

// Reports a visit whenever the visited page's route id changes.
class RouteTelemetryTracker final
{
public:
    explicit RouteTelemetryTracker(RouteVisitRecorder recorder);

    // The id of a path (the query takes no part); unknown paths are "not found".
    static TelemetryRouteId routeIdFor(const QString &path);
    static const QHash<QString, TelemetryRouteId> &routeTable();

    void track(const QString &path);
    std::optional<TelemetryRouteId> lastRecorded() const { return m_last; }

private:
    RouteVisitRecorder m_recorder;
    std::optional<TelemetryRouteId> m_last;
};
