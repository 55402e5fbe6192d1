#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class ProviderContainer;
class QLabel;
class QPushButton;

// The next missing step before a LAN capability can be used.
enum class LanSetupPromptAction { setPassword, enableLan, enableCapability };

// "set_password", "enable_lan", "enable_asset_sync": the tail of the button's
// automation key.
QString lanSetupPromptActionId(LanSetupPromptAction action);

struct LanSetupPromptState
{
    QString title;
    QString description;
    QString icon;
    LanSetupPromptAction action = LanSetupPromptAction::setPassword;

    // A missing password comes first, then the closed channel, then the
    // closed capability; nothing when all three are in place.
    static std::optional<LanSetupPromptState> from(bool capabilityEnabled, const QString &capabilityName,
                                                   const QString &scopeLabel, bool lanEnabled, bool hasPassword,
                                                   ProviderContainer *container = nullptr);

    bool operator==(const LanSetupPromptState &) const = default;
};

// An inline card naming what is still missing, with one button for the next
// step. It only reports the step; its host performs it. Without a step it
// takes no space.
class LanSetupPrompt final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanSetupPrompt)

public:
    using OnAction = std::function<QCoro::Task<>(LanSetupPromptAction)>;

    LanSetupPrompt(ProviderContainer *container, OnAction onAction, QWidget *parent = nullptr);
    ~LanSetupPrompt() override;

    void setSituation(bool hasPassword, bool lanEnabled, bool capabilityEnabled, const QString &capabilityName,
                      const QString &scopeLabel);
    const std::optional<LanSetupPromptState> &promptState() const { return m_state; }
    QPushButton *actionButton() const { return m_button; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void press();
    void applyTheme();

    ProviderContainer *m_container = nullptr;
    OnAction m_onAction;
    std::optional<LanSetupPromptState> m_state;
    bool m_applying = false;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QPushButton *m_button = nullptr;
};
