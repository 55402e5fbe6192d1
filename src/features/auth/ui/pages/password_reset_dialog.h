#pragma once

#include "features/auth/domain/models/auth_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class AuthTextField;
class ProgressRing;
class ProviderContainer;
class QLabel;
class QPushButton;
class ResponsiveDialog;

// The two steps of a forgotten password: request a code for the address,
// then send the code with the new password's digest. It keeps its own busy
// flag and message; the shared account state is never touched.
class PasswordResetDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordResetDialog)

public:
    using Done = std::function<void(std::optional<CompletedPasswordReset>)>;

    // The dialog frame around it, modal over parent, closed only by its own
    // buttons; done gets the completed reset, or nothing after a cancel.
    static ResponsiveDialog *open(ProviderContainer &container, QWidget *parent, const QString &initialEmail,
                                  Done done);

    PasswordResetDialog(ProviderContainer &container, const QString &initialEmail, QWidget *parent = nullptr);
    ~PasswordResetDialog() override;

    bool codeSent() const { return m_codeSent; }
    bool isBusy() const { return m_busy; }
    QString message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *primaryButton() const { return m_primary; }
    const std::optional<CompletedPasswordReset> &result() const { return m_result; }

Q_SIGNALS:
    void completed();

protected:
    void changeEvent(QEvent *event) override;
    // Keeps Escape from closing the frame while a request runs.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString text(const QString &key, const QString &fallback) const;
    void pressPrimary();
    QCoro::Task<> requestCode();
    QCoro::Task<> complete();
    void setMessage(const QString &message, bool error);
    void onEdited();
    void refresh();
    void applyTheme();

    ProviderContainer &m_container;
    AuthTextField *m_email = nullptr;
    AuthTextField *m_code = nullptr;
    AuthTextField *m_password = nullptr;
    AuthTextField *m_confirmation = nullptr;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_primary = nullptr;
    ProgressRing *m_ring = nullptr;
    bool m_codeSent = false;
    bool m_busy = false;
    QString m_message;
    bool m_messageIsError = false;
    std::optional<CompletedPasswordReset> m_result;
};
