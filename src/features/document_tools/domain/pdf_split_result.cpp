/*
 * Turns the outcome of a split into the result card and the notice shown with it. splitShownFor
 * handles finished runs, splitRefusedFor those refused before starting, and both build failures
 * through failedWith so that they look the same. A run that did not fail counts as a success or a
 * partial success depending only on whether it has warnings.
 */
#include "features/document_tools/domain/pdf_split_result.h"

#include <QtCore/QDir>

namespace {

QString lastComponent(const QString &path)
{
    // Cleaning removes a trailing slash, so "/out/parts/" gives "parts". The root has no last
    // component and is shown as it is.
    const QString cleaned = QDir::cleanPath(path);
    const QString base = cleaned.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    return base.isEmpty() ? cleaned : base;
}

// Leaves both output paths unset; a caller that has files to show adds them afterwards.
SplitShown failedWith(const QString &error, const TextLookup &tr)
{
    SplitShown shown;
    shown.card = {.withoutWarnings = false,
                  .title = tr(QStringLiteral("document_tools.split_failed"), QStringLiteral("拆分失败"), {}),
                  .message = error};
    shown.notice = SplitNotice::failure;
    shown.noticeText = tr(QStringLiteral("document_tools.split_failed_with_error"), QStringLiteral("拆分失败：{error}"),
                          {{QStringLiteral("error"), error}});
    return shown;
}

} // namespace

SplitShown splitRefusedFor(const QString &unreadable, const TextLookup &translate)
{
    return failedWith(unreadable, translate);
}

SplitShown splitShownFor(const PdfSplitRun &run, const TextLookup &tr)
{
    const QString dir = lastComponent(run.folder);
    // Checked before the warnings, so a failed run is shown as a failure even if it also collected
    // some.
    if (run.failed) {
        QString error = run.failureText;
        const QStringList &kept = run.outputFiles;
        // The sentence about kept files is built before failedWith is called, because that puts
        // the same error text into both the card and the notice.
        if (!kept.isEmpty()) {
            // A split that stopped part way keeps the parts it wrote.
            error = tr(QStringLiteral("document_tools.split_failed_kept"),
                       QStringLiteral("{error}。已写入的 {count} 个文件保留在 {dir}"),
                       {{QStringLiteral("error"), error},
                        {QStringLiteral("count"), int(kept.size())},
                        {QStringLiteral("dir"), dir}});
        }
        SplitShown shown = failedWith(error, tr);
        // Without kept files the paths stay unset, so the card points to no output.
        if (!kept.isEmpty()) {
            shown.card.outputPath = kept.first();
            shown.card.outputFolder = run.folder;
        }
        return shown;
    }
    SplitShown shown;
    const int count = int(run.outputFiles.size());
    // A run can end without files, for instance when no range had a page in the document; the
    // folder then stands in as the path.
    shown.card.outputPath = run.outputFiles.isEmpty() ? run.folder : run.outputFiles.first();
    shown.card.outputFolder = run.folder;
    if (run.warnings.isEmpty()) {
        shown.card.withoutWarnings = true;
        shown.card.title = tr(QStringLiteral("document_tools.split_complete"), QStringLiteral("拆分完成"), {});
        shown.card.message = tr(QStringLiteral("document_tools.split_complete_detail"),
                                QStringLiteral("已生成 {count} 个文件到 {dir}"),
                                {{QStringLiteral("count"), count}, {QStringLiteral("dir"), dir}});
        shown.notice = SplitNotice::success;
        shown.noticeText = shown.card.title;
    } else {
        shown.card.title =
            tr(QStringLiteral("document_tools.split_partially_complete"), QStringLiteral("部分拆分完成"), {});
        // The count covers every warning while the text quotes only the first three: 5 warnings
        // show the number 5 and three messages.
        shown.card.message = tr(QStringLiteral("document_tools.split_warning_detail"),
                                QStringLiteral("已生成 {count} 个文件，{warningCount} 项失败：{warning}"),
                                {{QStringLiteral("count"), count},
                                 {QStringLiteral("warningCount"), int(run.warnings.size())},
                                 {QStringLiteral("warning"),
                                  run.warnings.mid(0, 3).join(tr(QStringLiteral("document_tools.warning_separator"),
                                                                 QStringLiteral("；"), {}))}});
        shown.notice = SplitNotice::warning;
        shown.noticeText = shown.card.title;
    }
    return shown;
}
