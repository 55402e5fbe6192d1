#pragma once

#include "core/widgets/cards/context_menu_region.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

class ProviderContainer;
class ResponsiveDialog;
class QWidget;

// The peer's context menu: nickname, access control, browsing (online
// peers only) and information, in this order; the values are the action texts.
std::vector<ContextMenuEntry> lanPeerContextMenuEntries(ProviderContainer *container, const LanPeerInfo &peer);

// The peer's information: status, nickname, reported name, address, node id,
// last seen, capabilities and shared knowledge bases (those present only).
ResponsiveDialog *showLanPeerInfoDialog(ProviderContainer *container, QWidget *parent, const LanPeerInfo &peer);

// Asks for the peer's nickname; done gets the trimmed text (an empty one
// clears the nickname) or nothing when cancelled.
ResponsiveDialog *showLanNicknameDialog(ProviderContainer *container, QWidget *parent, const LanPeerInfo &peer,
                                        std::function<void(std::optional<QString>)> done);
