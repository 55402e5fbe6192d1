#pragma once

#include <functional>

class QWidget;

struct AuthLoginDialogOptions
{
    bool announceSuccess = true;
    std::function<void()> onSuccess;
};

// Opens the login page in a modal dialog above the window, at most one at a
// time. This edition has no login service: the page explains that.
void showAuthLoginDialog(QWidget *context, AuthLoginDialogOptions options = {});
// The open login dialog, or null.
QWidget *openAuthLoginDialog();
