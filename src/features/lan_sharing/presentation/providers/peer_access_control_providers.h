#pragma once

#include "core/state/providers.h"
#include "features/lan_sharing/data/services/lan_peer_access_control_service.h"

#include <QtCore/QList>

// Every screen reaches the rules through this provider, never the singleton.
extern const Provider<PeerAccessControlRepository *> peerAccessControlRepositoryProvider;

// All rules; cached until a change invalidates it.
extern const FutureProvider<QList<PeerAccessControlRecord>> peerAccessControlListProvider;
