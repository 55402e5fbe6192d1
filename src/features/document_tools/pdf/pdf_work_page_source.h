#pragma once

#include "core/log/log.h"
#include "features/document_tools/pdf/pdf_work.h"
#include "features/document_tools/pdf/pdf_work_parts.h"
#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/ops/pdf.h"
#include "packages/pagewright/runtime/host.h"
#include "packages/pagewright/types/data_source.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

// What the split (pdf_work_split.cpp) and page extraction
// (pdf_work_extraction.cpp) share: pages taken out of one source.
namespace pdf_work_parts {

// "1, 2, 3".
template <typename T>
QString joined(const QList<T> &values)
{
    QStringList parts;
    for (const T &v : values)
        parts.append(QString::number(v));
    return parts.join(QStringLiteral(", "));
}

// "[1, 2, 3]", as the log writes a list.
template <typename T>
QString listText(const QList<T> &values)
{
    return QLatin1Char('[') + joined(values) + QLatin1Char(']');
}

struct PageRangeResult
{
    QString path;
    int extracted = 0;
    int requested = 0;
    QList<int> outOfRange;
    qint64 bytes = 0;

    bool hasWarnings() const { return !outOfRange.isEmpty() || extracted != requested; }
};

struct ValidPages
{
    QList<int> indices;
    QList<int> outOfRange;
    int requested = 0;
};

// The indices from 0 to count - 1 in the given order (repeats stay); the
// others are noted as page numbers. Raises when none is left.
ValidPages validPages(int count, const QList<int> &indices);

void logRangeStart(const QList<int> &indices, const QString &outputPath);
void logRangeSaved(const PageRangeResult &result);

// The source of one split or extraction in one bridge, parsed once by one
// editor, which gives the page count and the pages. With more than one
// lane (maxLanes, 0: as many as fit, see lanesFor), the editor's lane only
// takes each part's pages out of the document (qpdf objects never cross
// lanes) and the bridge's other lanes write the parts side by side: every
// lane parsing the source itself cost a parse and the whole document's
// objects per lane.
class PageSource final
{
public:
    PageSource(std::shared_ptr<DataSource> input, CancelToken cancel, int maxLanes = 0);

    // Lanes wanted, decided once for the split.
    int laneCount() const { return m_lanes; }

    // The count comes with the editor.
    QCoro::Task<int> countPages();
    // Kids of the source's page tree that are no pages, left out of the
    // count; known once countPages() succeeded.
    int leftOut() const { return m_editor ? m_editor->leftOut() : 0; }

    // A part's pages taken out of the source; nothing is written yet
    // (bytes stays empty when the pages went into a sink of the caller's).
    struct Extracted
    {
        ValidPages pages;
        QByteArray bytes;
    };

    // Extracts once countPages() succeeded, into the given sink or else into
    // bytes. With `single`, the one index is checked against the count first.
    QCoro::Task<Extracted> extract(QList<int> indices, bool single, std::shared_ptr<DataSink> into = {});

    // With one lane, queues the editor's disposal behind the extractions
    // already on its lane, so it runs while the last parts are still being
    // written; no part may be extracted after it. Parts written on other
    // lanes are taken from the editor after their pages, so with several
    // lanes the editor goes only in close().
    void retire();

    // Disposes the editor and then the bridge; a failing dispose changes no
    // result, since killing the bridge's lanes frees what is left.
    QCoro::Task<> close();

private:
    // A large source's parts are large: one lane keeps few of them waiting.
    static constexpr qint64 kSideBySideBytes = 64 * 1024 * 1024;

    // For a source of moderate size, as many lanes of the bridge as cores
    // can run them (on one core, taking the pages out apart from writing
    // them only costs).
    static int lanesFor(qint64 bytes);

    std::shared_ptr<Pdf> m_pdf;
    std::shared_ptr<DataSource> m_input;
    CancelToken m_cancel;
    std::shared_ptr<SharedEditorHandle> m_editor;
    std::vector<PdfTask<void>> m_disposing;
    const int m_lanes;
    bool m_retired = false;
    int m_count = 0;
};

// The outcome of work on source, once the source is closed, whatever the
// work's outcome.
QCoro::Task<PdfResult> closingAfter(PageSource &source, QCoro::Task<PdfResult> work);

} // namespace pdf_work_parts
