#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>

#include <optional>

class BatchImageListModel;
class ProviderContainer;
class QLabel;
class QListView;
class QPushButton;

// The batch page's header: icon, title, the count line, the output folder
// and the scan, pick and output-folder buttons.
class BatchImageHeaderCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchImageHeaderCard)

public:
    BatchImageHeaderCard(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~BatchImageHeaderCard() override;

    void setState(int count, const std::optional<QString> &outputFolder, bool converting);
    QString countText() const;
    QString outputText() const;

Q_SIGNALS:
    void scanFolderRequested();
    void pickFilesRequested();
    void pickOutputFolderRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideOutput();
    QString text(const char *key, const char *fallback) const;

    ProviderContainer &m_container;
    QLabel *m_count = nullptr;
    QLabel *m_output = nullptr;
    QString m_outputText;
    QList<QPushButton *> m_buttons;
};

// The entries as tiles of at most 320 wide, 2.8 times as wide as high, 12
// apart, painted by a delegate from the model; the grid is as tall as its
// rows (the page scrolls). An entry shows its open button once results are
// shown. The focused grid rings its current tile; Space or Enter opens its
// output as the open button does.
class BatchImageFileGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchImageFileGrid)

public:
    static constexpr int kTileGap = 12;

    BatchImageFileGrid(ProviderContainer &container, const ThemeData &theme, BatchImageListModel *model,
                       QWidget *parent = nullptr);
    ~BatchImageFileGrid() override;

    QListView *view() const { return m_view; }
    int columnCount() const { return m_columns; }
    QSize tileSize() const;
    // Where the open button of a row is drawn, in view coordinates (empty without one).
    QRect openButtonRect(int row) const;

    // The grid's height for a width: its rows, or the empty box.
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The open button of an entry with an output file.
    void openRequested(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    int columnsFor(int width) const;
    QSize cellSizeFor(int width) const;

    BatchImageListModel *m_model;
    QLabel *m_empty = nullptr;
    QListView *m_view = nullptr;
    int m_columns = 1;
};
