#pragma once

#include <QtCore/QEvent>
#include <QtGui/QTextLayout>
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

namespace eliding_label_detail {

// The text wrapped to width in at most maxLines lines; the last one ends in
// an ellipsis when text was left over.
inline QString wrapAndElide(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size() && lines.size() < maxLines; ++p) {
        const QString &paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == maxLines - 1) {
                // The last line shown takes the rest of the text, cut to fit.
                QString rest = paragraph.mid(line.textStart());
                for (int q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs.at(q);
                lines << metrics.elidedText(rest, Qt::ElideRight, width);
                break;
            }
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty() && lines.size() < maxLines)
            lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace eliding_label_detail

inline ElidingLabel::ElidingLabel(QWidget *parent)
    : QLabel(parent)
{
    // It may shrink below its text: the text is cut to fit instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

inline void ElidingLabel::setFullText(const QString &text)
{
    m_full = text;
    elide();
}

inline void ElidingLabel::setMaximumLines(int lines)
{
    m_maxLines = qMax(1, lines);
    elide();
    updateGeometry();
}

inline QSize ElidingLabel::sizeHint() const
{
    // As wide as the whole text on one line, so a layout can give it room.
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(m_full.section(QLatin1Char('\n'), 0, 0)) + margins.left()
                      + margins.right() + 2 * qMax(0, indent()) + 1;
    return QSize(qMax(width, 1), QLabel::sizeHint().height());
}

inline QSize ElidingLabel::minimumSizeHint() const
{
    // Any width (the text is cut), the height of the lines shown.
    return QSize(0, QLabel::minimumSizeHint().height());
}

inline void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

inline void ElidingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A style sheet can change the font, and with it every cut.
    if (event->type() == QEvent::FontChange) {
        elide();
        updateGeometry();
    }
}

inline void ElidingLabel::elide()
{
    const int width = qMax(1, contentsRect().width());
    const QString shown = m_maxLines == 1 ? fontMetrics().elidedText(m_full, Qt::ElideRight, width)
                                          : eliding_label_detail::wrapAndElide(m_full, font(), width, m_maxLines);
    if (shown == text())
        return;
    const bool linesChanged = text().count(QLatin1Char('\n')) != shown.count(QLatin1Char('\n'));
    setText(shown);
    if (linesChanged)
        updateGeometry();
}
