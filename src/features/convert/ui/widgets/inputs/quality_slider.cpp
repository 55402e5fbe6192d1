/*
 * Pairs a horizontal slider with a percentage badge that follows it. Each change of the slider
 * refreshes the badge, and it goes out as valueChanged unless setValue caused it, which a flag
 * held during that call tells apart.
 */
#include "features/convert/ui/widgets/inputs/quality_slider.h"

#include "core/debug/keys/convert.h"
#include "core/widgets/tools/tool_style.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>

QualitySlider::QualitySlider(const ThemeData &theme, int minimum, int maximum, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::convertQualitySlider());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // QSlider positions are integers: one step per unit.
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(MCPDebugKeys::convertQualitySliderInput());
    // Set before the connection below: with a minimum of 10 the slider's initial 0 moves to 10
    // here, and nothing is reported.
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    row->addWidget(m_slider, 1);
    m_badge = new QLabel(this);
    m_badge->setObjectName(MCPDebugKeys::convertQualityBadge());
    // A fixed width keeps the slider from changing length as the text goes from "10%" to "100%".
    m_badge->setFixedWidth(56);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 4px 0; "
                       "font-weight: bold; }")
            .arg(cssColor(theme.colorScheme.primaryContainer), cssColor(theme.colorScheme.onPrimaryContainer)));
    row->addWidget(m_badge);
    m_badge->setText(badgeText());
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_badge->setText(badgeText());
        if (!m_settingValue)
            Q_EMIT valueChanged(value);
    });
}

QualitySlider::~QualitySlider() = default;

void QualitySlider::setValue(int value)
{
    // The flag silences only this widget's signal; the slider's own still fires and updates the
    // badge. Out-of-range values are clamped by the slider, so 150 with a maximum of 100 shows
    // "100%".
    m_settingValue = true;
    m_slider->setValue(value);
    m_settingValue = false;
    m_badge->setText(badgeText());
}

int QualitySlider::value() const
{
    return m_slider->value();
}

QString QualitySlider::badgeText() const
{
    return QStringLiteral("%1%").arg(m_slider->value());
}
