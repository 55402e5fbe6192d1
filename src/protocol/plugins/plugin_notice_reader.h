#pragma once

#include "tessaramundelion/client/plugins/management/plugin_management.pb.h"

#include <QtCore/QString>

// The text of a plug-in notice, accepted only when the node agent's digest
// equals the one the listing promised (exactly), the bytes themselves hash
// to that digest (hex, any letter case) and they are strict UTF-8.
// Throws FormatError otherwise. Hashes the bytes: call it off the UI thread.
QString readPluginNoticeText(
    const tessaramundelion::client::plugins::management::ReadInstalledPluginNoticeResponse &response,
    const QString &expectedSha256);
