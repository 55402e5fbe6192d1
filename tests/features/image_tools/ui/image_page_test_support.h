#pragma once

#include "core/async/background.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"

#include <QtCore/QCoreApplication>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The pages' built-in texts: no language tables loaded.
inline std::vector<Override> imageToolFallbackTexts()
{
    return {effectiveI18nProvider.overrideWithValue(std::optional<I18nService>())};
}

inline std::optional<AppFeedbackEvent> lastImageToolFeedback(ProviderContainer &container)
{
    return container.read(appFeedbackProvider);
}

// The id of the latest notice, 0 before any: a run's last step is its
// notice, so a test waits for this to move on.
inline int lastImageToolNoticeId(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = lastImageToolFeedback(container);
    return event ? event->id : 0;
}

// Lets the background jobs a page started finish and their results arrive.
inline void settleImageToolWork()
{
    backgroundPool()->waitForDone();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The built-in texts and the test's own fakes behind the pages' providers.
inline std::vector<Override> imageToolFallbackTexts(const std::vector<Override> &fakes)
{
    std::vector<Override> overrides = imageToolFallbackTexts();
    overrides.insert(overrides.end(), fakes.begin(), fakes.end());
    return overrides;
}

// The reading services with the test's coroutine as their operation, so it
// can wait on a FakeClock.
class FakeImageExifService final : public ImageExifService
{
public:
    using Read = std::function<QCoro::Task<ExifTagMap>(QString path)>;
    explicit FakeImageExifService(Read read)
        : m_read(std::move(read))
    {
    }
    QCoro::Task<ExifTagMap> read(QString path) const override { return m_read(path); }

private:
    Read m_read;
};

class FakeImageInfoService final : public ImageInfoService
{
public:
    using Inspect = std::function<QCoro::Task<ImageFileInfo>(QString path)>;
    explicit FakeImageInfoService(Inspect inspect)
        : m_inspect(std::move(inspect))
    {
    }
    QCoro::Task<ImageFileInfo> inspect(QString path) const override { return m_inspect(path); }

private:
    Inspect m_inspect;
};

class FakeImageColorAnalysisService final : public ImageColorAnalysisService
{
public:
    using Analyze = std::function<QCoro::Task<ImageColorAnalysis>(QString path, int count)>;
    explicit FakeImageColorAnalysisService(Analyze analyze)
        : m_analyze(std::move(analyze))
    {
    }
    QCoro::Task<ImageColorAnalysis> analyze(ImageColorAnalysisRequest request) const override
    {
        return m_analyze(request.path, request.count);
    }

private:
    Analyze m_analyze;
};

class FakeImageQRCodeService final : public ImageQRCodeService
{
public:
    using Decode = std::function<QCoro::Task<ImageQRCodeDecodeResult>(QString path)>;
    explicit FakeImageQRCodeService(Decode decode)
        : m_decode(std::move(decode))
    {
    }
    QCoro::Task<ImageQRCodeDecodeResult> decode(QString path) const override { return m_decode(path); }

private:
    Decode m_decode;
};

// A fake kept until the program ends (a container may outlive its test), as
// the pointer its provider holds.
template <typename Fake, typename Operation>
Fake *keptImageServiceFake(Operation operation)
{
    static std::vector<std::unique_ptr<Fake>> kept;
    kept.push_back(std::make_unique<Fake>(std::move(operation)));
    return kept.back().get();
}

// The override that puts such a fake behind its provider.
inline Override fakeExifService(FakeImageExifService::Read read)
{
    return imageExifServiceProvider.overrideWithValue(
        static_cast<ImageExifService *>(keptImageServiceFake<FakeImageExifService>(std::move(read))));
}
inline Override fakeInfoService(FakeImageInfoService::Inspect inspect)
{
    return imageInfoServiceProvider.overrideWithValue(
        static_cast<ImageInfoService *>(keptImageServiceFake<FakeImageInfoService>(std::move(inspect))));
}
inline Override fakeColorAnalysisService(FakeImageColorAnalysisService::Analyze analyze)
{
    return imageColorAnalysisServiceProvider.overrideWithValue(static_cast<ImageColorAnalysisService *>(
        keptImageServiceFake<FakeImageColorAnalysisService>(std::move(analyze))));
}
inline Override fakeQRCodeService(FakeImageQRCodeService::Decode decode)
{
    return imageQRCodeServiceProvider.overrideWithValue(
        static_cast<ImageQRCodeService *>(keptImageServiceFake<FakeImageQRCodeService>(std::move(decode))));
}
