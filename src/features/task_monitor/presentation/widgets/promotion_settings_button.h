#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>

class ProviderContainer;

// Opens the promotion settings page on the navigator showing the button and,
// when that page closes while the button still stands, gives the focus back.
class PromotionSettingsButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PromotionSettingsButton)

public:
    PromotionSettingsButton(ProviderContainer &container, QWidget *focusTarget, QWidget *parent = nullptr);
    ~PromotionSettingsButton() override;

    void openSettings();

private:
    ProviderContainer &m_container;
    QPointer<QWidget> m_focusTarget;
};

// Stands in for the promotion settings until promotions are built.
class PromotionSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PromotionSettingsPage)

public:
    explicit PromotionSettingsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~PromotionSettingsPage() override;
};
