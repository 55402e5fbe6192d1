#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QSlider;

// A slider from minimum to maximum in whole steps with the "n%" badge beside it.
class QualitySlider final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QualitySlider)

public:
    QualitySlider(const ThemeData &theme, std::function<void(int)> onChanged, int minimum = 10, int maximum = 100,
                  QWidget *parent = nullptr);
    ~QualitySlider() override;

    void setValue(int value);
    int value() const;
    QSlider *slider() const { return m_slider; }
    QString badgeText() const;

private:
    std::function<void(int)> m_onChanged;
    QSlider *m_slider = nullptr;
    QLabel *m_badge = nullptr;
    bool m_settingValue = false;
};
