#pragma once

#include <QtWidgets/QLabel>

// One line that cuts its text with an ellipsis to whatever width it gets.
class ElidingLabel final : public QLabel
{
public:
    explicit ElidingLabel(QWidget *parent = nullptr)
        : QLabel(parent)
    {
        // It may shrink below its text: the text is cut to fit instead.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    QString fullText() const { return m_full; }
    void setFullText(const QString &text)
    {
        m_full = text;
        elide();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(1, width()))); }

    QString m_full;
};
