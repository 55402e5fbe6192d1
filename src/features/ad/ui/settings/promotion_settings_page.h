#pragma once

#include "core/state/providers.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <memory>

class ProviderWatcher;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Timer;

// Where the user pauses promotions for 24 hours or resumes them. While shown
// it refreshes once a minute, so the minutes left stay current.
class PromotionSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PromotionSettingsPage)

public:
    explicit PromotionSettingsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~PromotionSettingsPage() override;

    // Pauses or resumes, then reports the outcome unless the page or the scope went meanwhile.
    QCoro::Task<> act(bool pause);
    // The minutes shown: whole minutes to the end of the pause, within 0 to 1,440.
    static int remainingMinutes(const QDateTime &now, const QDateTime &pausedUntil);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildBar(QVBoxLayout *column);
    void buildDisplaySection(QWidget *content, QVBoxLayout *list);
    void buildButtons(QWidget *content, QVBoxLayout *list);
    void buildPrivacySection(QWidget *content, QVBoxLayout *list);
    void render();
    void applyTheme();

    ProviderContainer &m_container;
    std::unique_ptr<ProviderWatcher> m_watcher;
    std::unique_ptr<Timer> m_minuteTimer;
    bool m_applyingTheme = false;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_until = nullptr;
    QLabel *m_remaining = nullptr;
    QLabel *m_migration = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_resume = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_privacyHeading = nullptr;
    QLabel *m_privacy = nullptr;
    QLabel *m_personalization = nullptr;
};

// The privacy icon beside a promotion band: opens the settings page and,
// when that page closes while the button still stands, gives the focus back.
class PromotionSettingsButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PromotionSettingsButton)

public:
    PromotionSettingsButton(ProviderContainer &container, QWidget *focusNode, QWidget *parent = nullptr);
    ~PromotionSettingsButton() override;

    void openSettings();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();
    void applyTexts();

    ProviderContainer &m_container;
    std::unique_ptr<ProviderWatcher> m_watcher;
    QPointer<QWidget> m_focusNode;
};
