#pragma once

#include <QtCore/QString>

// Where a promotion slot stands.
enum class PromotionPage { pdf, search };

// What a promotion slot asks for: its placement and the current language tag.
struct PromotionRequest
{
    PromotionRequest(PromotionPage page = PromotionPage::search, QString languageTag = {})
        : page(page)
        , languageTag(std::move(languageTag))
    {
    }

    PromotionPage page;
    QString languageTag;

    bool operator==(const PromotionRequest &) const = default;
};
