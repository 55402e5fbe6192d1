#pragma once

#include "tessaramundelion/facade/knowledge/knowledge.pb.h"

#include <vector>

// The LAN search targets of a catalogue answer. Throws StateError when the
// catalogue is unavailable, a target is malformed (ids empty, identity digest
// not 32 bytes or all zero) or two targets share peer and knowledge base.
std::vector<tessaramundelion::facade::knowledge::LANSearchTargetInfo> readLanSearchCatalogue(
    const tessaramundelion::facade::knowledge::ListLANSearchTargetsResponse &response);

// The directory watches of a knowledge base, 100 per page.
tessaramundelion::facade::knowledge::ListDirectoryWatchesRequest directoryWatchesRequest(
    const std::string &knowledgeBaseId);
