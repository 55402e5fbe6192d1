#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class OutputFolder;
class ProviderContainer;

// The folder a tool page's batch writes every result into when the user chose
// one: made once as the run starts and handed to each file's request
// (SafeOutputFile writes into it), so a folder that goes mid-run ends the run
// instead of being made again. The blocking steps run on a worker.
class BatchOutputFolder final
{
public:
    BatchOutputFolder() = default;

    // None without a folder; none too when it cannot be made, so each file's
    // write then says why, as it would without a folder.
    static QCoro::Task<BatchOutputFolder> start(std::optional<QString> folder);

    // Null when none: each file is written beside its input or where its
    // path says.
    const std::shared_ptr<const OutputFolder> &folder() const { return m_folder; }
    // Whether the run's folder is gone or was replaced; false without one.
    QCoro::Task<bool> gone() const;
    // The results of records (outputOf: the file a record's result was
    // written to, if any) that no longer exist, as after their folder went.
    template <typename Records, typename OutputOf>
    static QCoro::Task<QStringList> lostOutputs(const Records &records, OutputOf outputOf)
    {
        QStringList written;
        for (const auto &record : records) {
            if (const std::optional<QString> path = outputOf(record))
                written << *path;
        }
        return lost(std::move(written));
    }
    // The notice of a run that stopped because its folder went.
    QString goneText(ProviderContainer &container) const;

private:
    static QCoro::Task<QStringList> lost(QStringList paths);

    std::shared_ptr<const OutputFolder> m_folder;
};
