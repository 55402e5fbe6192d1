#include "features/document_tools/pdf/pdf_page_tree.h"

#include "core/log/log.h"
#include "platform/pdf_engine/page_tree_reading.h"

#include <QtCore/QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Balanced trees of a few kids per node need a handful of levels.
constexpr int kPageTreeMaxDepth = 256;
// How often a walk reads qpdf's table again after it mended the file.
constexpr int kTableRereads = 4;

// Objects as Qt Pdf's reader finds them: by number alone, whatever
// generation a reference names (qpdf reads `2 1 R` as null when object 2 is
// generation 0; Qt Pdf reads object 2). A number qpdf holds in several
// generations (a reused number in an update) is its newest, the highest.
class ObjectsByNumber
{
public:
    explicit ObjectsByNumber(QPDF &pdf)
        : m_pdf(pdf)
    {
    }

    QPDFObjectHandle resolve(QPDFObjectHandle object)
    {
        if (!object.isIndirect())
            return object;
        const int number = object.getObjGen().getObj();
        if (!m_read)
            readTable();
        int generation = generationOf(number);
        if (generation < 0)
            return object; // free or missing: null for both readers
        QPDFObjectHandle found = generation == object.getObjGen().getGen() ? object
                                                                           : m_pdf.getObject(number, generation);
        // qpdf mends a file whose table is wrong when it first reads an
        // object the table misplaces; its table then tells anew.
        if (found.isNull() && m_rereads < kTableRereads) {
            ++m_rereads;
            readTable();
            generation = generationOf(number);
            if (generation >= 0)
                found = m_pdf.getObject(number, generation);
        }
        return found;
    }

private:
    // The highest generation of number in the table, -1 when none.
    int generationOf(int number) const
    {
        auto next = m_table.upper_bound(QPDFObjGen(number, std::numeric_limits<int>::max()));
        if (next == m_table.begin())
            return -1;
        --next;
        return next->first.getObj() == number ? next->first.getGen() : -1;
    }

    void readTable()
    {
        m_table = m_pdf.getXRefTable();
        m_read = true;
    }

    QPDF &m_pdf;
    // In use only: qpdf keeps free entries apart.
    std::map<QPDFObjGen, QPDFXRefEntry> m_table;
    bool m_read = false;
    int m_rereads = 0;
};

// The dictionary of a node: a stream's is its own.
QPDFObjectHandle dictionaryOf(QPDFObjectHandle object)
{
    if (object.isStream())
        return object.getDict();
    return object.isDictionary() ? object : QPDFObjectHandle::newNull();
}

// What a /Kids value lists. Qt Pdf's reader also takes a /Kids that is a
// reference to one node, and an array reached by a reference among the kids
// as more kids.
std::vector<QPDFObjectHandle> listedKids(ObjectsByNumber &objects, QPDFObjectHandle kids)
{
    QPDFObjectHandle value = objects.resolve(kids);
    if (value.isArray())
        return value.getArrayAsVector();
    if (value.isDictionary() || value.isStream())
        return {kids};
    return {};
}

// qpdf reads through a stream of its own on a duplicate of the descriptor,
// which it closes; reads seek first, so the shared position does not matter.
void processOpenedFile(QPDF &pdf, const OpenedFile &file, const QString &path)
{
    const int copy = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    FILE *stream = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
    if (!stream) {
        if (copy >= 0)
            ::close(copy);
        throw std::runtime_error("cannot read the opened file");
    }
    pdf.processFile(QFile::encodeName(path).constData(), stream, true);
}

// The leaves of pdf's page tree as Qt Pdf's reader walks it; nothing when
// it is not a tree. Throws what qpdf throws.
std::optional<qsizetype> listedLeaves(QPDF &pdf)
{
    ObjectsByNumber objects(pdf);
    QPDFObjectHandle catalog = dictionaryOf(objects.resolve(pdf.getTrailer().getKey("/Root")));
    if (catalog.isNull())
        catalog = pdf.getRoot();
    QPDFObjectHandle root = objects.resolve(catalog.getKey("/Pages"));
    if (!dictionaryOf(root).isDictionary())
        return std::nullopt;
    // A node with /Kids is an inner node, whatever its /Type says: that
    // is how the renderer tells them apart. Nodes are told apart by
    // number, as the renderer does.
    std::set<int> innerNodes;
    struct Pending
    {
        QPDFObjectHandle node; // a node, or an array of kids reached by reference
        int depth = 0;
    };
    std::vector<Pending> pending{{root, 0}};
    qsizetype leaves = 0;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > kPageTreeMaxDepth || (node.isIndirect() && !innerNodes.insert(node.getObjGen().getObj()).second))
            return std::nullopt;
        // The pages of an array reached among the kids are not the tree's
        // own: the renderer only walks through it.
        const bool ownKids = !node.isArray();
        const std::vector<QPDFObjectHandle> kids = ownKids ? listedKids(objects, dictionaryOf(node).getKey("/Kids"))
                                                           : node.getArrayAsVector();
        for (QPDFObjectHandle listed : kids) {
            QPDFObjectHandle kid = objects.resolve(listed);
            if (kid.isArray()) {
                if (kid.isIndirect())
                    pending.push_back({kid, depth + 1});
                continue;
            }
            QPDFObjectHandle dictionary = dictionaryOf(kid);
            if (dictionary.isNull())
                continue;
            if (!objects.resolve(dictionary.getKey("/Kids")).isNull())
                pending.push_back({kid, depth + 1});
            else if (ownKids && kid.isDictionary())
                ++leaves;
        }
    }
    return leaves;
}

} // namespace

PdfPageTreeCount pdfPageTreeLeafCount(const OpenedFile &file, const QString &path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        processOpenedFile(pdf, file, path);
        // Qt Pdf's walk first, over the file's own tree, which the reading
        // then mends in place.
        const std::optional<qsizetype> leaves = listedLeaves(pdf);
        if (!leaves)
            return {};
        const PageTreeReading reading = readPageTree(pdf);
        return {qsizetype(reading.pages), reading.mended || *leaves != reading.pages, false};
    } catch (const QPDFExc &e) {
        PdfPageTreeCount refused;
        refused.locked = e.getErrorCode() == qpdf_e_password;
        return refused;
    } catch (const std::exception &error) {
        // qpdf's own errors and damage it cannot mend: nothing to show.
        Log::w(QStringLiteral("页面树读取失败"), LogError(error));
        return {};
    }
}

std::optional<QByteArray> pdfRewrittenByQpdf(const OpenedFile &file, const QString &path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        processOpenedFile(pdf, file, path);
        readPageTree(pdf);
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // In memory only: Qt Pdf never tries an empty password as the
        // owner's, which qpdf opened the file with.
        writer.setPreserveEncryption(false);
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        // qpdf's reading of a reference Qt Pdf reads otherwise (an old
        // generation of a reused number) may make a loop of its own there.
        QPDF rewrite;
        rewrite.setSuppressWarnings(true);
        rewrite.processMemoryFile(QFile::encodeName(path).constData(),
                                  reinterpret_cast<const char *>(buffer->getBuffer()), buffer->getSize());
        if (!listedLeaves(rewrite))
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &error) {
        // qpdf cannot mend it either: the file reads as damaged.
        Log::w(QStringLiteral("页面树重写失败"), LogError(error));
        return std::nullopt;
    }
}
