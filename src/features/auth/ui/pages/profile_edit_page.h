/*
 * Declares a page that is both a widget and a leave guard, so navigation can ask it about unsaved
 * edits. Its child widgets are created once during construction and kept as plain pointers owned
 * by the Qt parent tree. After that the watcher's callbacks and the two coroutines only update
 * them, with a few flags recording what has loaded, what is running and what has been laid out.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "core/navigation/leave_guard.h"
#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/auth/domain/models/auth_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

class AuthTextField;
class Clock;
class ProfileHeader;
class ProfileSection;
class ProfileActionTile;
class ProgressRing;
class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class RealNameStatusView;

// The signed-in user's account page: header, basic information and the
// security column (real-name status, password change, account deletion).
// Every change goes through the account notifier. Edited fields that were
// not saved are asked about before the page is left.
class ProfileEditPage final : public QWidget, public LeaveGuard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileEditPage)

public:
    explicit ProfileEditPage(ProviderContainer &container, QWidget *parent = nullptr);
    // The clock decides whether the nearest expiry is close.
    ProfileEditPage(ProviderContainer &container, const Clock &clock, QWidget *parent = nullptr);
    ~ProfileEditPage() override;

    // The values double as indexes into m_views, so a new view must be inserted at the same
    // position here and in the constructor.
    enum class View { loading, loadFailed, content };
    View view() const;
    // Stays false when the read fails or finds no profile, and never returns to false once set.
    bool profileLoaded() const { return m_profileLoaded; }
    // Side by side from 900 pixels of content width, else stacked.
    bool sectionsSideBySide() const;
    ProfileHeader *header() const { return m_header; }

    // Does nothing while the notifier is busy; otherwise starts the save without waiting for its
    // result.
    void saveProfile();
    void openRealNameDialog();
    void openPasswordDialog();
    void openDeleteAccountDialog();

    // True once the user has edited either field since it was last filled or saved.
    bool hasUnsavedWork() const override;
    void confirmLeave(std::function<void()> proceed) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildAppBar(QVBoxLayout *outer);
    void buildLoadingView();
    void buildFailedView();
    void buildContent();
    void buildBasicSection();
    void buildSecurityColumn();
    QString text(const QString &key, const QString &fallback) const;
    QCoro::Task<> loadProfile();
    QCoro::Task<> runSave(QString displayName, QString email);
    void onStatus(const AsyncValue<AuthStatus> &status);
    void placeSections();
    void retranslate();
    void applyTheme();

    ProviderContainer &m_container;
    // Passed on to the header, and held by reference like the container.
    const Clock &m_clock;
    ProviderWatcher m_watcher;
    bool m_profileLoaded = false;
    // Mirrors the auth notifier's loading flag, so other work of that notifier blocks saving too.
    bool m_busy = false;
    // False until the first resize of the content column has been handled.
    bool m_sectionsPlaced = false;

    QLabel *m_title = nullptr;
    ProgressRing *m_titleRing = nullptr;
    QStackedWidget *m_views = nullptr;
    ProgressRing *m_loadingRing = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorTitle = nullptr;
    QLabel *m_errorMessage = nullptr;
    QWidget *m_contentColumn = nullptr;
    ProfileHeader *m_header = nullptr;
    QBoxLayout *m_sections = nullptr;
    ProfileSection *m_basic = nullptr;
    AuthTextField *m_displayName = nullptr;
    AuthTextField *m_email = nullptr;
    QLabel *m_displayNameLabel = nullptr;
    QLabel *m_emailLabel = nullptr;
    QPushButton *m_save = nullptr;
    ProfileSection *m_realName = nullptr;
    ProfileSection *m_security = nullptr;
    ProfileActionTile *m_passwordTile = nullptr;
    ProfileSection *m_danger = nullptr;
    ProfileActionTile *m_deleteTile = nullptr;
};
