#pragma once

#include "core/theme/theme_data.h"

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

enum class QuickPageSelection {
    oddPages,
    evenPages,
    firstFive,
    lastFive,
};

struct PdfExtractOptionsActions
{
    std::function<void(const QString &)> onRangeTyped;
    std::function<void(QuickPageSelection)> onQuickSelect;
    std::function<void()> onPickOutput;
    std::function<void()> onClearOutput;
    std::function<void()> onStart;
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
// the start button fixed below.
class PdfExtractOptionsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfExtractOptionsPanel)

public:
    PdfExtractOptionsPanel(ProviderContainer &container, const ThemeData &theme, const QColor &accent,
                           PdfExtractOptionsActions actions, QWidget *parent = nullptr);
    ~PdfExtractOptionsPanel() override;

    void setValues(const PdfExtractOptionsValues &values);
    // Writes the field without counting as typing.
    void setRangeText(const QString &text);

    QLineEdit *rangeField() const { return m_range; }
    QString rangeLine() const;
    QString summaryText() const;
    bool isSummaryShown() const;
    DocumentStartButton *startButton() const { return m_start; }
    OutputFolderSelector *outputSelector() const { return m_output; }

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    PdfExtractOptionsActions m_actions;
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
