#pragma once

#include <QtWidgets/QAbstractButton>

// A selectable chip of a filter row: an optional icon, the label and, when
// the count is above 0, a small count badge. Pressing it emits clicked; the
// owner decides the selection (setChecked), so a chip never unselects itself.
class FilterChip final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterChip)

public:
    explicit FilterChip(QWidget *parent = nullptr);
    ~FilterChip() override;

    // An AppIcons ligature name; empty for none.
    void setIconName(const QString &name);
    void setCount(int count);
    int count() const { return m_count; }
    bool showsBadge() const { return m_count > 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void nextCheckState() override {}

private:
    QFont badgeFont() const;
    int badgeWidth() const;

    QString m_iconName;
    int m_count = 0;
};
