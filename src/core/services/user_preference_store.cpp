/*
 * Passes reads and writes on to the settings service, and tells from the app flavour whether
 * anything keeps them.
 */
#include "core/services/user_preference_store.h"

#include "core/config/app_flavor.h"
#include "core/services/settings_grpc_service.h"

// Only a reference is held, so service must outlive the store.
GrpcUserPreferenceStore::GrpcUserPreferenceStore(SettingsGrpcService &service)
    : m_service(service)
{
}

QCoro::Task<std::optional<QString>> GrpcUserPreferenceStore::getSetting(QString key)
{
    // key is this coroutine's own copy, so the reference given to the service stays valid until
    // the await ends.
    QCoro::Task<std::optional<QString>> read = m_service.getSetting(key);
    const std::optional<QString> value = co_await read;
    co_return value;
}

QCoro::Task<bool> GrpcUserPreferenceStore::setSetting(QString key, QString value)
{
    QCoro::Task<bool> write = m_service.setSetting(key, value);
    const bool stored = co_await write;
    co_return stored;
}

bool GrpcUserPreferenceStore::available() const
{
    // The lite edition has no node agent to keep the settings.
    return kAppFlavor != AppFlavor::lite;
}
