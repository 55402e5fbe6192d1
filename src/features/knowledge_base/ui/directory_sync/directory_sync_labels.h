#pragma once

#include "tessaramundelion/facade/knowledge/knowledge.pb.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class ProviderContainer;

// The pure parts of the directory sync dialog. Texts come from the
// container's translations (the fallbacks without one).
namespace directory_sync {

using Detection = tessaramundelion::facade::knowledge::DirectoryStorageDetection;
using Watch = tessaramundelion::facade::knowledge::KnowledgeDirectoryWatch;
using Mode = tessaramundelion::facade::knowledge::DirectorySyncMode;

// Native, provider, local only, hybrid (both), manual; never automatic.
QList<Mode> selectableModes(const Detection &detection);
// The recommendation when offered, else the first offered mode.
Mode initialMode(const Detection &detection);
// Network mounts and cloud sync folders.
bool showsNetworkHelp(const std::optional<Detection> &detection);

QString modeLabel(ProviderContainer *container, Mode mode);
QString confidenceLabel(ProviderContainer *container, tessaramundelion::facade::knowledge::DetectionConfidence value);
QString storageLabel(ProviderContainer *container, tessaramundelion::facade::knowledge::StorageLocationKind value);
QString healthLabel(ProviderContainer *container, tessaramundelion::facade::knowledge::DirectorySyncHealth value);
// No text for an unspecified reason.
std::optional<QString> failureLabel(ProviderContainer *container,
                                    tessaramundelion::facade::knowledge::DirectorySyncFailureReason value);
// Local time to the microsecond: "2024-01-02 03:04:05.678", plus three
// digits when the microseconds are not zero (seconds and nanos are read
// directly; a QDateTime alone stops at milliseconds).
QString watchTime(const google::protobuf::Timestamp &timestamp);
// Mode · health · pending · last event · last sync · failure.
QString watchStatus(ProviderContainer *container, const Watch &watch);

} // namespace directory_sync
