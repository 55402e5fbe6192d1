#pragma once

#include "core/navigation/leave_guard.h"
#include "core/theme/theme_data.h"
#include "features/document_tools/domain/models/document_stats.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class AdaptiveSidePanelLayout;
class DocumentStatsPanel;
class ProviderContainer;
struct LoadedTextFile;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Live statistics of a typed, pasted or loaded text, with a plain report to
// copy. Typed or pasted text is asked about before the page is left.
class DocumentStatsPage final : public QWidget, public LeaveGuard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentStatsPage)

public:
    explicit DocumentStatsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~DocumentStatsPage() override;

    QPlainTextEdit *input() const { return m_input; }
    DocumentStatsPanel *statsPanel() const { return m_panel; }
    AdaptiveSidePanelLayout *body() const { return m_body; }
    QToolButton *copyButton() const { return m_copy; }
    QString loadedFileName() const;
    std::optional<QString> loadedPath() const { return m_loadedPath; }
    const std::optional<DocumentStats> &stats() const { return m_stats; }
    const QList<WordFrequency> &frequency() const { return m_frequency; }
    bool isAnalysing() const { return m_analysing; }
    // Whether the figures shown were counted on the loaded file's bytes.
    bool countedOnFile() const { return m_countedOnFile; }

    // The plain report the copy puts on the clipboard, one line feed per line.
    static QString report(const DocumentStats &stats);

    QCoro::Task<> loadFile();
    void copyStats();
    void clear();

    bool hasUnsavedWork() const override;
    void confirmLeave(std::function<void()> proceed) override;

private:
    QString text(const char *key, const char *fallback) const;
    QWidget *buildInputPanel();
    void applyFile(const LoadedTextFile &file);
    void onTextChanged();
    QCoro::Task<> analyzeText();
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    std::optional<QString> m_loadedPath;
    std::optional<DocumentStats> m_stats;
    QList<WordFrequency> m_frequency;
    bool m_analysing = false;
    // Counts text changes, so a finished analysis knows whether it is current.
    quint64 m_revision = 0;
    // The revision that shows the loaded file as it was read.
    static constexpr quint64 noRevision = ~quint64(0);
    quint64 m_fileRevision = noRevision;
    bool m_countedOnFile = false;

    QPlainTextEdit *m_input = nullptr;
    QLabel *m_fileName = nullptr;
    QPushButton *m_clear = nullptr;
    QToolButton *m_copy = nullptr;
    DocumentStatsPanel *m_panel = nullptr;
    AdaptiveSidePanelLayout *m_body = nullptr;
};
