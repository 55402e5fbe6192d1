#pragma once

#include "tessaramundelion/client/plugins/management/plugin_management.pb.h"

#include <QtCore/QString>

// The text of a plug-in notice, accepted only when the node agent's digest
// equals the one the listing promised and the bytes are strict UTF-8.
// Throws StateError otherwise.
QString readPluginNoticeText(const tessaramundelion::client::plugins::management::ReadInstalledPluginNoticeResponse &response,
    const QString &expectedSha256);
