#pragma once

#include "core/state/providers.h"
#include "features/translation/domain/models/translation_models.h"

#include <QCoro/QCoroTask>

// The text tab's texts, the last run's results and the in-memory history.
// Lives as long as the container, so leaving the page keeps everything.
class TextTranslationNotifier final : public Notifier<TextTranslationState>
{
public:
    TextTranslationState build() override { return {}; }

    void addText();
    void updateText(int index, const QString &text);
    // Does nothing with a single text; the removed text's result goes with it.
    void removeText(int index);
    void setSourceLanguage(const QString &code);
    void setTargetLanguage(const QString &code);
    void swapLanguages();
    // Translates every non-blank text with the pair and mode read when it starts.
    QCoro::Task<> translate();
    void clearHistory();

private:
    int m_nextKey = 1;
};

extern const NotifierProvider<TextTranslationNotifier> textTranslationProvider;
