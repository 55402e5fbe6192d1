#pragma once

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

// What the corpus run found, gathered from every worker: inputs, outputs
// checked, refusals that name their file and failures by kind.
class RealFileTally final
{
public:
    void addInput(const QString &kind);
    void addChecked(const QString &kind, int count = 1);
    void refuse(const QString &file, const QString &reason);
    void fail(const QString &kind, const QString &file, const QString &cause);
    // A file the reference reader cannot judge (a second outside reader
    // agrees with the service): counted and listed, not checked further.
    void setAside(const QString &kind, const QString &file, const QString &cause);
    // How far above its floor an output's PSNR is; the smallest per kind is reported.
    void notePsnr(const QString &kind, double margin);

    int failureCount() const;
    // One line per refusal and failure, sorted by file.
    QStringList detailLines() const;
    QString psnrLine() const;
    QString summaryLine() const;

private:
    mutable QMutex m_mutex;
    QMap<QString, int> m_inputs;
    QMap<QString, int> m_checked;
    QMap<QString, int> m_failureKinds;
    QMap<QString, double> m_smallestMargin;
    QStringList m_refusals;
    QStringList m_failures;
    QMap<QString, int> m_asideKinds;
    QStringList m_asides;
};
