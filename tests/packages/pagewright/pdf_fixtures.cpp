/*
 * Builds small PDF documents in memory for tests and reads facts back out of PDF bytes through
 * qpdf. Builders either assemble a QPDF object graph and let QPDFWriter serialise it, or spell out
 * the objects as text and leave rawPdfOf to add the cross-reference table, which keeps exact
 * control over the syntax. The functions that inspect page trees or encryption start with parse
 * and work on a document that borrows its caller's string. PdfScratchMount stands apart: it holds
 * a tmpfs mount for as long as the object lives.
 */
#include "pdf_fixtures.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/mount.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {
// Opens the bytes without a password, so a file whose user password is not empty makes qpdf throw.
// The QPDF reads from keep on demand instead of copying it, so keep must stay unchanged and
// outlive the result; callers declare it first so that it is destroyed last.
std::shared_ptr<QPDF> parse(const QByteArray &bytes, std::string &keep)
{
    keep.assign(bytes.constData(), size_t(bytes.size()));
    auto pdf = std::make_shared<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processMemoryFile("fixture", keep.data(), keep.size());
    return pdf;
}

// Measures each page's box, inherited ones included, as differences between corners: [100 50 300
// 250] gives width 200 and height 200. Page rotation is not applied.
QList<double> boxes(const QByteArray &bytes, bool width)
{
    std::string keep;
    auto pdf = parse(bytes, keep);
    QList<double> out;
    for (auto &page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
        const auto box = page.getMediaBox(true).getArrayAsRectangle();
        out.append(width ? box.urx - box.llx : box.ury - box.lly);
    }
    return out;
}
} // namespace

// widthsFrom(200, 3) gives 200, 201, 202, so each page can be recognised by its width; a count of
// zero or less gives an empty list.
QList<double> widthsFrom(double first, int count)
{
    QList<double> out;
    for (int i = 0; i < count; ++i)
        out.append(first + i);
    return out;
}

