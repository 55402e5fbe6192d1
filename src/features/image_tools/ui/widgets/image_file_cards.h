#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>

#include <optional>

class ProviderContainer;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

struct ImageGridPreviewData
{
    QString name;
    QString path;
    qint64 size = 0;
    QString format;
    bool isProcessing = false;
    double progress = 0;
    bool isCompleted = false;
    bool hasError = false;
    std::optional<qint64> resultSize;

    bool operator==(const ImageGridPreviewData &) const = default;
};

// One file's card in a grid: scaled thumbnail (decoded off the UI thread),
// format badge, name, sizes, status badge, progress line, remove button.
class ImageGridPreview final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageGridPreview)

public:
    // A removable card has the remove button (never while processing).
    ImageGridPreview(const ThemeData &theme, ImageGridPreviewData data, bool removable = false,
                     QWidget *parent = nullptr);
    ~ImageGridPreview() override;

    const ImageGridPreviewData &data() const { return m_data; }
    QString formattedSize() const;
    QString formattedResultSize() const;
    bool hasThumbnail() const { return m_hasThumbnail; }
    // The status badge shown: "processing", "completed", "error" or empty.
    QString statusBadge() const;
    bool hasRemoveButton() const;
    // Names the remove button, where the card has one.
    void setRemoveText(const QString &text);
    bool hasProgressLine() const;

    void setThumbnail(const QImage &image);

Q_SIGNALS:
    void removeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildInfo();
    QLabel *buildStatusBadge();
    void layoutOverlays();

    ThemeData m_theme;
    ImageGridPreviewData m_data;
    bool m_hasThumbnail = false;
    QLabel *m_thumbnail = nullptr;
    QImage m_image;
    QLabel *m_formatBadge = nullptr;
    QWidget *m_statusBadge = nullptr;
    QToolButton *m_remove = nullptr;
    QProgressBar *m_progressLine = nullptr;
    QWidget *m_info = nullptr;
};

// Tiles in rows: as many columns as fit tiles of at most maxTileWidth, each
// width ÷ aspectRatio high (or as high as the tallest tile's layout needs);
// the grid is as tall as its rows. Replaced tiles are deleted from the event
// loop, so a tile's own click may rebuild the grid.
class ImagePreviewGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImagePreviewGrid)

public:
    explicit ImagePreviewGrid(double maxTileWidth, double aspectRatio, int spacing = 12, QWidget *parent = nullptr);
    ~ImagePreviewGrid() override;

    void setTiles(const QList<QWidget *> &tiles);
    // Swaps one tile in place (the old one is deleted).
    void replaceTile(int index, QWidget *tile);
    QList<QWidget *> tiles() const { return m_tiles; }
    void setMaxTileWidth(double width);

    // The grid's height for a width; it sets that as its minimum height on
    // every resize, which scroll areas honour more reliably than a
    // height-for-width layout.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int columnsFor(int width) const;
    double tileHeightFor(double tileWidth) const;
    void arrange();

    double m_maxTileWidth;
    double m_aspectRatio;
    int m_spacing;
    QList<QWidget *> m_tiles;
};

// Above a file grid: the count pill, Add, and Clear while there are files.
class FileListHeader final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListHeader)

public:
    FileListHeader(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~FileListHeader() override;

    void setCount(int count);
    void setClearEnabled(bool enabled);
    QPushButton *addButton() const { return m_add; }
    QPushButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void addRequested();
    void clearRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    ProviderContainer &m_container;
    QLabel *m_count = nullptr;
    QWidget *m_pill = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_clear = nullptr;
    int m_countValue = 0;
};

struct ProcessResultSummary
{
    int total = 0;
    int successCount = 0;
    qint64 originalSize = 0;
    qint64 processedSize = 0;
    // Of the rest, how many failed (the others were not run, as after a cancel).
    int failedCount = 0;

    bool operator==(const ProcessResultSummary &) const = default;
};

// The finished batch: badge, "Processing complete" (or, when not every file
// succeeded, "Partly complete" or "Processing failed" with the counts), sizes
// and the reduction badge, and "Open folder" when the page offers it.
class ProcessResultCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessResultCard)

public:
    ProcessResultCard(ProviderContainer &container, const ThemeData &theme, ProcessResultSummary summary,
                      bool openFolderButton = false, QWidget *parent = nullptr);
    ~ProcessResultCard() override;

    QString reductionText() const;
    QPushButton *openFolderButton() const { return m_openFolder; }

Q_SIGNALS:
    void openFolderRequested();

private:
    QWidget *buildStats(ProviderContainer &container, const ThemeData &theme);

    ProcessResultSummary m_summary;
    QPushButton *m_openFolder = nullptr;
};
