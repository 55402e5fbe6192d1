#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include <QtCore/QPoint>
#include <QtWidgets/QFrame>

#include <optional>

class QLabel;
class QToolButton;
class StitchPictureView;

// One square tile: the picture cropped to fill, its order badge while
// selected, a veil while not, its pixel size and a remove button. A tap
// toggles it; pressing and moving drags it (its index under a private MIME
// type) onto another tile.
class StitchImageTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StitchImageTile)

public:
    static const QString &mimeType();

    StitchImageTile(const ThemeData &theme, const StitchImageItem &item, int index, std::optional<int> badge,
                    QWidget *parent = nullptr);
    ~StitchImageTile() override;

    int index() const { return m_index; }
    QString path() const { return m_path; }
    std::optional<int> badge() const { return m_badge; }
    QString sizeText() const;
    bool isDropTarget() const { return m_dropHover; }
    QToolButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void toggled(int index);
    void removeRequested(int index);
    // A tile dragged from the first index was dropped on the second.
    void moveRequested(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startDrag();
    void setDropHover(bool hover);

    ThemeData m_theme;
    QString m_path;
    int m_index = 0;
    bool m_selected = true;
    std::optional<int> m_badge;
    std::optional<QPoint> m_pressAt;
    bool m_dragging = false;
    bool m_dropHover = false;
    StitchPictureView *m_picture = nullptr;
    QWidget *m_veil = nullptr;
    QLabel *m_badgeLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QToolButton *m_remove = nullptr;
};

// The tiles in as many columns as tiles of at least 140 fit (at most 6);
// the grid is as tall as its rows.
class StitchImageGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StitchImageGrid)

public:
    // `removeText` names each tile's remove button.
    StitchImageGrid(const ThemeData &theme, const QString &removeText, QWidget *parent = nullptr);
    ~StitchImageGrid() override;

    void setImages(const QList<StitchImageItem> &images);
    QList<StitchImageTile *> tiles() const { return m_tiles; }
    int columnCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A tile's, passed on.
    void toggled(int index);
    void removeRequested(int index);
    void moveRequested(int from, int to);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    ThemeData m_theme;
    QString m_removeText;
    QList<StitchImageTile *> m_tiles;
};
