#pragma once

#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStylePainter>

// A menu button that cuts its current text with an ellipsis to the width it
// gets, instead of clipping it.
class ElidingComboBox final : public QComboBox
{
public:
    explicit ElidingComboBox(QWidget *parent = nullptr)
        : QComboBox(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(1, field.width()));
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};
