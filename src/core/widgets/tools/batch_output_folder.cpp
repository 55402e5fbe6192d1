/*
 * Makes a batch run's output folder once on a worker, then tells, again from workers, whether that
 * folder or written results have vanished. start comes first: the object it returns carries a
 * shared folder handle that gone and goneText read, and an empty handle stands for a run without a
 * folder.
 */
#include "core/widgets/tools/batch_output_folder.h"

#include "core/async/background.h"
#include "core/file/safe_output_file.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

QCoro::Task<BatchOutputFolder> BatchOutputFolder::start(std::optional<QString> folder)
{
    BatchOutputFolder run;
    if (!folder || folder->isEmpty())
        co_return run;
    // The path is copied into the lambda, so the worker depends on nothing in the coroutine's
    // frame.
    auto making = runInBackground([path = *folder]() -> std::shared_ptr<const OutputFolder> {
        try {
            return OutputFolder::make(path);
        } catch (...) {
            // No folder: each write then fails and names it.
            Log::w(QStringLiteral("批量输出文件夹未建成"), LogError(std::current_exception()));
            return nullptr;
        }
    });
    run.m_folder = co_await making;
    co_return run;
}

QCoro::Task<bool> BatchOutputFolder::gone() const
{
    if (!m_folder)
        co_return false;
    // The worker holds its own share of the handle, so the folder object stays alive even if this
    // run object is destroyed during the look.
    auto looking = runInBackground([folder = m_folder] { return !folder->isThere(); });
    co_return co_await looking;
}

QCoro::Task<QStringList> BatchOutputFolder::lost(QStringList paths)
{
    auto looking = runInBackground([paths] {
        QStringList gone;
        for (const QString &path : paths) {
            if (!QFileInfo::exists(path))
                gone.append(path);
        }
        return gone;
    });
    co_return co_await looking;
}

QString BatchOutputFolder::goneText(ProviderContainer &container) const
{
    return i18n::tr(&container, QStringLiteral("common.write_failure.run_folder_gone"),
                    QStringLiteral("输出文件夹“{folder}”已不存在，处理已停止"),
                    {{QStringLiteral("folder"), QDir::toNativeSeparators(m_folder ? m_folder->path() : QString())}});
}
