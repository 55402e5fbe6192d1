#pragma once

#include <QtWidgets/QScrollArea>

// How wide the column of a CentredPageScroll may be, and where it stands.
struct CentredPageColumn
{
    int compactMaxWidth = 560;
    int maxWidth = 760;
    // At the top of the page instead of its middle.
    bool top = false;
};

// A frameless scroll area whose page centres one column: a full-page prompt
// (sign-in required, access blocked) by default, or a form page whose column
// starts at the top. The column is at most 560 (compact) or 760 wide, or the
// widths given, inside the page padding, which also surrounds it; it always
// gets that whole width.
class CentredPageScroll final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CentredPageScroll)

public:
    using Column = CentredPageColumn;

    explicit CentredPageScroll(QWidget *parent = nullptr, Column column = {});
    ~CentredPageScroll() override;

    // The centred column; the caller gives it its layout.
    QWidget *content() const { return m_content; }
    // The column's width in a scroll area of this width.
    static int contentWidthFor(int width, Column column = {});

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeColumn();

    Column m_column;
    QWidget *m_content = nullptr;
};
