// Prints the page sizes Qt Pdf reads in one PDF, one "width height" line in
// points per page; exits 1 when Qt Pdf cannot load it. The corpus run asks
// it in a process of its own: on some damaged page trees Qt Pdf's load
// never returns, and a stuck child is ended where a stuck thread is not.
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>
#include <QtPdf/QPdfDocument>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    QPdfDocument document;
    if (document.load(arguments.at(1)) != QPdfDocument::Error::None)
        return 1;
    QTextStream out(stdout);
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF size = document.pagePointSize(page);
        out << QString::number(size.width(), 'g', 17) << ' ' << QString::number(size.height(), 'g', 17) << '\n';
    }
    return 0;
}
