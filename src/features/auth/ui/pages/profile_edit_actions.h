#pragma once

#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

#include <functional>

class AuthTextField;
class ProgressRing;
class QPushButton;
class QVBoxLayout;
class ResponsiveDialog;

// The three dialogs of the profile page. Each checks its input first (a
// failure is an error notice and keeps the dialog and its input), then calls
// the account notifier; passwords leave only as digests. A dialog closes
// itself after the call only when it is still open.
class ProfileEditActions final
{
public:
    ProfileEditActions() = delete;

    static ResponsiveDialog *openRealNameDialog(ProviderContainer &container, QWidget *parent);
    static ResponsiveDialog *openPasswordDialog(ProviderContainer &container, QWidget *parent);
    // onDeleted runs after a successful deletion, once the dialog is closed.
    static ResponsiveDialog *openDeleteAccountDialog(ProviderContainer &container, QWidget *parent,
                                                     std::function<void()> onDeleted);
};

// The body and buttons of one of those dialogs: its fields, and a submit
// button that is disabled with a spinner while an account operation runs.
class ProfileActionForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileActionForm)

public:
    ProfileActionForm(ProviderContainer &container, const QString &key, QWidget *parent = nullptr);
    ~ProfileActionForm() override;

    QVBoxLayout *column() const { return m_column; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *submitButton() const { return m_submit; }
    bool isBusy() const { return m_busy; }
    void setLabels(const QString &cancel, const QString &submit);
    void setSubmitDanger(bool danger);

Q_SIGNALS:
    void submitted();

protected:
    void changeEvent(QEvent *event) override;

private:
    void setBusy(bool busy);
    void applyTheme();

    QVBoxLayout *m_column = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
    ProgressRing *m_ring = nullptr;
    QString m_submitText;
    bool m_busy = false;
    bool m_danger = false;
    ProviderWatcher m_watcher;
};
