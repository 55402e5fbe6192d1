/*
 * Throws StateError on every call, in place of returning a promotion gateway.
 */
#include "features/task_monitor/presentation/providers/task_monitor_groups.h"

#include "core/utils/errors.h"

std::shared_ptr<PromotionGateway> missingPromotionGateway()
{
    throw StateError(QStringLiteral("advertising composition missing"));
}
