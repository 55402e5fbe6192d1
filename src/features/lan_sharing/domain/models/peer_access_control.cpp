/*
 * Picks the label that stands for an access rule and anchors the rule repository's virtual
 * destructor.
 */
#include "features/lan_sharing/domain/models/peer_access_control.h"

QString PeerAccessControlRecord::primaryLabel() const
{
    if (!displayName.isEmpty())
        return displayName;
    if (!nodeId.isEmpty())
        return nodeId;
    return ipAddress;
}

PeerAccessControlRepository::~PeerAccessControlRepository() = default;
