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
    // Those of paths that still exist.
    static QCoro::Task<QStringList> stillThere(QStringList paths);
    // The notice of a run that stopped because its folder went.
    QString goneText(ProviderContainer &container) const;

private:
    std::shared_ptr<const OutputFolder> m_folder;
};
