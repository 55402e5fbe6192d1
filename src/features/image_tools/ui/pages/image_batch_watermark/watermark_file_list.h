#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class NestedDropArea;
class ProviderContainer;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class WatermarkFileGrid;

// The size status above the grid: the reference size and count, or the
// mismatch warning with "remove unmatched" (beside the text from 900 wide,
// on a line of its own below that).
class WatermarkSizeBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatermarkSizeBar)

public:
    WatermarkSizeBar(ProviderContainer &container, const ThemeData &theme, std::function<void()> onRemoveUnmatched,
                     QWidget *parent = nullptr);
    ~WatermarkSizeBar() override;

    void setState(bool mismatch, const QString &text, bool removeEnabled);
    QString text() const;
    QPushButton *removeButton() const { return m_remove; }
    bool buttonBesideText() const { return m_beside; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    ThemeData m_theme;
    std::optional<bool> m_styledMismatch;
    bool m_mismatch = false;
    bool m_beside = false;
    QGridLayout *m_grid = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_remove = nullptr;
};

struct WatermarkListState
{
    int count = 0;
    std::optional<int> referenceWidth;
    std::optional<int> referenceHeight;
    bool sizeMismatch = false;
    bool dragging = false;
    bool processing = false;
};

// The batch's working area: a drop target around the size bar and either the
// empty drop zone or the toolbar with the lazily built grid of cards.
class WatermarkListPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatermarkListPanel)

public:
    // buildCard makes the card of one file as the grid scrolls to it.
    WatermarkListPanel(ProviderContainer &container, const ThemeData &theme, std::function<QWidget *(int)> buildCard,
                       QWidget *parent = nullptr);
    ~WatermarkListPanel() override;

    // A new count rebuilds the cards; otherwise only the bars follow.
    void setState(const WatermarkListState &state, bool rebuildCards);
    WatermarkFileGrid *grid() const { return m_grid; }
    WatermarkSizeBar *sizeBar() const { return m_sizeBar; }
    QWidget *dropZone() const { return m_dropZone; }
    NestedDropArea *dropArea() const { return m_dropArea; }
    QLabel *dropLine() const { return m_dropLine; }

Q_SIGNALS:
    void selectFilesRequested();
    void selectFolderRequested();
    void filesDropped(const QStringList &paths);
    void draggingChanged(bool dragging);
    void removeUnmatchedRequested();

private:
    QWidget *buildDropZone();
    QWidget *buildGridView();

    ProviderContainer &m_container;
    ThemeData m_theme;
    std::function<QWidget *(int)> m_buildCard;
    WatermarkListState m_state;
    std::optional<bool> m_styledDragging;
    NestedDropArea *m_dropArea = nullptr;
    WatermarkSizeBar *m_sizeBar = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_dropZone = nullptr;
    QWidget *m_dropBox = nullptr;
    QLabel *m_dropBadge = nullptr;
    QLabel *m_dropLine = nullptr;
    QLabel *m_total = nullptr;
    WatermarkFileGrid *m_grid = nullptr;
};

struct WatermarkBottomState
{
    bool processing = false;
    int processed = 0;
    int total = 0;
    int succeeded = 0;
    int failed = 0;
    QStringList failedItems;
    bool canProcess = false;
};

// Progress and cancel during a run, the counts after it, start, and the
// first three failed items.
class WatermarkBottomBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatermarkBottomBar)

public:
    WatermarkBottomBar(ProviderContainer &container, const ThemeData &theme, std::function<void()> onStart,
                       std::function<void()> onCancel, QWidget *parent = nullptr);
    ~WatermarkBottomBar() override;

    void setState(const WatermarkBottomState &state);
    QPushButton *startButton() const { return m_start; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *failedLabel() const { return m_failed; }

    // "a, b, c" and "..." right after the third when there are more.
    static QString failedItemsText(const QStringList &items);

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    QLabel *m_icon = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_start = nullptr;
    QLabel *m_failed = nullptr;
};
