#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

class QLabel;
class QSlider;

// A slider from minimum to maximum in whole steps with the "n%" badge beside it.
class QualitySlider final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QualitySlider)

public:
    explicit QualitySlider(const ThemeData &theme, int minimum = 10, int maximum = 100, QWidget *parent = nullptr);
    ~QualitySlider() override;

    void setValue(int value);
    int value() const;
    QSlider *slider() const { return m_slider; }
    QString badgeText() const;

Q_SIGNALS:
    // A move by the user; setValue is not reported.
    void valueChanged(int value);

private:
    QSlider *m_slider = nullptr;
    QLabel *m_badge = nullptr;
    bool m_settingValue = false;
};
