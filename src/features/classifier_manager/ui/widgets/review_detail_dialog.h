#pragma once

#include "features/classifier_manager/domain/models/classifier_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ProviderContainer;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ResponsiveDialog;

// One shared category with its details and the reject and approve votes;
// after a successful vote it shows the outcome and a close button.
class ReviewDetailDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewDetailDialog)

public:
    // Opens the dialog above parent; it deletes itself when closed, after
    // calling closed (if given).
    static ReviewDetailDialog *open(QWidget *parent, ProviderContainer &container, const ReviewItem &item,
                                    std::function<void()> closed = {});
    ~ReviewDetailDialog() override;

    ResponsiveDialog *frame() const { return m_frame; }
    // The choice once a vote succeeded: true approved, false rejected.
    std::optional<bool> result() const { return m_result; }
    QCoro::Task<> vote(bool approve);

private:
    ReviewDetailDialog(ProviderContainer &container, ReviewItem item, ResponsiveDialog *frame);

    QString text(const QString &key, const QString &fallback) const;
    void addRow(QWidget *body, const QString &caption, QWidget *value);
    void buildHeader(QVBoxLayout *outer);
    void buildFacts(QWidget *body);
    void buildSampleTexts(QWidget *body, QVBoxLayout *column);
    void buildActions(ResponsiveDialog *frame);
    void updateActions();

    ProviderContainer &m_container;
    ReviewItem m_item;
    ResponsiveDialog *m_frame = nullptr;
    bool m_closed = false;
    bool m_voting = false;
    std::optional<bool> m_result;
    QPushButton *m_reject = nullptr;
    QPushButton *m_approve = nullptr;
    QLabel *m_resultLabel = nullptr;
    QPushButton *m_close = nullptr;
};
