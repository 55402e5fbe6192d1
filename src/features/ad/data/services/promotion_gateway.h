#pragma once

#include "core/async/clock.h"
#include "features/ad/domain/models/promotion_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QSslConfiguration>

#include <functional>
#include <memory>

// One ad request: its result (a promotion or none, never an error) and a
// cancel that may be called any number of times.
class PromotionCall final
{
public:
    PromotionCall(QCoro::Task<PromotionResult> result, std::function<void()> cancel);
    PromotionCall(PromotionCall &&) noexcept = default;
    PromotionCall &operator=(PromotionCall &&) noexcept = default;
    ~PromotionCall();

    // The result; taken once.
    QCoro::Task<PromotionResult> takeResult();
    QCoro::Task<> cancel();

private:
    QCoro::Task<PromotionResult> m_result;
    std::function<void()> m_cancel;
};

class PromotionGateway
{
public:
    virtual ~PromotionGateway();
    virtual PromotionCall select(QString locale, PromotionPage page) = 0;
};

// JSON over HTTPS to the ad service. Keeps nothing between calls: each call
// has its own network client, closed however the call ends.
class JsonPromotionGateway final : public PromotionGateway
{
public:
    struct Options
    {
        // "https://<build host>/v1/ads/select"; anything else is never contacted.
        QUrl endpoint = productionEndpoint();
        TimerFactory *timers = &systemTimers();
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
        // Trust for the TLS peer; the system's by default.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    };

    static constexpr std::chrono::milliseconds kConnectLimit{2000};
    static constexpr std::chrono::milliseconds kCallLimit{3000};

    // From the build setting ORVANE_AD_HOST; empty in this edition.
    static QUrl productionEndpoint();
    static bool isAcceptedEndpoint(const QUrl &endpoint);

    JsonPromotionGateway();
    explicit JsonPromotionGateway(Options options);
    ~JsonPromotionGateway() override;

    PromotionCall select(QString locale, PromotionPage page) override;

private:
    Options m_options;
};
