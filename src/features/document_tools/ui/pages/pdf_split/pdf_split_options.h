#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/data/services/pdf_work.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class DocumentStartButton;
class OutputFolderSelector;
class PdfOptionsColumn;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

struct PdfSplitOptionsActions
{
    std::function<void(PdfSplitMode)> onMode;
    std::function<void(int)> onPagesPerFile;
    std::function<void(const QString &)> onRangeText;
    std::function<void()> onPickFolder;
    std::function<void()> onClearFolder;
    std::function<void()> onStart;
};

// What the option panel shows; the page pushes it in after every change.
struct PdfSplitOptionsValues
{
    PdfSplitMode mode = PdfSplitMode::byPageCount;
    int pagesPerFile = 1;
    std::optional<QString> outputFolder;
    // None hides the estimate box (no file).
    std::optional<int> estimate;
    bool canStart = false;
    bool processing = false;
    double progress = 0;
};

// The split page's option panel: mode tiles, the card of the mode, output
// settings and the estimate, with the progress and start button fixed below.
class PdfSplitOptionsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfSplitOptionsPanel)

public:
    PdfSplitOptionsPanel(ProviderContainer &container, const ThemeData &theme, PdfSplitOptionsActions actions,
                         QWidget *parent = nullptr);
    ~PdfSplitOptionsPanel() override;

    void setValues(const PdfSplitOptionsValues &values);

    QLineEdit *customPagesField() const { return m_custom; }
    QLineEdit *rangeField() const { return m_range; }
    DocumentStartButton *startButton() const { return m_start; }
    QString estimateText() const;
    bool isEstimateShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildModeTile(PdfSplitMode mode, const QString &icon, const QString &title, const QString &description);
    QWidget *buildPagesPerFileCard();
    QWidget *buildRangeCard();

    ProviderContainer &m_container;
    ThemeData m_theme;
    PdfSplitOptionsActions m_actions;
    QList<std::pair<PdfSplitMode, QWidget *>> m_modeTiles;
    QList<std::pair<int, QPushButton *>> m_numberButtons;
    QWidget *m_pagesCard = nullptr;
    QWidget *m_rangeCard = nullptr;
    QWidget *m_pagesRow = nullptr;
    QVBoxLayout *m_pagesColumn = nullptr;
    QLineEdit *m_custom = nullptr;
    QLineEdit *m_range = nullptr;
    OutputFolderSelector *m_folder = nullptr;
    QWidget *m_estimateBox = nullptr;
    QLabel *m_estimate = nullptr;
    DocumentStartButton *m_start = nullptr;
    PdfOptionsColumn *m_column = nullptr;
    QString m_splittingText;
};
