#pragma once

#include "core/state/providers.h"
#include "features/lan_sharing/data/services/lan_global_config_grpc_service.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

// The service the channel record is written through; tests override it.
extern const Provider<LanGlobalConfigGrpcService *> lanGlobalConfigGrpcServiceProvider;

using LanShareConfigLoader = std::function<QCoro::Task<LanGlobalConfig>()>;
// The one way the record is loaded.
extern const Provider<LanShareConfigLoader> lanShareConfigLoaderProvider;

// Counts scope changes; every advance reloads the record.
class LanShareScopeEpochNotifier final : public Notifier<int>
{
public:
    int build() override { return 0; }
    // The value before the increment.
    int advance();
};

extern const NotifierProvider<LanShareScopeEpochNotifier> lanShareScopeEpochProvider;

// Listens to the login state and the active space; changes within one turn
// of the event loop advance the epoch once.
extern const Provider<std::monostate> lanShareScopeSyncProvider;

// The LAN channel record of every LAN screen. It loads only while a user is
// logged in and the trimmed active space id is not empty, and never holds an
// error: failures give the default record. Switches change at once and
// spring back when the node agent refuses.
class LanShareNotifier final : public AsyncNotifier<LanGlobalConfig>
{
public:
    QCoro::Task<LanGlobalConfig> build() override;

    // A failure restores only this switch, on the record current by then.
    QCoro::Task<> toggle(QString key, bool value);
    // Never throw: the failure's public text, or nothing on success and when
    // the LAN is not usable.
    QCoro::Task<std::optional<QString>> setPassword(QString password);
    QCoro::Task<std::optional<QString>> enableWithPassword(QString password);
    QCoro::Task<> refresh();

private:
    bool isUsable();
    const LanGlobalConfig *loadedRecord() const;
    QCoro::Task<LanGlobalConfig> load();
    // Loads and shows the record, unless the scope changed meanwhile.
    QCoro::Task<> publishFresh(std::uint64_t scope);
    QCoro::Task<LanGlobalConfig> updateBoolConfig(LanConfigSwitch which, bool value);
    LanGlobalConfigGrpcService &service();
    // Puts the given switches back to their values in before, when a loaded
    // record of the same scope is shown.
    void restoreSwitches(std::uint64_t scope, const LanGlobalConfig &before,
                         std::initializer_list<LanConfigSwitch> switches, bool restorePassword);

    // Advances with every build, so an answer meant for another scope is dropped.
    std::uint64_t m_scope = 0;
};

extern const AsyncNotifierProvider<LanShareNotifier> lanShareConfigProvider;
