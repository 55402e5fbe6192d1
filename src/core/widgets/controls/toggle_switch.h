#pragma once

#include <QtWidgets/QAbstractButton>

// A small on/off switch in the theme's colours: a checkable button, so
// toggled, the accessible state and keyboard use come from Qt.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleSwitch)

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    ~ToggleSwitch() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
