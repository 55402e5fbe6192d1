#include "core/file/text_file_io.h"

#include "base/errors.h"
#include "core/file/file_read_budget.h"
#include "core/file/file_write_error.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>

#include <cerrno>

NotUtf8Error::NotUtf8Error(QString path)
    : FormatError(QStringLiteral("The file is not valid UTF-8"))
    , m_path(std::move(path))
{
}

namespace TextFileIo {

QString readUtf8(const QString &path)
{
    // Decoded a block at a time, so the file's bytes are never held whole
    // beside the text. Each block ends at a character boundary and is decoded
    // statelessly: a sequence cut off at the end of the file counts as malformed.
    // A stateless decoder drops a byte-order mark at the start of every block;
    // only the one at the start of the file goes.
    QStringDecoder firstDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QStringDecoder laterDecoder(QStringDecoder::Utf8,
                                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    bool firstBlock = true;
    QString text;
    if (const qint64 size = QFileInfo(path).size(); size > 0 && size <= FileReadBudget::textBytes)
        text.reserve(qsizetype(size));
    // The end of the previous block that began a sequence the block cut.
    QByteArray carried;
    const auto decode = [&](QByteArrayView bytes) {
        // UTF-8 never takes fewer bytes than UTF-16 units.
        const qsizetype before = text.size();
        text.resize(before + bytes.size());
        QStringDecoder &decoder = firstBlock ? firstDecoder : laterDecoder;
        firstBlock = false;
        QChar *end = decoder.appendToBuffer(text.data() + before, bytes);
        text.truncate(end - text.constData());
        if (decoder.hasError())
            throw NotUtf8Error(path);
    };
    // A folder opens on Linux and reads as nothing: refused by the read.
    FileReadBudget::readBlocks(path, FileReadBudget::textBytes, [&](QByteArrayView block) {
        QByteArray joined;
        QByteArrayView data = block;
        if (!carried.isEmpty()) {
            joined = carried + block.toByteArray();
            data = joined;
        }
        // Keep an incomplete sequence at the end for the next block.
        const qsizetype filled = data.size();
        qsizetype whole = filled;
        qsizetype lead = filled;
        while (lead > 0 && filled - lead < 4 && (uchar(data.at(lead - 1)) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const uchar first = uchar(data.at(lead - 1));
            const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (filled - (lead - 1) < length)
                whole = lead - 1;
        }
        decode(data.first(whole));
        carried = data.sliced(whole).toByteArray();
    });
    decode(carried);
    return text;
}

QByteArray readUtf8Unchecked(const QString &path)
{
    QByteArray bytes = FileReadBudget::readWhole(path, FileReadBudget::textBytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
}

namespace {

// QSaveFile keeps no error number: the one its failing call left, unless the
// folder itself is gone.
[[noreturn]] void throwReplaceError(const QString &path, int error)
{
    if (!QFileInfo(QFileInfo(path).path()).isDir())
        error = ENOENT;
    throw FileWriteError(path, error);
}

} // namespace

void replaceUtf8(const QString &path, const QString &text)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throwReplaceError(path, errno);
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const int error = errno;
        file.cancelWriting();
        throwReplaceError(path, error);
    }
    if (!file.commit())
        throwReplaceError(path, errno);
}

} // namespace TextFileIo
