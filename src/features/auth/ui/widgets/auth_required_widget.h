#pragma once

#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

class QStackedWidget;

// What a feature page shows in place of its content while nobody is logged
// in: a full-page prompt whose button opens the login dialog. It switches to
// the content as soon as isLoggedInProvider turns true.
class AuthRequiredWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthRequiredWidget)

public:
    AuthRequiredWidget(ProviderContainer &container, const QString &featureName, QWidget *content,
                       QWidget *parent = nullptr);
    ~AuthRequiredWidget() override;

private:
    QStackedWidget *m_views = nullptr;
    ProviderWatcher m_watcher;
};