namespace {

// With aes256 and the default empty user password the file is encrypted yet still opens without a
// password, so parse can read it. Both passwords are ignored when aes256 is false.
QByteArray writePages(const QList<QSizeF> &sizes, bool aes256, const char *userPassword = "",
                      const char *ownerPassword = "owner")
{
    QPDF pdf;
    pdf.emptyPDF();
    for (const QSizeF &size : sizes) {
        // std::to_string writes plain decimals, such as 200.000000, never an exponent, which PDF
        // number syntax does not allow.
        QPDFObjectHandle page =
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(size.width()) + " "
                                    + std::to_string(size.height()) + "] /Resources << >> >>");
        page.replaceKey("/Contents", pdf.newStream("0 0 1 rg 10 10 50 50 re f"));
        // The false argument appends the page at the end, keeping pages in the order of sizes.
        pdf.addPage(pdf.makeIndirectObject(page), false);
    }
    QPDFWriter writer(pdf);
    // The output target has to be chosen before write(), and the buffer can be fetched only after
    // it.
    writer.setOutputMemory();
    if (aes256)
        writer.setR6EncryptionParameters(userPassword, ownerPassword, true, true, true, true, true, true, qpdf_r3p_full,
                                         true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    // This constructor copies the bytes, so the result does not depend on the writer's buffer.
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

} // namespace

QByteArray makePdf(const QList<double> &widths, bool aes256)
{
    QList<QSizeF> sizes;
    for (double w : widths)
        sizes.append(QSizeF(w, 300));
    return writePages(sizes, aes256);
}

// Requires the password "user" to open, so the parse-based readers here throw on its result.
QByteArray makeLockedPdf(const QList<double> &widths, const char *ownerPassword)
{
    QList<QSizeF> sizes;
    for (double w : widths)
        sizes.append(QSizeF(w, 300));
    return writePages(sizes, true, "user", ownerPassword);
}

QByteArray makePdfPages(const QList<QSizeF> &sizes)
{
    return writePages(sizes, false);
}

// Numbers objects by position, so objects[0] becomes "1 0 obj" and must be the catalog, because
// the trailer names 1 0 R as root. Bodies are inserted as given, so references and stream lengths
// inside them must already be right.
QByteArray rawPdfOf(const QList<QByteArray> &objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended. The first is 9, the length of the
        // header line, and ends up as "0000000009 00000 n ".
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    // Every table entry must be exactly 20 bytes, which is why a space precedes the newline. The
    // count is one higher than the number of objects because entry 0 heads the free list.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

// Paints the whole media box blue, wherever its origin lies: "10 20 110 220" yields "10 20 100 200
// re". The numbers must be separated by single spaces, since a double space would produce an empty
// piece and shift the later ones.
QByteArray makeFilledPagePdf(const QByteArray &mediaBox)
{
    const QList<QByteArray> corners = mediaBox.split(' ');
    const auto at = [&corners](int i) { return corners.value(i).toDouble(); };
    const QByteArray content = "0 0 1 rg " + corners.value(0) + ' ' + corners.value(1) + ' '
                               + QByteArray::number(at(2) - at(0)) + ' ' + QByteArray::number(at(3) - at(1)) + " re f";
    return rawPdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Contents 4 0 R >>",
                     "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

// Puts kids and count into the page tree unchecked, so the two may disagree, or kids may repeat a
// page or name the font, object 3. The pages are objects 4, 6 and 8, with widths 201, 202 and 203,
// and are written whether or not kids mentions them.
QByteArray makePageTreePdf(const QByteArray &kids, int count)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>",
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (int i = 0; i < 3; ++i) {
        const QByteArray drawing = "0 g 10 10 " + QByteArray::number(20 + i) + " 20 re f";
        // A page's content stream directly follows it. At i = 0 the list holds three objects, so
        // the page becomes object 4 and its stream 3 + 2 = 5.
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(201 + i) + " 100] /Contents "
                       + QByteArray::number(objects.size() + 2) + " 0 R >>"
                << "<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing + "\nendstream";
    }
    return rawPdfOf(objects);
}

// The same arguments always give the same pages and noise, since all variation comes from seed.
QByteArray makeBookPdf(int pages, int imageEvery, int seed, int imageSide)
{
    QPDF pdf;
    pdf.emptyPDF();
    // Noise does not compress, as glyph outlines and photos hardly do.
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    // Unsigned arithmetic wraps by definition, so the sequence is repeatable. The byte comes from
    // bits 16 to 23 because the low bits of such a generator repeat after short cycles.
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return char((state >> 16) & 0xff);
    };
    std::string fontData(40000, '\0');
    for (char &c : fontData)
        c = next();
    // Being indirect, the font and its 40000 bytes are stored once and shared by every page.
    QPDFObjectHandle font =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    font.replaceKey("/FontFile", pdf.newStream(fontData));
    for (int p = 0; p < pages; ++p) {
        std::string content = "BT /F1 10 Tf 12 TL 50 780 Td\n";
        for (int line = 0; line < 60; ++line)
            content += "(Line " + std::to_string(line) + " of page " + std::to_string(p + 1)
                       + ": the quick brown fox jumps over the lazy dog " + std::to_string(seed + p * line)
                       + ") Tj T*\n";
        content += "ET\n";
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", font);
        resources.replaceKey("/Font", fonts);
        // With imageEvery 3, pages 0, 3 and 6 get an image. Testing for a positive value first
        // avoids dividing by zero and lets zero or less mean no images.
        if (imageEvery > 0 && p % imageEvery == 0) {
            // Three bytes per RGB pixel: a side of 100 takes 30000 bytes. Widening before
            // multiplying keeps large sides from overflowing int.
            std::string pixels(size_t(imageSide) * size_t(imageSide) * 3, '\0');
            for (char &c : pixels)
                c = next();
            QPDFObjectHandle image = pdf.newStream(pixels);
            const std::string side = std::to_string(imageSide);
            image.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width " + side + " /Height "
                                                      + side + " /ColorSpace /DeviceRGB /BitsPerComponent 8 >>"));
            QPDFObjectHandle objects = QPDFObjectHandle::newDictionary();
            objects.replaceKey("/Im1", image);
            resources.replaceKey("/XObject", objects);
            // Added after ET because an image may not be painted inside a text object. The matrix
            // fixes the drawn size at 200 points, whatever the pixel count.
            content += "q 200 0 0 200 300 50 cm /Im1 Do Q\n";
        }
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>");
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", pdf.newStream(content));
        pdf.addPage(pdf.makeIndirectObject(page), false);
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

QList<double> pageWidths(const QByteArray &pdf)
{
    return boxes(pdf, true);
}

QList<double> pageHeights(const QByteArray &pdf)
{
    return boxes(pdf, false);
}

// Reports encryption only for files that open with an empty password; others throw from parse
// instead of returning true.
bool pdfIsEncrypted(const QByteArray &bytes)
{
    std::string keep;
    return parse(bytes, keep)->isEncrypted();
}

// Runs qpdf's own check and, if message is given, hands back what it logged. If the temporary file
// cannot be opened, message is left untouched.
bool qpdfCheck(const QByteArray &pdf, QString *message)
{
    QTemporaryFile file;
    if (!file.open())
        return false;
    file.write(pdf);
    // qpdf reopens the file by name, so buffered bytes must reach it first.
    file.flush();
    const std::string path = file.fileName().toStdString();
    std::string output;
    // The sink writes into output by reference, gathering info, warnings and errors in one string
    // instead of on the console.
    auto sink = std::make_shared<Pl_String>("check", nullptr, output);
    auto logger = QPDFLogger::create();
    logger->setInfo(sink);
    logger->setWarn(sink);
    logger->setError(sink);
    QPDFJob job;
    job.setLogger(logger);
    // The closing nullptr is required: initializeFromArgv finds the end of the arguments by it.
    const char *argv[] = {"qpdf", "--check", path.c_str(), nullptr};
    try {
        job.initializeFromArgv(argv);
        job.run();
    } catch (const std::exception &e) {
        output += e.what();
        if (message)
            *message = QString::fromStdString(output);
        return false;
    }
    if (message)
        *message = QString::fromStdString(output);
    // qpdf exits with 3 for warnings alone, so a file with mere warnings fails too.
    return job.getExitCode() == 0;
}

QList<PdfPageLook> inspectPages(const QByteArray &bytes)
{
    std::string keep;
    auto pdf = parse(bytes, keep);
    QList<PdfPageLook> out;
    for (auto &page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
        PdfPageLook look;
        // Looks only at the page's own key, unlike boxes, so an inherited box shows up as "null".
        // The unparsed text keeps the number spelling, telling 200 from 200.000000.
        QPDFObjectHandle box = page.getObjectHandle().getKey("/MediaBox");
        look.mediaBoxText = QString::fromStdString(box.unparse());
        for (auto &item : box.getArrayAsVector())
            look.mediaBox.append(item.getNumericValue());
        std::string contents;
        for (auto &stream : page.getPageContents()) {
            // Decoded data, joined with nothing in between: streams "q" and "Q" come out as "qQ".
            auto data = stream.getStreamData();
            contents.append(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
        }
        look.contents = QString::fromStdString(contents);
        // The images come sorted by resource name and the loop stops after the first, so /Im1 wins
        // over /Im2. A filter given as an array leaves imageFilter empty.
        for (auto &[name, image] : page.getImages()) {
            Q_UNUSED(name);
            QPDFObjectHandle filter = image.getDict().getKey("/Filter");
            look.imageFilter = filter.isName() ? QString::fromStdString(filter.getName()) : QString();
            auto raw = image.getRawStreamData();
            look.imageRawData = QByteArray(reinterpret_cast<const char *>(raw->getBuffer()), qsizetype(raw->getSize()));
            break;
        }
        out.append(look);
    }
    return out;
}

// Keeps streams separate and undecoded, where inspectPages decodes and joins them. A stream
// without a filter reports "null", and a page without contents gives an empty inner list.
QList<QList<PdfStoredContents>> storedPageContents(const QByteArray &bytes)
{
    std::string keep;
    auto pdf = parse(bytes, keep);
    QList<QList<PdfStoredContents>> out;
    for (auto &page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
        QList<PdfStoredContents> streams;
        for (auto &stream : page.getPageContents()) {
            auto raw = stream.getRawStreamData();
            streams.append({QString::fromStdString(stream.getDict().getKey("/Filter").unparse()),
                            QByteArray(reinterpret_cast<const char *>(raw->getBuffer()), qsizetype(raw->getSize()))});
        }
        out.append(streams);
    }
    return out;
}

// Both variants draw the same two lines of text; hidden changes only the layer's name and whether
// /OFF lists it.
QByteArray makeLayeredPdf(bool hidden)
{
    QPDF pdf;
    pdf.emptyPDF();
    // The layer must be indirect, because /Properties, /OCGs and /OFF have to refer to one and the
    // same object.
    QPDFObjectHandle layer = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        hidden ? "<< /Type /OCG /Name (Hidden text) >>" : "<< /Type /OCG /Name (Shown text) >>"));
    QPDFObjectHandle font =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 200] >>");
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
    properties.replaceKey("/oc1", layer);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    resources.replaceKey("/Properties", properties);
    page.replaceKey("/Resources", resources);
    // The second line belongs to the layer through /oc1, which the page's /Properties maps to it;
    // the first is outside any layer.
    page.replaceKey("/Contents", pdf.newStream("BT /F1 12 Tf 20 150 Td (This text is visible.) Tj ET\n"
                                               "/OC /oc1 BDC BT /F1 12 Tf 20 100 Td (This text is not visible.) Tj "
                                               "ET EMC\n"));
    pdf.addPage(pdf.makeIndirectObject(page), false);
    QPDFObjectHandle groups = QPDFObjectHandle::newArray({layer});
    QPDFObjectHandle config = QPDFObjectHandle::newDictionary();
    config.replaceKey("/OFF", hidden ? QPDFObjectHandle::newArray({layer}) : QPDFObjectHandle::newArray());
    config.replaceKey("/Order", QPDFObjectHandle::newArray({layer}));
    QPDFObjectHandle optional = QPDFObjectHandle::newDictionary();
    optional.replaceKey("/OCGs", groups);
    optional.replaceKey("/D", config);
    pdf.getRoot().replaceKey("/OCProperties", optional);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// Maps each layer name found in page resources to whether the default configuration turns it off
