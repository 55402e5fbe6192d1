#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

#include <optional>

class DocumentStartButton;
class OutputFolderSelector;
class PdfOptionsColumn;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;

enum class QuickPageSelection {
    oddPages,
    evenPages,
    firstFive,
    lastFive,
};

struct PdfExtractOptionsValues
{
    int pageCount = 0;
    bool fileLoaded = false;
    int selectedCount = 0;
    std::optional<QString> rangeError;
    std::optional<QString> outputPath;
    bool extracting = false;
};

// The extraction page's option panel: the range field with its message line,
// quick selection, the save location and the summary, with the progress and
// the start button fixed below. It only shows values and says what the user
// asked; the page decides.
class PdfExtractOptionsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfExtractOptionsPanel)

public:
    PdfExtractOptionsPanel(ProviderContainer &container, const ThemeData &theme, const QColor &accent,
                           QWidget *parent = nullptr);
    ~PdfExtractOptionsPanel() override;

    void setValues(const PdfExtractOptionsValues &values);
    // Writes the field without counting as typing.
    void setRangeText(const QString &text);

Q_SIGNALS:
    void rangeTyped(const QString &text);
    void quickSelectRequested(QuickPageSelection selection);
    void outputPickRequested();
    void outputCleared();
    void startRequested();

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    QLineEdit *m_range = nullptr;
    QLabel *m_line = nullptr;
    QList<QPushButton *> m_chips;
    OutputFolderSelector *m_output = nullptr;
    QWidget *m_summaryBox = nullptr;
    QLabel *m_summary = nullptr;
    DocumentStartButton *m_start = nullptr;
    PdfOptionsColumn *m_column = nullptr;
    QString m_extractingText;
};
