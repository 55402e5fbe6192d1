/*
 * Turns loaded case lists into the two unread counts held as shared state, and binds the
 * repository provider to the gRPC implementation.
 */
#include "features/support/presentation/providers/support_providers.h"

#include <algorithm>

namespace {

int unacknowledged(const QList<supportpb::SupportCase> &cases)
{
    return int(std::count_if(cases.cbegin(), cases.cend(),
                             [](const supportpb::SupportCase &item) { return !item.acknowledged(); }));
}

} // namespace

void SupportInboxNotifier::updateFromCases(const QList<supportpb::SupportCase> &reporterCases,
                                           const QList<supportpb::SupportCase> &targetCases)
{
    // Both counts are replaced together, so callers must pass complete lists, not just the changed
    // cases.
    setState({unacknowledged(reporterCases), unacknowledged(targetCases)});
}

const Provider<SupportRepository *> supportRepositoryProvider{
    [](Ref &) -> SupportRepository * { return &GrpcSupportRepository::instance(); }};
const NotifierProvider<SupportInboxNotifier> supportInboxProvider;
