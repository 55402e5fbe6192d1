#pragma once

#include "features/ad/domain/models/promotion_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class ProviderContainer;
class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class Timer;

// The card of one promotion with its open and close actions. It disappears
// for good at the promotion's display expiry.
class PromotionTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PromotionTile)

public:
    enum class Opening { idle, pending, failed, expired };

    // Actions stand beside the price from this width of the action area.
    static constexpr int kSideBySideWidth = 600;

    PromotionTile(ProviderContainer &container, PromotionResult promotion, QWidget *focusNode,
                  QWidget *parent = nullptr);
    ~PromotionTile() override;

    // A different promotion object starts over; the same one changes nothing.
    void setPromotion(PromotionResult promotion);
    const PromotionResult &promotion() const { return m_promotion; }

    Opening opening() const { return m_opening; }
    int openSequence() const { return m_sequence; }
    // Whether the keyboard focus is on a control of this tile.

    QCoro::Task<> open();
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void armExpiry();
    void expire();
    void render();
    void applyTheme();
    QDateTime now() const;

    ProviderContainer &m_container;
    PromotionResult m_promotion;
    QPointer<QWidget> m_focusNode;
    Opening m_opening = Opening::idle;
    int m_sequence = 0;
    std::unique_ptr<Timer> m_expiry;

    QFrame *m_card = nullptr;
    QLabel *m_disclosure = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_price = nullptr;
    QPushButton *m_open = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_failure = nullptr;
};
