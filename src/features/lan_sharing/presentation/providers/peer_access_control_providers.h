#pragma once

#include "core/state/providers.h"
#include "features/lan_sharing/data/services/lan_peer_access_control_service.h"

#include <QtCore/QList>

// Every screen reaches the rules through this provider, never the singleton.
inline const Provider<PeerAccessControlRepository *> peerAccessControlRepositoryProvider{
    [](Ref &) -> PeerAccessControlRepository * { return &LanPeerAccessControlService::instance(); }};

// All rules; cached until a change invalidates it.
extern const FutureProvider<QList<PeerAccessControlRecord>> peerAccessControlListProvider;
