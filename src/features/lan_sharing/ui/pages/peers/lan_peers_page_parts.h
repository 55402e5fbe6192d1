/*
 * Supplies the fixed table that describes each capability tile, plus a small color helper. The
 * page's overview render walks the table by index beside its own tile list, so one row ties a peer
 * view to its capability, icon and text keys.
 */
#pragma once

#include "core/debug/keys/lan_sharing.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QtGui/QColor>

// What the peers page and its capability tiles share.
namespace lan_peers_page_parts {

inline QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

struct TileDefinition
{
    LanPeerView view;
    LanServiceCapabilityType type;
    const char *key;
    const char *icon;
    const char *titleKey;
    const char *titleFallback;
    // Empty for the channel row, whose caption is worked out from the switch state and the online
    // count instead.
    const char *captionKey;
    const char *captionFallback;
};

// The row order has to match the order of the page's tiles, as both are read with the same index.
inline const TileDefinition kTiles[] = {
    {LanPeerView::all, LanServiceCapabilityType::channel, MCPDebugKeys::text::lanCapabilityChannel, "hub",
     "lan.capability.channel", "LAN 通道", "", ""},
    {LanPeerView::fileSharing, LanServiceCapabilityType::fileSharing, "lan_capability_file_sharing", "folder_shared",
     "lan.capability.file_sharing", "文件共享", "lan.capability.file_sharing_detail", "远端目录浏览与文件传输"},
    {LanPeerView::compute, LanServiceCapabilityType::compute, "lan_capability_compute", "memory",
     "lan.capability.compute", "模型算力", "lan.capability.compute_detail", "仅调度已运行的 LAN 模型"},
    {LanPeerView::kbSearch, LanServiceCapabilityType::kbSearch, "lan_capability_kb_search", "plagiarism",
     "lan.capability.kb_search", "知识检索", "lan.capability.kb_search_detail", "节点授权后开放检索能力"},
    {LanPeerView::analysisAssetSync, LanServiceCapabilityType::analysisAssetSync, "lan_capability_analysis_asset_sync",
     "sync", "lan.capability.analysis_asset_sync", "分析资产同步", "lan.capability.analysis_asset_sync_detail",
     "词典、实体、关系与依存规则资产"},
};

} // namespace lan_peers_page_parts
