#pragma once

#include "core/state/provider_watcher.h"
#include "features/translation/domain/models/translation_models.h"

#include <QtWidgets/QWidget>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ProviderContainer;
class TranslationErrorBar;

// The percentage a confidence shows: times 100 with one decimal; nothing
// for a confidence that is not a number.
QString languageConfidenceText(double confidence);

// The detection tab: the text with clear and paste, the detect button and
// its error, and the ranked candidates with the most likely one on top.
class LanguageDetectTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageDetectTab)

public:
    explicit LanguageDetectTab(ProviderContainer &container, QWidget *parent = nullptr);
    ~LanguageDetectTab() override;

    QPlainTextEdit *input() const { return m_input; }
    QToolButton *clearButton() const { return m_clear; }
    TranslationErrorBar *errorBar() const { return m_error; }
    QWidget *resultPanel() const { return m_resultPanel; }
    bool isWideLayout() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const LanguageDetectState &state);
    void renderResults(const LanguageDetectState &state);
    void arrange();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    LanguageDetectState m_state;
    bool m_wide = true;
    bool m_arranged = false;
    bool m_rendered = false;
    QWidget *m_inputPanel = nullptr;
    QPlainTextEdit *m_input = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_paste = nullptr;
    QPushButton *m_detect = nullptr;
    TranslationErrorBar *m_error = nullptr;
    QWidget *m_resultPanel = nullptr;
    QVBoxLayout *m_resultLayout = nullptr;
    QBoxLayout *m_root = nullptr;
    QScrollArea *m_narrowScroll = nullptr;
    QWidget *m_rule = nullptr;
};
