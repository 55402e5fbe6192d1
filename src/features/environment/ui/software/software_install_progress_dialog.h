#pragma once

#include "core/async/stream.h"
#include "protocol/environment/install_plan.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class ProviderContainer;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class ResponsiveDialog;

// What one installation is started with: the confirmed plan.
struct SoftwareInstallRequest
{
    QStringList softwareNames;
    std::vector<environment_plan::Endpoint> endpoints;
    std::vector<environment_plan::Step> steps;
    std::function<void()> onRefresh;
};

// The content of the install progress dialog. It starts the installation
// when made and follows its events. It never hangs: a start that throws, a
// stream that fails, or one that ends before its last event finishes it as
// failed (logged, the reason in the log box) and enables the close button.
class SoftwareInstallProgressDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoftwareInstallProgressDialog)

public:
    SoftwareInstallProgressDialog(ProviderContainer &container, SoftwareInstallRequest request,
                                  QWidget *parent = nullptr);
    ~SoftwareInstallProgressDialog() override;

    // Opens the dialog above `context` (a press outside does not close it).
    // Closing it after the installation calls the request's onRefresh once.
    static ResponsiveDialog *open(QWidget *context, ProviderContainer &container, SoftwareInstallRequest request);

    const QStringList &logLines() const { return m_logLines; }
    int completedSteps() const { return m_completedSteps; }
    int totalSteps() const { return m_totalSteps; }
    bool finished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }
    const QString &statusMessage() const { return m_statusMessage; }
    QPushButton *closeButton() const { return m_close; }

protected:
    // Keeps the dialog open (Escape, the window's close) until the installation has ended.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startInstall();
    void apply(const tessaramundelion::facade::environment::SoftwareInstallEvent &event);
    void fail(const QString &reason, std::exception_ptr error = {});
    void render();

    ProviderContainer &m_container;
    SoftwareInstallRequest m_request;
    StreamSubscription m_events;
    QStringList m_logLines;
    int m_completedSteps = 0;
    int m_totalSteps = 0;
    bool m_finished = false;
    bool m_succeeded = false;
    QString m_statusMessage;

    QLabel *m_statusIcon = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QPushButton *m_close = nullptr;
};
