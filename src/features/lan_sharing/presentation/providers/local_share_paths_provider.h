#pragma once

#include "core/state/providers.h"
#include "features/lan_sharing/data/services/lan_share_path_grpc_service.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

// One share as the local shares page shows it.
struct SharedPathInfo
{
    QString id;
    QString name;
    QString path;
    bool isFile = false;
    QString suffix;

    bool operator==(const SharedPathInfo &) const = default;
};

// The one place to substitute the share service.
extern const Provider<LanSharePathService *> lanSharePathServiceProvider;

// This node's shares in the order of the service. Changes never throw: they
// answer nothing on success (after a fresh listing) or the public text of
// the failure, and a failed change leaves the list as it was.
class LocalSharePathsNotifier final : public AsyncNotifier<QList<SharedPathInfo>>
{
public:
    QCoro::Task<QList<SharedPathInfo>> build() override;
    // Loading, then the fresh listing or its failure.
    QCoro::Task<> refresh();
    QCoro::Task<std::optional<QString>> addPath(QString name, QString path, bool isFile, QString suffix = {});
    QCoro::Task<std::optional<QString>> removePath(QString id);

private:
    QCoro::Task<QList<SharedPathInfo>> load();
    // Runs one change, then publishes a fresh listing; the failure's public text otherwise.
    QCoro::Task<std::optional<QString>> change(std::function<QCoro::Task<>(LanSharePathService &)> operation);
};

extern const AsyncNotifierProvider<LocalSharePathsNotifier> localSharePathsProvider;
