#pragma once

#include "core/async/cancel_token.h"
#include "core/widgets/tools/latest_request_guard.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

class PdfDocumentOperations;
class ProviderContainer;
struct PdfResult;

// After a file's facts failed: says why (translated) instead of leaving the
// file at 0 pages in silence: the engine did not load, or the failure's kind
// and file (documentFailureText).
void reportWhenPdfFactsFail(ProviderContainer &container, PdfDocumentOperations &service, const PdfResult &info);

// The one PDF a single-file page works on: its facts from the service and
// its page thumbnails. Each open takes a ticket and clear() invalidates it,
// so the answers of an earlier open are dropped; a rendering nobody waits
// for any more (a later open, a clear, the loader gone) stops at its next
// page, so Qt Pdf, which renders one document at a time, is free for the
// one shown. A file Qt Pdf cannot show a page of is refused as the facts'
// failures are (a notice and problem()).
class PdfPreviewLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfPreviewLoader)

public:
    explicit PdfPreviewLoader(ProviderContainer &container, QObject *parent = nullptr);
    ~PdfPreviewLoader() override;

    const std::optional<QString> &path() const { return m_path; }
    const std::optional<QString> &name() const { return m_name; }
    const std::optional<qint64> &size() const { return m_size; }
    int pageCount() const { return m_pageCount; }
    // Why the file cannot be worked on (documentProblemText of its facts).
    const std::optional<QString> &problem() const { return m_problem; }
    const QList<std::optional<QByteArray>> &thumbnails() const { return m_thumbnails; }
    bool isLoading() const { return m_loading; }
    double progress() const { return m_progress; }

    // Reads the file's facts; false when a later open or a clear came first.
    // Stops the rendering of the file before.
    // On true the thumbnails are cleared and marked loading; the page then
    // calls renderThumbnails().
    QCoro::Task<bool> open(QString path);
    // Renders the thumbnails of the file open() took last.
    void renderThumbnails();
    void clear();

Q_SIGNALS:
    void progressChanged();
    void thumbnailsFinished();

private:
    QCoro::Task<> loadThumbnails(QString path, LatestRequestGuard::Ticket ticket, CancelToken cancel);
    void stopRendering();

    ProviderContainer &m_container;
    LatestRequestGuard m_loads;
    LatestRequestGuard::Ticket m_ticket;
    CancelToken m_rendering;
    std::optional<QString> m_path;
    std::optional<QString> m_name;
    std::optional<qint64> m_size;
    int m_pageCount = 0;
    std::optional<QString> m_problem;
    QList<std::optional<QByteArray>> m_thumbnails;
    bool m_loading = false;
    double m_progress = 0;
};
