#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QPaintEvent;
class QPushButton;
class QShowEvent;

// The gradient panel with the brand mark, filling the splash page.
class StartupBrandPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupBrandPanel)

public:
    explicit StartupBrandPanel(QWidget *parent = nullptr);
    ~StartupBrandPanel() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Shown while the start-up sequence runs; themed on its own, independent of
// the application's theme choice.
class StartupSplashPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupSplashPage)

public:
    explicit StartupSplashPage(QWidget *parent = nullptr);
    ~StartupSplashPage() override;
};

class StartupFailurePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupFailurePage)

public:
    explicit StartupFailurePage(std::function<void()> onRetry, QWidget *parent = nullptr);
    ~StartupFailurePage() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_retry = nullptr;
};

// The seed-based themes of the start-up pages, following the system's brightness.
void applyStartupTheme(QWidget *page);