// through /OFF. Layers no page refers to are left out.
QMap<QString, bool> pageLayersHidden(const QByteArray &bytes)
{
    std::string keep;
    auto pdf = parse(bytes, keep);
    QPDFObjectHandle optional = pdf->getRoot().getKey("/OCProperties");
    QPDFObjectHandle config = optional.isDictionary() ? optional.getKey("/D") : QPDFObjectHandle::newNull();
    // Compares object and generation numbers, so two layers with equal contents still count as
    // different.
    auto holds = [](QPDFObjectHandle array, QPDFObjectHandle item) {
        if (!array.isArray())
            return false;
        for (QPDFObjectHandle other : array.getArrayAsVector())
            if (other.getObjGen() == item.getObjGen())
                return true;
        return false;
    };
    QMap<QString, bool> out;
    for (auto &page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
        QPDFObjectHandle properties = page.getAttribute("/Resources", false).getKey("/Properties");
        if (!properties.isDictionary())
            continue;
        for (auto &[name, layer] : properties.getDictAsMap()) {
            Q_UNUSED(name);
            if (!layer.isDictionary() || !layer.getKey("/Type").isNameAndEquals("/OCG"))
                continue;
            // A layer missing from /OCGs counts as shown, even if /OFF names it.
            const bool listed = optional.isDictionary() && holds(optional.getKey("/OCGs"), layer);
            const bool hidden = listed && config.isDictionary() && holds(config.getKey("/OFF"), layer);
            const QString layerName = QString::fromStdString(layer.getKey("/Name").getUTF8Value());
            // A name counts as hidden only if every layer found under it is: true then false gives
            // false, and later hits cannot turn it back.
            out[layerName] = out.value(layerName, true) && hidden;
        }
    }
    return out;
}

// The mount point must exist before mounting, hence mkpath first. Mounting normally needs elevated
// privileges; on failure m_mounted stays false and the destructor leaves the folder alone.
PdfScratchMount::PdfScratchMount(const QString &folder, const char *options, bool readOnly)
    : m_folder(QFile::encodeName(folder))
{
    QDir().mkpath(folder);
    m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, options) == 0;
}

PdfScratchMount::~PdfScratchMount()
{
    // MNT_DETACH takes the mount out of the tree even while files on it are open, where a plain
    // unmount would fail as busy. The folder itself remains.
    if (m_mounted)
        ::umount2(m_folder.constData(), MNT_DETACH);
}
