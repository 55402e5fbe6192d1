/*
 * Collects the counts and message lines of a corpus run and turns them into report text. Workers
 * add to it from several threads, so every method takes the one mutex before it touches the shared
 * maps and lists. The reports work under the same lock and leave the data as it is, so they can be
 * asked for at any time.
 */
#include "features/real_files/real_file_tally.h"

#include <algorithm>

namespace {

// QMap iterates by key, so the order is fixed: PDFs 3 and thumbnails 12 give "3 PDFs, 12
// thumbnails".
QString countsText(const QMap<QString, int> &counts)
{
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts.append(QStringLiteral("%1 %2").arg(it.value()).arg(it.key()));
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

int total(const QMap<QString, int> &counts)
{
    int sum = 0;
    for (int value : counts)
        sum += value;
    return sum;
}

} // namespace

void RealFileTally::addInput(const QString &kind)
{
    QMutexLocker lock(&m_mutex);
    ++m_inputs[kind];
}

void RealFileTally::addChecked(const QString &kind, int count)
{
    QMutexLocker lock(&m_mutex);
    m_checked[kind] += count;
}

void RealFileTally::refuse(const QString &file, const QString &reason)
{
    QMutexLocker lock(&m_mutex);
    m_refusals.append(QStringLiteral("REFUSED %1: %2").arg(file, reason));
}

void RealFileTally::fail(const QString &kind, const QString &file, const QString &cause)
{
    QMutexLocker lock(&m_mutex);
    ++m_failureKinds[kind];
    m_failures.append(QStringLiteral("FAIL [%1] %2: %3").arg(kind, file, cause));
}

void RealFileTally::setAside(const QString &kind, const QString &file, const QString &cause)
{
    QMutexLocker lock(&m_mutex);
    ++m_asideKinds[kind];
    m_asides.append(QStringLiteral("SET ASIDE [%1] %2: %3").arg(kind, file, cause));
}

void RealFileTally::notePsnr(const QString &kind, double margin)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_smallestMargin.find(kind);
    // insert() replaces the value already held, so the smaller margin wins; the first one of a
    // kind is always stored.
    if (it == m_smallestMargin.end() || margin < *it)
        m_smallestMargin.insert(kind, margin);
}

int RealFileTally::failureCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_failures.size());
}

QStringList RealFileTally::detailLines() const
{
    QMutexLocker lock(&m_mutex);
    QStringList refusals = m_refusals;
    QStringList asides = m_asides;
    QStringList failures = m_failures;
    // Workers finish in varying order; sorting copies makes two runs comparable. A failure line
    // begins with its kind, so failures sort by kind and then by file.
    std::sort(refusals.begin(), refusals.end());
    std::sort(asides.begin(), asides.end());
    std::sort(failures.begin(), failures.end());
    return refusals + asides + failures;
}

QString RealFileTally::psnrLine() const
{
    QMutexLocker lock(&m_mutex);
    QStringList parts;
    for (auto it = m_smallestMargin.cbegin(); it != m_smallestMargin.cend(); ++it)
        parts.append(QStringLiteral("%1 %2 dB").arg(it.key()).arg(it.value(), 0, 'f', 1));
    return QStringLiteral("smallest PSNR margin over the floor: ") + parts.join(QStringLiteral(", "));
}

QString RealFileTally::summaryLine() const
{
    // A single lock covers all the figures, so they belong to the same moment. The helpers take no
    // lock themselves, as a QMutex cannot be locked twice by one thread.
    QMutexLocker lock(&m_mutex);
    return QStringLiteral("real files: %1 inputs (%2); %3 outputs checked (%4); %5 refused with a reason; "
                          "%6 set aside (%7); %8 failures (%9)")
        .arg(total(m_inputs))
        .arg(countsText(m_inputs))
        .arg(total(m_checked))
        .arg(countsText(m_checked))
        .arg(m_refusals.size())
        .arg(m_asides.size())
        .arg(countsText(m_asideKinds))
        .arg(m_failures.size())
        .arg(countsText(m_failureKinds));
}
