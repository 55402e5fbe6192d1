#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class ProviderContainer;
class QWidget;

struct AuthLoginDialogOptions
{
    // Publish "登录成功" after a login.
    bool announceSuccess = true;
    std::function<void()> onSuccess;
};

// The one way the login page is shown: a modal dialog over the context's
// window, never two at a time. Completes when the dialog has closed, or at
// once when one is already open (that caller's onSuccess never runs).
QCoro::Task<> showAuthLoginDialog(ProviderContainer &container, QWidget *context, AuthLoginDialogOptions options = {});
bool isAuthLoginDialogOpen();
// The open login dialog, or null.
QWidget *openAuthLoginDialog();

// The notice of a login whose dialog did not announce it: "登录成功", or the
// certificate summary of the last login result, as a warning when some
// spaces' certificates were not refreshed.
void publishLoginSuccessFeedback(ProviderContainer &container);
