#pragma once

#include "core/state/provider_watcher.h"
#include "features/translation/domain/models/translation_models.h"

#include <QtWidgets/QWidget>

class QBoxLayout;
class QComboBox;
class QLabel;
class QToolButton;
class ProviderContainer;
class SegmentedButton;

// A dense drop-down of languages: value the code, text the name. A current
// code no entry has shows the first entry, and nothing is written back.
class TranslationLanguageDropdown final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationLanguageDropdown)

public:
    TranslationLanguageDropdown(const QString &label, QWidget *parent = nullptr);
    ~TranslationLanguageDropdown() override;

    void setLanguages(const QList<LanguageInfo> &languages, const QString &current);
    QComboBox *comboBox() const { return m_combo; }

Q_SIGNALS:
    void languageChosen(const QString &code);

private:
    QLabel *m_label = nullptr;
    QComboBox *m_combo = nullptr;
    bool m_filling = false;
};

// Source and target language of the text (0), file (1) or subtitle (2) tab,
// with the swap that only the text tab offers.
class LanguagePairSelector final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguagePairSelector)

public:
    LanguagePairSelector(ProviderContainer &container, int tabIndex, QWidget *parent = nullptr);
    ~LanguagePairSelector() override;

    void setTabIndex(int tabIndex);
    int tabIndex() const { return m_tabIndex; }
    TranslationLanguageDropdown *sourceDropdown() const { return m_source; }
    TranslationLanguageDropdown *targetDropdown() const { return m_target; }
    QToolButton *swapButton() const { return m_swap; }

    // The offered lists: the supported list when it has entries, else the
    // built-in one; targets without "auto".
    static QList<LanguageInfo> sourceLanguagesFrom(const QList<LanguageInfo> &supported);
    static QList<LanguageInfo> targetLanguagesFrom(const QList<LanguageInfo> &languages);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void bind();
    void refresh();
    void arrange();
    void setSource(const QString &code);
    void setTarget(const QString &code);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    int m_tabIndex = 0;
    QStringList m_pair{QStringLiteral("auto"), QStringLiteral("zh")};
    QList<LanguageInfo> m_languages;
    QBoxLayout *m_layout = nullptr;
    TranslationLanguageDropdown *m_source = nullptr;
    TranslationLanguageDropdown *m_target = nullptr;
    QToolButton *m_swap = nullptr;
    bool m_compact = false;
};

// The engine (plug-in or LLM) and, for the LLM, the provider.
class TranslationModeSelector final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationModeSelector)

public:
    explicit TranslationModeSelector(ProviderContainer &container, QWidget *parent = nullptr);
    ~TranslationModeSelector() override;

    SegmentedButton *segments() const { return m_segments; }
    // Shown only in LLM mode.
    QWidget *providerPicker() const { return m_picker; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    SegmentedButton *m_segments = nullptr;
    QWidget *m_picker = nullptr;
};
