#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class OutputFolder;

class ProviderContainer;

// What one batch run has done so far; a new run starts from a fresh one.
struct BatchCodeRunState
{
    bool isGenerating = false; // shown as running
    bool isCancelled = false;
    int currentIndex = 0;
    int totalCount = 0;
    int successCount = 0;
    int failedCount = 0;
    QStringList failedItems;
    QStringList generatedFiles;

    bool hasOutcome() const { return successCount > 0 || failedCount > 0; }
};

// The texts a page gives its runs: the completion message key and fallback.
struct BatchCodeTexts
{
    const char *completeKey;
    const char *completeFallback;
    const char *fallbackStem;
};

// Writes one code file per line, one line at a time. Cancel
// makes the page look idle at once, but the runner stays busy ("cancelling")
// until the line in progress has returned, so runs never share their state.
// Destroyed with its page: the loop then stops before the next line.
class BatchCodeRunner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchCodeRunner)

public:
    // Renders line into the path asked for (a service operation), written
    // into the run's folder, and answers the path written.
    using RenderLine =
        std::function<QCoro::Task<QString>(QString line, QString path, std::shared_ptr<const OutputFolder> folder)>;

    BatchCodeRunner(ProviderContainer &container, BatchCodeTexts texts, QObject *parent = nullptr);
    ~BatchCodeRunner() override;

    const BatchCodeRunState &state() const { return m_state; }
    // True from the start of a run until its loop has returned.
    bool isBusy() const { return m_loopRunning; }
    bool canStart() const { return !m_loopRunning; }

    // A run as the page's settings give it when it starts.
    struct Job
    {
        QString outputDir;
        QString extension;
        RenderLine render;
    };

    QCoro::Task<> run(QStringList lines, QString outputDir, QString extension, RenderLine render);
    // The page's start: nothing without lines or while the last run is busy.
    // Without an output folder `chooseFolder` asks first (the page keeps the
    // choice) and a cancel runs nothing; the job is taken after it.
    QCoro::Task<> start(QStringList lines, std::function<QCoro::Task<>()> chooseFolder, std::function<Job()> job);
    void cancel();

    // A failed line as listed: its first 20 characters and "..." when longer.
    static QString shortened(const QString &line);
    // The failed-items text: three entries joined by ", ", "..." after them when there are more.
    static QString failedItemsText(const QStringList &items);
    // The field's lines: split at line feeds, trimmed, blanks dropped.
    static QStringList contentLines(const QString &text);

Q_SIGNALS:
    void changed();

private:
    // folderError: the folder failed; saysWhy: it is the whole notice.
    void finish(const std::optional<QString> &folderError, bool saysWhy = false);

    ProviderContainer &m_container;
    BatchCodeTexts m_texts;
    BatchCodeRunState m_state;
    bool m_loopRunning = false;
};
