#include "core/file/text_file_io.h"

#include "base/errors.h"
#include "core/file/file_read_budget.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>

#include <cstring>

NotUtf8Error::NotUtf8Error(QString path)
    : FormatError(QStringLiteral("The file is not valid UTF-8"))
    , m_path(std::move(path))
{
}

namespace TextFileIo {

QString readUtf8(const QString &path)
{
    // A folder opens on Linux and reads as nothing: refused here.
    FileReadBudget::check(path, FileReadBudget::textBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString(), path);
    // Decoded a block at a time, so the file's bytes are never held whole
    // beside the text. Each block ends at a character boundary and is decoded
    // statelessly: a sequence cut off at the end of the file counts as malformed.
    constexpr qsizetype blockBytes = 1024 * 1024;
    // A stateless decoder drops a byte-order mark at the start of every block;
    // only the one at the start of the file goes.
    QStringDecoder firstDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QStringDecoder laterDecoder(QStringDecoder::Utf8,
                                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    bool firstBlock = true;
    QByteArray block(blockBytes + 4, Qt::Uninitialized);
    QString text;
    if (const qint64 size = file.size(); size > 0 && size < qint64(1) << 40)
        text.reserve(qsizetype(size));
    qsizetype carried = 0;
    for (;;) {
        const qint64 got = file.read(block.data() + carried, blockBytes);
        if (got < 0)
            throw FileSystemError(file.errorString(), path);
        const qsizetype filled = carried + qsizetype(got);
        const bool last = got == 0;
        qsizetype whole = filled;
        if (!last) {
            // Keep an incomplete sequence at the end for the next block.
            qsizetype lead = filled;
            while (lead > 0 && filled - lead < 4 && (uchar(block.at(lead - 1)) & 0xC0) == 0x80)
                --lead;
            if (lead > 0) {
                const uchar first = uchar(block.at(lead - 1));
                const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
                if (filled - (lead - 1) < length)
                    whole = lead - 1;
            }
        }
        // UTF-8 never takes fewer bytes than UTF-16 units.
        const qsizetype before = text.size();
        text.resize(before + whole);
        QStringDecoder &decoder = firstBlock ? firstDecoder : laterDecoder;
        firstBlock = false;
        QChar *end = decoder.appendToBuffer(text.data() + before, QByteArrayView(block.constData(), whole));
        text.truncate(end - text.constData());
        if (decoder.hasError())
            throw NotUtf8Error(path);
        if (last)
            break;
        carried = filled - whole;
        std::memmove(block.data(), block.constData() + whole, size_t(carried));
    }
    return text;
}

QByteArray readUtf8Unchecked(const QString &path)
{
    FileReadBudget::check(path, FileReadBudget::textBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString(), path);
    if (file.size() >= 3 && file.peek(3) == "\xEF\xBB\xBF")
        file.skip(3);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(file.errorString(), path);
    return bytes;
}

void replaceUtf8(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(file.errorString(), path);
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemError(reason, path);
    }
    if (!file.commit())
        throw FileSystemError(file.errorString(), path);
}

} // namespace TextFileIo
