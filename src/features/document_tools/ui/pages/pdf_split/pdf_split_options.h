#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/domain/pdf_split_plan.h"

#include <QtWidgets/QWidget>

#include <optional>

class DocumentStartButton;
class OutputFolderSelector;
class PdfOptionsColumn;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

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
// It only shows values and says what the user asked; the page decides.
class PdfSplitOptionsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfSplitOptionsPanel)

public:
    PdfSplitOptionsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~PdfSplitOptionsPanel() override;

    void setValues(const PdfSplitOptionsValues &values);

Q_SIGNALS:
    void modeChanged(PdfSplitMode mode);
    // A tile chosen or a whole number above 0 typed.
    void pagesPerFileChanged(int pages);
    void rangeTextChanged(const QString &text);
    void folderPickRequested();
    void folderCleared();
    void startRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildModeTile(PdfSplitMode mode, const QString &icon, const QString &title, const QString &description);
    QWidget *buildPagesPerFileCard();
    QWidget *buildRangeCard();

    ProviderContainer &m_container;
    ThemeData m_theme;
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
