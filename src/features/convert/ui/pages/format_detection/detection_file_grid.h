#pragma once

#include "core/theme/theme_data.h"
#include "features/convert/domain/models/detection_models.h"

#include <QtWidgets/QWidget>

class DetectionFileModel;
class ProviderContainer;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

// The tiles of the filtered files (at most 160 wide, 12 apart, 0.85 wide
// to high) painted by a delegate from DetectionFileModel, with the bar of
// the active filter above, or the notice that nothing matches it. The
// focused grid rings its current tile.
class DetectionFileGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionFileGrid)

public:
    DetectionFileGrid(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~DetectionFileGrid() override;

    void setState(const DetectionFileList &filtered, DetectionFilterType filter, const DetectionFile *selected);
    // One entry changed in place: only its tile repaints, and only when in view.
    void entryChanged(const DetectionFile *file);
    QSize tileSize() const;

Q_SIGNALS:
    // A tile was clicked, or Space or Enter pressed on the current one; a
    // pending file's remove button asks for removal instead.
    void fileChosen(const DetectionFile *file);
    void removeRequested(const DetectionFile *file);
    // A clear button of the filter bar or of the no-match notice.
    void filterChosen(DetectionFilterType filter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The notice that no file matches the filter.
    QWidget *buildNoMatch(const ThemeData &theme);
    // The filter bar over the painted tiles.
    QWidget *buildTiles(const ThemeData &theme);
    void relayout();

    DetectionFileModel *m_model = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_filterBar = nullptr;
    QLabel *m_filterText = nullptr;
    QListView *m_view = nullptr;
    ProviderContainer &m_container;
};
