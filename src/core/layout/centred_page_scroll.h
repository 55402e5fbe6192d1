#pragma once

#include <QtWidgets/QScrollArea>

// A frameless scroll area whose page centres one column: a full-page prompt
// (sign-in required, access blocked). The column is at most 560 (compact)
// or 760 wide inside the page padding, which also surrounds it.
class CentredPageScroll final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CentredPageScroll)

public:
    explicit CentredPageScroll(QWidget *parent = nullptr);
    ~CentredPageScroll() override;

    // The centred column; the caller gives it its layout.
    QWidget *content() const { return m_content; }
    // The column's width in a scroll area of this width.
    static int contentWidthFor(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content = nullptr;
};
