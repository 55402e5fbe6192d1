#include "features/document_tools/pdf/pdf_page_tree.h"

#include <QtCore/QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Balanced trees of a few kids per node need a handful of levels.
constexpr int kPageTreeMaxDepth = 256;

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

} // namespace

PdfPageTreeCount pdfPageTreeLeafCount(const OpenedFile &file, const QString &path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        processOpenedFile(pdf, file, path);
        QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
        if (!root.isDictionary())
            return {};
        // A node with /Kids is an inner node, whatever its /Type says: that
        // is how the renderer tells them apart.
        std::set<QPDFObjGen> innerNodes;
        std::vector<std::pair<QPDFObjectHandle, int>> pending{{root, 0}};
        qsizetype leaves = 0;
        while (!pending.empty()) {
            auto [node, depth] = pending.back();
            pending.pop_back();
            if (depth > kPageTreeMaxDepth || (node.isIndirect() && !innerNodes.insert(node.getObjGen()).second))
                return {};
            QPDFObjectHandle kids = node.getKey("/Kids");
            if (!kids.isArray())
                continue;
            for (QPDFObjectHandle kid : kids.getArrayAsVector()) {
                if (!kid.isDictionary())
                    continue;
                if (kid.hasKey("/Kids"))
                    pending.emplace_back(kid, depth + 1);
                else
                    ++leaves;
            }
        }
        return {leaves, false};
    } catch (const QPDFExc &e) {
        return {std::nullopt, e.getErrorCode() == qpdf_e_password};
    } catch (const std::exception &) {
        // qpdf's own errors and damage it cannot mend: nothing to show.
        return {};
    }
}

std::optional<QByteArray> pdfRewrittenByQpdf(const OpenedFile &file, const QString &path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        processOpenedFile(pdf, file, path);
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &) {
        // qpdf cannot mend it either: the file reads as damaged.
        return std::nullopt;
    }
}
