#include "features/document_tools/data/services/pdf_page_tree.h"

#include <QtCore/QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace {

// Balanced trees of a few kids per node need a handful of levels.
constexpr int kPageTreeMaxDepth = 256;

} // namespace

std::optional<qsizetype> pdfPageTreeLeafCount(const QString &path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
        if (!root.isDictionary())
            return std::nullopt;
        // A node with /Kids is an inner node, whatever its /Type says: that
        // is how the renderer tells them apart.
        std::set<QPDFObjGen> innerNodes;
        std::vector<std::pair<QPDFObjectHandle, int>> pending{{root, 0}};
        qsizetype leaves = 0;
        while (!pending.empty()) {
            auto [node, depth] = pending.back();
            pending.pop_back();
            if (depth > kPageTreeMaxDepth || (node.isIndirect() && !innerNodes.insert(node.getObjGen()).second))
                return std::nullopt;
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
        return leaves;
    } catch (const std::exception &) {
        // qpdf's own errors and damage it cannot mend: nothing to show.
        return std::nullopt;
    }
}

std::optional<QByteArray> pdfRewrittenByQpdf(const QString &path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
