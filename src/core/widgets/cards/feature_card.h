#pragma once

#include "core/widgets/cards/tappable_card.h"

#include <functional>

class QLabel;

// The large feature tile of the home page.
class FeatureCard final : public TappableCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeatureCard)

public:
    // tapKey names the tap area for automation.
    FeatureCard(const QString &icon, const QString &title, const QString &description, const QColor &accent,
                std::function<void()> onTap, const QString &tapKey, QWidget *parent = nullptr);
    ~FeatureCard() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QString m_iconName;
    QColor m_accent;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
};
