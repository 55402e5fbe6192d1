#pragma once

#include "core/file/safe_output_file.h"
#include "core/log/log.h"
#include "features/document_tools/pdf/pdf_work.h"
#include "packages/pagewright/bridge/create_bridge.h"
#include "packages/pagewright/ops/pdf.h"
#include "packages/pagewright/types/data_sink.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

class CancelHook;
class DataSource;
class QTimer;

// What the merge, the split and extraction, and the page count of PdfWork share.
namespace pdf_work_parts {

inline const TaggedLogger kLog(QStringLiteral("PdfService"));

// The input as a source the engine reads where it needs, after the checks
// a whole read makes: the file is never held whole.
QCoro::Task<std::shared_ptr<DataSource>> openInput(QString path);

// One output written as the engine makes it, chunk by chunk on the engine's
// thread (its last chunk on a pool thread), so it is never held whole. It is
// written into a SafeOutputFile partial in the run's folder; finish() gives it
// the first free name of its series, whole. A failed write or discard()
// removes it, so no half-written output stays.
class FileSink final : public DataSink
{
public:
    static QCoro::Task<std::shared_ptr<FileSink>> create(std::shared_ptr<const OutputFolder> folder, QString path);

    FileSink(QString path, std::unique_ptr<SafeOutputFile::Partial> partial);
    ~FileSink() override;

    qint64 size() const { return m_size; }
    // The first write failure, also one on the engine's thread (a
    // PdfOutputError); null while every write succeeded.
    std::exception_ptr failure() const;

    QCoro::Task<> write(QByteArray chunk) override;
    bool writesOnAnyThread() const override { return true; }
    void writeNow(const char *data, qint64 length) override;

    // The path written.
    QCoro::Task<QString> finish();

    // Drops the partial file unless finished. A write still running on a pool
    // thread ends in the dropped file; the descriptor closes with its last
    // holder, so it is never closed under that write.
    void discard();

private:
    struct Descriptor
    {
        QString path; // as asked for, and named in errors
        std::unique_ptr<SafeOutputFile::Partial> partial;
        int fd = -1;
        mutable std::mutex mutex;
        std::exception_ptr failure;

        void remember(std::exception_ptr error);
    };

    std::shared_ptr<Descriptor> m_file;
    std::atomic<qint64> m_size = 0;
    bool m_finished = false;
    std::atomic<bool> m_discarded = false;
};

// Cancels an engine call once the token is cancelled; the engine then stops
// at its next page. The token is a plain flag, so it is polled while the call runs.
class CancelForwarder final
{
public:
    CancelForwarder(const CancelToken &cancel, const std::shared_ptr<CancelHook> &hook);
    ~CancelForwarder();

private:
    std::unique_ptr<QTimer> m_timer;
};

// The pages a document's tree lists and the kids of it that are no pages,
// which the engine leaves out of the count and of everything it writes.
struct PageCount
{
    int pages = 0;
    int leftOut = 0;
};

// The page count, read with an open document of the given Pdf. Operands of
// co_await are named locals: g++ 12 mishandles temporaries that live across
// a suspension.
QCoro::Task<PageCount> countPagesIn(Pdf &pdf, std::shared_ptr<DataSource> source, CancelToken cancel);

// The warning, in the interface language, that the page tree of path lists
// count kids that are no pages and were left out; nothing when none were.
QStringList leftOutWarnings(const QString &path, int count);

// The sink's own failure when the engine failed because the sink refused a
// chunk (the engine only knows that it did), else error.
std::exception_ptr withSinkCause(const std::exception_ptr &error, const FileSink &sink);

// The failure that ends work writing several files, when error is one.
std::optional<PdfFailure> stoppingFailure(const std::exception_ptr &error);

void report(const PdfWork::Progress &progress, int done, int total);

// One unit of PDF work: work(pdf) on a bridge of its own, disposed also
// after a failure, which is then raised.
template <typename T, typename Work>
QCoro::Task<T> inOwnBridge(Work work)
{
    auto pdf = std::make_shared<Pdf>(createBridge());
    std::exception_ptr failure;
    std::optional<T> value;
    try {
        auto running = work(*pdf);
        value = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    pdf->dispose();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*value);
}

} // namespace pdf_work_parts
