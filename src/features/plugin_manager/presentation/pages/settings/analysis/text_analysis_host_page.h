#pragma once

#include <QtWidgets/QWidget>

#include <memory>

class ProviderContainer;
class QTabWidget;

// Hosts the language-resources tab at "/text-analysis" and turns the
// dictionary operations' outcomes into notices: each new message a success
// notice, each new error an error notice, then the outcome is cleared.
class TextAnalysisHostPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextAnalysisHostPage)

public:
    explicit TextAnalysisHostPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~TextAnalysisHostPage() override;

    QTabWidget *tabs() const { return m_tabs; }

private:
    struct Listener;
    QTabWidget *m_tabs = nullptr;
    std::unique_ptr<Listener> m_listener;
};
