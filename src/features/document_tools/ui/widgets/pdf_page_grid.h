#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QByteArray>
#include <QtCore/QCache>
#include <QtGui/QImage>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyledItemDelegate>

#include <optional>
#include <set>

class QTimer;

// The pages of one PDF as grid rows. Thumbnails stay PNG bytes; a tile's
// image is decoded only once it is painted, and only a bounded number of
// decoded tiles is kept, so a file of a thousand pages stays light. A paint
// decodes nothing: the tiles it asks for are decoded in steps on the event
// loop, each a few milliseconds long, so a screen of new thumbnails never
// holds the window for a frame.
class PdfPageGridModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfPageGridModel)

public:
    enum Role { PageNumberRole = Qt::UserRole + 1, SelectedRole, HasImageRole, LoadingRole };

    explicit PdfPageGridModel(QObject *parent = nullptr);
    ~PdfPageGridModel() override;

    void setPageCount(int count);
    int pageCount() const { return m_pageCount; }
    // Entry n - 1 is page n; none for a page without an image.
    void setThumbnails(QList<std::optional<QByteArray>> thumbnails);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // None (the start): every page is drawn as selected.
    void setSelectedPages(std::optional<std::set<int>> pages);
    bool isSelected(int page) const;

    // The decoded picture of a page (1-based), decoded now if need be; null
    // without one.
    QImage image(int page) const;
    // What a tile draws now: the decoded picture, or null while the page
    // waits for a decoding step (isWaiting) or has none.
    QImage shownImage(int page) const;
    bool isWaiting(int page) const;
    int decodedCount() const { return int(m_decoded.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    void loadingChanged();

private:
    void decodeStep();
    void forgetDecoded();

    int m_pageCount = 0;
    QList<std::optional<QByteArray>> m_thumbnails;
    bool m_loading = false;
    std::optional<std::set<int>> m_selected;
    mutable QCache<int, QImage> m_decoded;
    // Pages painted without their picture, the latest paint's last.
    mutable QList<int> m_waiting;
    // Thumbnails that do not decode: drawn as pages without one.
    mutable std::set<int> m_undecodable;
    QTimer *m_step = nullptr;
};

// Paints one tile: the thumbnail (cover), a spinner while loading or a
// document icon, the page number strip and the selection marks; the
// current tile of a focused grid has a ring.
class PdfPageTileDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfPageTileDelegate)

public:
    PdfPageTileDelegate(const ThemeData &theme, const QColor &accent, QObject *parent = nullptr);
    ~PdfPageTileDelegate() override;

    void setSpinnerAngle(int angle) { m_angle = angle; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ThemeData m_theme;
    QColor m_accent;
    QPixmap m_documentIcon;
    QPixmap m_checkIcon;
    int m_angle = 0;
};

// A grid of page tiles at most 120 px wide, 12 px apart, 3 : 4, with a 16 px
// margin; only tiles in view are painted. A click, or Space or Enter on the
// current tile, reports the page number.
class PdfPageGridView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfPageGridView)

public:
    PdfPageGridView(const ThemeData &theme, const QColor &accent, QWidget *parent = nullptr);
    ~PdfPageGridView() override;

    PdfPageGridModel *pageModel() const { return m_model; }
    QSize tileSize() const { return m_tile; }
    bool isSpinning() const;
    // The tile of a page (1-based) in viewport coordinates.
    QRect tileRect(int page) const;
    // Room for one whole row of tiles.
    QSize minimumSizeHint() const override;

    static constexpr int kMaxTileWidth = 120;
    static constexpr int kSpacing = 12;
    static constexpr int kMargin = 16;

Q_SIGNALS:
    void pageClicked(int page);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTiles();

    PdfPageGridModel *m_model = nullptr;
    PdfPageTileDelegate *m_delegate = nullptr;
    QTimer *m_spin = nullptr;
    QSize m_tile;
    int m_angle = 0;
};
