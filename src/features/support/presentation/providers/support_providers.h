#pragma once

#include "core/state/providers.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/llm/data/services/p2p_file_download_service.h"
#include "features/support/data/support_repository.h"

#include <QtCore/QList>

extern const Provider<SupportRepository *> supportRepositoryProvider;

// Cases the user has not acknowledged yet, as reporter and as target.
struct SupportInboxState
{
    int mineUnacknowledged = 0;
    int receivedUnacknowledged = 0;

    bool operator==(const SupportInboxState &) const = default;
};

// Changes only after the support page loaded both case lists.
class SupportInboxNotifier final : public Notifier<SupportInboxState>
{
public:
    SupportInboxState build() override { return {}; }
    void updateFromCases(const QList<supportpb::SupportCase> &reporterCases,
                         const QList<supportpb::SupportCase> &targetCases);
};

extern const NotifierProvider<SupportInboxNotifier> supportInboxProvider;
