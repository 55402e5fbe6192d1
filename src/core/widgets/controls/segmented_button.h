#pragma once

#include <QtWidgets/QWidget>

class QButtonGroup;
class QIcon;
class QHBoxLayout;
class QToolButton;

// A row of joined segments of which exactly one is selected (no check mark).
// Segments are known by a value of the caller's; choosing another segment
// emits selectionChanged, setting the selection from code does not.
class SegmentedButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentedButton)

public:
    explicit SegmentedButton(QWidget *parent = nullptr);
    ~SegmentedButton() override;

    // key becomes the segment's objectName (its automation key) when given.
    void addSegment(const QString &value, const QString &label, const QString &key = {});
    void setSegmentLabel(const QString &value, const QString &label);
    // The icon stands before the label; a null icon shows the label alone.
    void setSegmentIcon(const QString &value, const QIcon &icon);
    void setSelected(const QString &value);
    // No segment chosen until the user picks one (or setSelected).
    void clearSelection();
    QString selected() const { return m_selected; }
    QToolButton *segment(const QString &value) const;
    int count() const;

Q_SIGNALS:
    void selectionChanged(const QString &value);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relayout();
    void applyTheme();
    void syncChecks();

    QHBoxLayout *m_row = nullptr;
    QButtonGroup *m_group = nullptr;
    QList<QPair<QString, QToolButton *>> m_segments;
    QString m_selected;
};
