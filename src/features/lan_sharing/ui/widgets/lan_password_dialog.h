#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class AuthTextField;
class ProviderContainer;
class QAction;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ResponsiveDialog;

// Asks for the one global LAN channel password, twice, and hands it back
// trimmed. It stores nothing; the caller passes the password on.
class LanPasswordDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPasswordDialog)

public:
    using Done = std::function<void(std::optional<QString>)>;

    // Modal over parent; a press outside, Escape and cancel give nothing.
    static ResponsiveDialog *show(ProviderContainer *container, QWidget *parent, Done done);

    explicit LanPasswordDialog(ProviderContainer *container, QWidget *parent = nullptr);
    ~LanPasswordDialog() override;

    QString errorText() const { return m_errorText; }
    const std::optional<QString> &result() const { return m_result; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *submitButton() const { return m_submit; }

    void toggleVisibility();
    void submit();

Q_SIGNALS:
    void submitted();

protected:
    void changeEvent(QEvent *event) override;

private:
    QString text(const QString &key, const QString &fallback) const;
    void setError(const QString &text);
    void applyTheme();
    void buildIntro(QVBoxLayout *column);

    ProviderContainer *m_container = nullptr;
    QLabel *m_titleIcon = nullptr;
    QLabel *m_infoIcon = nullptr;
    QWidget *m_infoBox = nullptr;
    QLabel *m_infoText = nullptr;
    AuthTextField *m_password = nullptr;
    AuthTextField *m_confirm = nullptr;
    QAction *m_visibility = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
    bool m_obscure = true;
    QString m_errorText;
    std::optional<QString> m_result;
};
