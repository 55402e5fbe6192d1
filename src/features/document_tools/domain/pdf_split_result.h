#pragma once

#include "core/i18n/i18n_service.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// What a split gave, as the page reads it from its result.
struct PdfSplitRun
{
    // The one sentence of the failure; empty for a success.
    QString failureText;
    bool failed = false;
    // The parts still there, also of a split that stopped part way.
    QStringList outputFiles;
    QStringList warnings;
    QString folder;
};

// What the split page's result card shows.
struct SplitProcessResult
{
    // A split that wrote every part without a warning.
    bool withoutWarnings = false;
    QString title;
    std::optional<QString> message;
    // The first file written, or the folder when there is none.
    std::optional<QString> outputPath;
    std::optional<QString> outputFolder;

    bool operator==(const SplitProcessResult &) const = default;
};

enum class SplitNotice {
    failure,
    warning,
    success,
};

// The card of a split and the notice that goes with it.
struct SplitShown
{
    SplitProcessResult card;
    SplitNotice notice = SplitNotice::failure;
    QString noticeText;

    bool operator==(const SplitShown &) const = default;
};

// The card and notice of a finished split, in the tables' language: a
// failure keeps the parts it wrote, a success with warnings names at most
// three of them.
SplitShown splitShownFor(const PdfSplitRun &run, const TextLookup &translate);
// A split refused before it starts: the range text cannot be read.
SplitShown splitRefusedFor(const QString &unreadable, const TextLookup &translate);
