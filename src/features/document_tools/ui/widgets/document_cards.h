#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>

#include <optional>

class ProviderContainer;
class QLabel;
class QProgressBar;

// A titled box around one setting of a PDF page.
class OptionCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionCard)

public:
    // Takes over the child.
    OptionCard(const ThemeData &theme, const QString &title, const QString &icon, QWidget *child,
               const std::optional<QString> &tooltip = std::nullopt, QWidget *parent = nullptr);
    ~OptionCard() override;
};

// A labelled progress bar: the message, the whole percentage and the bar.
class ProcessProgressIndicator final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessProgressIndicator)

public:
    ProcessProgressIndicator(const ThemeData &theme, double progress, const QString &message,
                             QWidget *parent = nullptr);
    ~ProcessProgressIndicator() override;

    void setProgress(double progress, const QString &message);
    // The integer part of progress × 100, then "%".
    static QString percentText(double progress);

private:
    QLabel *m_message = nullptr;
    QLabel *m_percent = nullptr;
    QProgressBar *m_bar = nullptr;
};

namespace document_tools {

struct ProcessResultCardOptions
{
    bool success = false;
    QString title;
    std::optional<QString> message;
    // Which of the open buttons show; the close button always does.
    bool openFileButton = false;
    bool openFolderButton = false;
};

// The outcome box of a PDF page. The image tools have an unrelated control of
// the same name, hence the namespace.
class ProcessResultCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessResultCard)

public:
    ProcessResultCard(ProviderContainer &container, const ThemeData &theme, ProcessResultCardOptions options,
                      QWidget *parent = nullptr);
    ~ProcessResultCard() override;

Q_SIGNALS:
    void openFileRequested();
    void openFolderRequested();
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeActions();

    ProcessResultCardOptions m_options;
    QWidget *m_content = nullptr;
    QWidget *m_actions = nullptr;
    int m_compact = -1;
};

} // namespace document_tools
