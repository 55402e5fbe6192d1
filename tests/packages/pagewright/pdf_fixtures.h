#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSizeF>
#include <QtCore/QString>

// Small real PDFs written with qpdf, and checks of written PDFs.
QList<double> widthsFrom(double first, int count);
// One page per width (height 300 pt); aes256 encrypts with an empty user
// password and the owner password "owner", every permission allowed.
QByteArray makePdf(const QList<double> &widths, bool aes256 = false);
// As makePdf, encrypted with AES-256 so that it opens only with the user
// password "user" or the owner password; an empty owner password is what
// a reader opens it with when given none (qpdf does, Qt Pdf does not).
QByteArray makeLockedPdf(const QList<double> &widths, const char *ownerPassword = "owner");
// One page per size in points, each with a blue 50 pt square 10 pt from its
// lower left corner.
QByteArray makePdfPages(const QList<QSizeF> &sizes);
// A PDF of the given objects (numbered from 1, the first the catalogue)
// with a correct cross-reference table, for page trees no writer makes.
QByteArray rawPdfOf(const QList<QByteArray> &objects);
// One page of the given /MediaBox ("x0 y0 x1 y1", as written), filled blue
// edge to edge.
QByteArray makeFilledPagePdf(const QByteArray &mediaBox);
// Three pages, 201, 202 and 203 pt wide (objects 4, 6 and 8, a font object
// 3), listed by a root whose /Kids and /Count are given.
QByteArray makePageTreePdf(const QByteArray &kids, int count);
// A document like a text book: A4 pages of 60 compressed text lines that
// share one embedded font stream, and a picture imageSide pixels square on
// every imageEvery-th page (0: none). seed varies the text and pictures.
QByteArray makeBookPdf(int pages, int imageEvery = 10, int seed = 0, int imageSide = 128);
// One page with a line of text in a layer that the document hides ("Hidden
// text", /OC /oc1 in its content, hidden by the catalog's default
// configuration) and a visible line outside it; with hidden false the layer
// is "Shown text" and shown.
QByteArray makeLayeredPdf(bool hidden = true);
// The layers (by /Name) the pages' resources name, each with whether the
// catalog's default configuration hides it; a layer missing from the
// catalog's /OCProperties counts as shown.
QMap<QString, bool> pageLayersHidden(const QByteArray &pdf);
QList<double> pageWidths(const QByteArray &pdf);
QList<double> pageHeights(const QByteArray &pdf);
bool pdfIsEncrypted(const QByteArray &pdf);
// Runs qpdf's --check; the message holds its output when it fails.
bool qpdfCheck(const QByteArray &pdf, QString *message = nullptr);

// What a page holds, for checks of generated documents.
struct PdfPageLook
{
    QList<double> mediaBox;
    QString mediaBoxText;
    QString contents;
    QString imageFilter;
    QByteArray imageRawData;
};
QList<PdfPageLook> inspectPages(const QByteArray &pdf);
// Each page's content streams as they are stored: their /Filter (unparsed)
// and their bytes before decoding, which hold also what no filter decodes.
struct PdfStoredContents
{
    QString filter;
    QByteArray bytes;

    bool operator==(const PdfStoredContents &) const = default;
};
QList<QList<PdfStoredContents>> storedPageContents(const QByteArray &pdf);

// A tmpfs on a folder for the test's life, where PDF outputs meet a full disk
// (a small one) or a folder that refuses every write, also to root (a
// read-only one). Needs the right to mount: check mounted().
class PdfScratchMount final
{
public:
    PdfScratchMount(const QString &folder, const char *options, bool readOnly);
    ~PdfScratchMount();
    PdfScratchMount(const PdfScratchMount &) = delete;
    PdfScratchMount &operator=(const PdfScratchMount &) = delete;

    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};
