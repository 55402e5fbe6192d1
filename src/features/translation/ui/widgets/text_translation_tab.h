#pragma once

#include "core/navigation/leave_guard.h"
#include "core/state/provider_watcher.h"
#include "features/translation/domain/models/translation_models.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <optional>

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
class TranslationHistoryPanel;

// One source text: its position badge, the detected language, the editor and,
// once translated, its result with a copy button.
class TextInputCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextInputCard)

public:
    TextInputCard(ProviderContainer &container, int position, QWidget *parent = nullptr);
    ~TextInputCard() override;

    void setData(const QString &text, const std::optional<QString> &result, const std::optional<QString> &detected,
                 bool removable);
    QPlainTextEdit *editor() const { return m_editor; }
    QToolButton *deleteButton() const { return m_delete; }
    QWidget *resultBox() const { return m_resultBox; }
    QString resultText() const;

private:
    void fitEditor();

    ProviderContainer &m_container;
    int m_position = 0;
    QLabel *m_badge = nullptr;
    QLabel *m_chip = nullptr;
    QToolButton *m_delete = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QFrame *m_resultBox = nullptr;
    QLabel *m_result = nullptr;
    QToolButton *m_copy = nullptr;
};

// The text tab: the source texts and the translate button, the results and
// the history, side by side from the medium width, else in one scrolling list.
// Typed source texts are asked about before the window closes or the page is left.
class TextTranslationTab final : public QWidget, public LeaveGuard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextTranslationTab)

public:
    static constexpr int kCardsPerStep = 20;

    explicit TextTranslationTab(ProviderContainer &container, QWidget *parent = nullptr);
    ~TextTranslationTab() override;

    QPushButton *addButton() const { return m_add; }
    QToolButton *copyAllButton() const { return m_copyAll; }
    QLabel *errorLabel() const;
    QWidget *errorBar() const;
    QWidget *resultColumn() const { return m_resultColumn; }
    // The cards made so far (they are made as they scroll into reach).
    QList<TextInputCard *> cards() const { return m_cards; }
    bool isWideLayout() const { return m_wide; }

    bool hasUnsavedWork() const override;
    void confirmLeave(std::function<void()> proceed) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render(const TextTranslationState &state);
    void renderCards(const TextTranslationState &state);
    void renderResults(const TextTranslationState &state);
    void buildInputColumn();
    void buildResultColumn();
    void buildHistorySection();
    void arrange();
    void materializeMore();
    void applyTexts();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    TextTranslationState m_state;
    bool m_wide = true;
    bool m_arranged = false;
    int m_materialized = kCardsPerStep;

    QBoxLayout *m_root = nullptr;
    QWidget *m_inputColumn = nullptr;
    QLabel *m_sourceHeader = nullptr;
    QPushButton *m_add = nullptr;
    QScrollArea *m_cardScroll = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    QList<TextInputCard *> m_cards;
    TranslationErrorBar *m_errorBar = nullptr;
    QPushButton *m_translate = nullptr;

    QWidget *m_resultColumn = nullptr;
    QLabel *m_resultHeader = nullptr;
    QToolButton *m_copyAll = nullptr;
    QStackedWidget *m_resultBody = nullptr;
    QWidget *m_resultBusy = nullptr;
    QLabel *m_resultPlaceholder = nullptr;
    QScrollArea *m_resultScroll = nullptr;
    QStringList m_shownResults;

    QWidget *m_historySection = nullptr;
    TranslationHistoryPanel *m_history = nullptr;
    QWidget *m_arrangement = nullptr;
};
