#pragma once

#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

class ProgressRing;
class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

// The page of "/auth/required": says that a feature needs a login, opens the
// login dialog and, once somebody is logged in, returns to where it came from.
class AuthRequiredPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthRequiredPage)

public:
    AuthRequiredPage(ProviderContainer &container, QString returnTo, QString featureName, QWidget *parent = nullptr);
    ~AuthRequiredPage() override;

    QString normalizedReturnTo() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void openLoginDialog();
    void scheduleReturn();
    void retranslate();
    void applyTheme();

    ProviderContainer &m_container;
    QString m_returnTo;
    QString m_featureName;
    bool m_returnScheduled = false;
    QWidget *m_content = nullptr;
    QStackedWidget *m_views = nullptr;
    QLabel *m_loadingText = nullptr;
    ProgressRing *m_loadingRing = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_home = nullptr;
    QBoxLayout *m_buttons = nullptr;
    ProviderWatcher m_watcher;
};
