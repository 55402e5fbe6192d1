#pragma once

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <optional>

class SettingsGrpcService;

// The node agent's user settings as the screens see them.
class UserPreferenceStore
{
public:
    virtual ~UserPreferenceStore() = default;

    // The stored text, or none.
    virtual QCoro::Task<std::optional<QString>> getSetting(QString key) = 0;
    // True when the value was stored.
    virtual QCoro::Task<bool> setSetting(QString key, QString value) = 0;
    // False when this edition has no service that keeps the settings: a
    // write that stores nothing is then no news for the user.
    virtual bool available() const { return true; }
};

// Forwards both operations to the settings service and passes its results on unchanged.
class GrpcUserPreferenceStore final : public UserPreferenceStore
{
public:
    explicit GrpcUserPreferenceStore(SettingsGrpcService &service);

    QCoro::Task<std::optional<QString>> getSetting(QString key) override;
    QCoro::Task<bool> setSetting(QString key, QString value) override;
    bool available() const override;

private:
    SettingsGrpcService &m_service;
};
