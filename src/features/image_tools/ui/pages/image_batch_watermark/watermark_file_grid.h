#pragma once

#include <QtCore/QMap>
#include <QtWidgets/QScrollArea>

#include <functional>

// The batch's cards in a scrolling grid of square tiles at most maxTileWidth
// wide. Only the rows in view (and one either side) have cards: they are
// built as they scroll into view and dropped when they leave, so a long
// batch costs as much as one screen of cards.
class WatermarkFileGrid final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatermarkFileGrid)

public:
    WatermarkFileGrid(double maxTileWidth, int spacing, std::function<QWidget *(int)> buildCard,
                      QWidget *parent = nullptr);
    ~WatermarkFileGrid() override;

    // A new number of files: every card is built anew, or, when the files
    // were only appended, just the new ones that come into view.
    void setCount(int count, bool rebuild = true);
    int count() const { return m_count; }
    // Builds one card anew when it is built at all.
    void refreshCard(int index);
    void refreshAll();
    QWidget *card(int index) const { return m_cards.value(index); }
    int builtCount() const { return int(m_cards.size()); }
    int columns() const;
    // Scrolls so that the card's row is in view.
    void ensureCardVisible(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double tileSide() const;
    void arrange();
    void dropCard(int index);

    double m_maxTileWidth;
    int m_spacing;
    std::function<QWidget *(int)> m_buildCard;
    int m_count = 0;
    QWidget *m_content = nullptr;
    QMap<int, QWidget *> m_cards;
};
