#pragma once

#include <QtWidgets/QLayout>

#include <vector>

// Lays its items out left to right and wraps them onto further rows.
class WrapLayout final : public QLayout
{
public:
    WrapLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing);
    ~WrapLayout() override;
    Q_DISABLE_COPY_MOVE(WrapLayout)

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // Where each run sits (left by default, or right) and whether smaller
    // items are centred across their run's height (top by default).
    void setRunAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

private:
    int arrange(const QRect &rect, bool apply) const;

    std::vector<QLayoutItem *> m_items;
    int m_horizontal;
    int m_vertical;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
};
