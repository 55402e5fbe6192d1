#pragma once

#include <QtWidgets/QLabel>

// A line (or up to maximumLines wrapped lines) that cuts its text with an
// ellipsis to whatever width it gets, so no line is ever cut through.
class ElidingLabel final : public QLabel
{
public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    QString fullText() const { return m_full; }
    void setFullText(const QString &text);
    // 1 by default; more lines wrap where the text allows and only the last is cut.
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maxLines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_full;
    int m_maxLines = 1;
};
