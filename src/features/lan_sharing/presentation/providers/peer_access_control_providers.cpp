/*
 * Fetches the peer access rules as a cached list from a repository that can be replaced.
 */
#include "features/lan_sharing/presentation/providers/peer_access_control_providers.h"

const FutureProvider<QList<PeerAccessControlRecord>> peerAccessControlListProvider{
    [](Ref &ref) -> QCoro::Task<QList<PeerAccessControlRecord>> {
        // Read, not watched, so replacing the repository does not by itself fetch the list again.
        PeerAccessControlRepository *repository = ref.read(peerAccessControlRepositoryProvider);
        auto call = repository->list();
        co_return co_await call;
    }};

const Provider<PeerAccessControlRepository *> peerAccessControlRepositoryProvider{
    [](Ref &) -> PeerAccessControlRepository * { return &LanPeerAccessControlService::instance(); }};
