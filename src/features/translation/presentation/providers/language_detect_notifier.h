#pragma once

#include "core/state/providers.h"
#include "features/translation/domain/models/translation_models.h"

#include <QCoro/QCoroTask>

#include <cstdint>

// The detection tab's text and the candidates of its last detection. A result
// for a text that changed meanwhile, or of a detection a newer one replaced,
// is dropped.
class LanguageDetectNotifier final : public Notifier<LanguageDetectState>
{
public:
    LanguageDetectState build() override { return {}; }

    void setInputText(const QString &text);
    QCoro::Task<> detect();

private:
    std::uint64_t m_inputRevision = 0;
    std::uint64_t m_run = 0;
};

extern const NotifierProvider<LanguageDetectNotifier> languageDetectProvider;
