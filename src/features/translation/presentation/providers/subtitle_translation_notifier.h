#pragma once

#include "core/state/providers.h"
#include "features/translation/domain/models/translation_models.h"

#include <QCoro/QCoroTask>

#include <cstdint>

// One SRT file: its cues, translated in batches of 20, one batch at a time.
// A run generation, raised by clear, a successful load and each run, drops
// a late batch answer, so it never brings back another file's cues.
class SubtitleTranslationNotifier final : public Notifier<SubtitleTranslationState>
{
public:
    static constexpr int kBatchSize = 20;

    SubtitleTranslationState build() override { return {}; }

    // Reads the file on a worker as strict UTF-8 and parses it there.
    QCoro::Task<> loadSrtFile(const QString &path, const QString &fileName);
    QCoro::Task<> translateAll();
    // The run stops before its next batch; a batch already sent still merges.
    void cancelTranslation();
    void clear();
    void setSourceLanguage(const QString &code);
    void setTargetLanguage(const QString &code);

private:
    std::uint64_t m_generation = 0;
    std::uint64_t m_loadTicket = 0;
};

extern const NotifierProvider<SubtitleTranslationNotifier> subtitleTranslationProvider;
