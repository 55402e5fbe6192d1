#pragma once

#include "core/debug/keys/auth.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"

#include "features/auth/account_test_doubles.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

// A small real PNG, one colour per serial, as a captcha picture.
inline QByteArray captchaPng(int serial)
{
    QImage image(150, 56, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((serial * 47) % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The account screens over the fake client: a root container whose service
// answers from it, the start-up scope the notifier lives in, and every
// feedback event published meanwhile.
struct AuthScreenHarness
{
    explicit AuthScreenHarness(std::vector<Override> rootOverrides = {}, std::vector<Override> scopeOverrides = {})
        : root(withService(std::move(rootOverrides), &service))
        , scope(withLanguage(std::move(scopeOverrides)), &root)
    {
        client->nextCaptcha = [this] {
            ++captchasIssued;
            return AuthCaptcha{QStringLiteral("cap-%1").arg(captchasIssued), captchaPng(captchasIssued)};
        };
        feedbackWatch = scope.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                 const std::optional<AppFeedbackEvent> &event) {
            if (event)
                feedback.push_back(*event);
        });
    }

    AuthNotifier &notifier() { return scope.notifier(authNotifierProvider); }

    std::shared_ptr<FakeAuthClient> client = std::make_shared<FakeAuthClient>();
    AuthGrpcService service{factoryOf(client)};
    int captchasIssued = 0;
    ProviderContainer root;
    ProviderContainer scope;
    std::vector<AppFeedbackEvent> feedback;
    Subscription feedbackWatch;

private:
    static std::vector<Override> withService(std::vector<Override> overrides, AuthGrpcService *service)
    {
        overrides.push_back(authGrpcServiceProvider.overrideWithValue(service));
        return overrides;
    }
    static std::vector<Override> withLanguage(std::vector<Override> overrides)
    {
        if (overrides.empty())
            overrides.push_back(bootstrapLanguageProvider.overrideWithValue(Language::LANGUAGE_ZH_CN));
        return overrides;
    }
};

template <typename T = QWidget>
T *child(const QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// The auth-required page shows its login prompt rather than its loading view.
inline bool showsLoginPrompt(const QWidget *page)
{
    return child(page, MCPDebugKeys::authRequiredPrompt())->isVisibleTo(page);
}
