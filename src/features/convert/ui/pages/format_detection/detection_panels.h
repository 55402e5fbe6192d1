#pragma once

#include "core/theme/theme_data.h"
#include "features/convert/domain/models/detection_models.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>

#include <optional>

class ProviderContainer;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

// Title, subtitle and the folder and file buttons above the grid.
class DetectionHeaderBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionHeaderBar)

public:
    DetectionHeaderBar(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~DetectionHeaderBar() override;

Q_SIGNALS:
    void pickFolderRequested();
    void pickFilesRequested();
};

// What the file area shows while the list is empty.
class DetectionEmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionEmptyState)

public:
    DetectionEmptyState(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~DetectionEmptyState() override;

    void setDragging(bool dragging);

Q_SIGNALS:
    void pickFilesRequested();
    void pickFolderRequested();

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
};

// One file's details: basic rows, the result and its header bytes.
class DetectionDetailPanel final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionDetailPanel)

public:
    DetectionDetailPanel(ProviderContainer &container, const ThemeData &theme, const DetectionFile &file,
                         QWidget *parent = nullptr);
    ~DetectionDetailPanel() override;

Q_SIGNALS:
    void closeRequested();
    // The file's folder or the file itself, by its path.
    void revealRequested(const QString &path);
    void openRequested(const QString &path);

private:
    // The title and the close button.
    QLayout *buildHead(ProviderContainer &container, const ThemeData &theme, QWidget *content);
    // The result, its notice and the header bytes, or the hint of a file not yet looked at.
    void buildResultSections(ProviderContainer &container, const ThemeData &theme, const DetectionFile &file,
                             QWidget *content, QVBoxLayout *column);
    // Reveal and open.
    QLayout *buildButtons(ProviderContainer &container, const ThemeData &theme, const QString &path, QWidget *content);
};

// The counts of the last pass, by status and by category, and the batch fix.
class DetectionSummaryCard final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionSummaryCard)

public:
    // offerFix: the fix button is shown for fixable files (not while a fix runs).
    DetectionSummaryCard(ProviderContainer &container, const ThemeData &theme, const DetectionSummary &summary,
                         DetectionFilterType filter, bool offerFix, QWidget *parent = nullptr);
    ~DetectionSummaryCard() override;

Q_SIGNALS:
    void fixRequested();
    void filterChosen(DetectionFilterType filter);

private:
    // The title and, under a filter, its clear button.
    QLayout *buildHead(ProviderContainer &container, const ThemeData &theme, DetectionFilterType filter,
                       QWidget *content);
    // One chip per status with a count; a chip chooses its filter.
    QWidget *buildStatChips(ProviderContainer &container, const ThemeData &theme, const DetectionSummary &summary,
                            DetectionFilterType filter, QWidget *content);
    // The count of each category, after a divider.
    void buildCategories(ProviderContainer &container, const ThemeData &theme, const DetectionSummary &summary,
                         QWidget *content, QVBoxLayout *column);
    QWidget *buildFixButton(ProviderContainer &container, const ThemeData &theme, int fixable, QWidget *content);
};

struct DetectionBottomState
{
    int fileCount = 0;
    std::optional<DetectionSummary> summary;
    bool analyzing = false;
    bool analysisComplete = false;
    bool startEnabled = false;
    bool resetEnabled = true;
};

// The file count and badges on the left, re-diagnosis and start on the right.
class DetectionBottomBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionBottomBar)

public:
    DetectionBottomBar(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~DetectionBottomBar() override;

    void setState(const DetectionBottomState &state);

Q_SIGNALS:
    void startRequested();
    void resetRequested();

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    QFrame *m_countBox = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_mismatch = nullptr;
    QLabel *m_unknown = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_start = nullptr;
};
