#pragma once

#include <QtWidgets/QFrame>

#include <functional>

// A card that reacts as a whole to a click or to Enter/Space while focused.
class TappableCard : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TappableCard)

public:
    explicit TappableCard(std::function<void()> onTap, QWidget *parent = nullptr);
    ~TappableCard() override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
};
