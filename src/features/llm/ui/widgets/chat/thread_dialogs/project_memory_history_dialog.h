#pragma once

#include "core/state/providers.h"
#include "features/llm/data/services/llm_grpc_service.h"

#include <QCoro/QCoroTask>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

class QWidget;

// Where a memory import sends the bundle: a plan first, then the import.
class ProjectMemoryImportGateway
{
public:
    virtual ~ProjectMemoryImportGateway();
    virtual QCoro::Task<ProjectMemoryImportPreview> preview(QByteArray bytes, QString projectId) = 0;
    virtual QCoro::Task<> import(ProjectMemoryImportPreview preview, QString projectId) = 0;
};

// Where the bundle's bytes come from; none when the user picks nothing.
class ProjectMemoryImportFileSource
{
public:
    virtual ~ProjectMemoryImportFileSource();
    virtual QCoro::Task<std::optional<QByteArray>> pickBundleBytes() = 0;
};

// The file picker for one ".qxmemory" or ".pb" file. The size is checked
// before the content is read: 0 bytes or more than 524,288 are refused with
// the same error as a bad bundle, without reading.
class FilePickerProjectMemoryImportSource final : public ProjectMemoryImportFileSource
{
public:
    QCoro::Task<std::optional<QByteArray>> pickBundleBytes() override;
};

// The project's memories, active and revoked, expired ones included; forget
// one, import a bundle after seeing its plan, rebuild the index.
class ProjectMemoryHistoryDialog final
{
public:
    ProjectMemoryHistoryDialog() = delete;

    // Shows the dialog with the service and the file picker; ends when it closes.
    static QCoro::Task<> show(QWidget *context, ProviderContainer &container, QString projectId);
    static QCoro::Task<> show(QWidget *context, ProviderContainer &container, QString projectId,
                              std::shared_ptr<ProjectMemoryImportGateway> importGateway,
                              std::shared_ptr<ProjectMemoryImportFileSource> fileSource);
};
