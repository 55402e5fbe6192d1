#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/pdf/pdf_work.h"
#include "features/document_tools/ui/widgets/document_drop_zone.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

#include <exception>
#include <functional>
#include <optional>

class ProviderContainer;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The widgets the PDF tool pages share around their own content.

// App bar: back button (pops the page, or runs onBack when given), the title
// cut with an ellipsis, and a row for the page's actions (returned through
// `actions`).
QWidget *buildDocumentAppBar(ProviderContainer &container, const ThemeData &theme, const QString &title, QWidget *page,
                             QHBoxLayout **actions, std::function<void()> onBack = {});
// The frame of a PDF tool page: the page named `objectName` on the surface
// colour, and its column (no margins) with the app bar on top; the page adds
// its body below.
QVBoxLayout *buildDocumentPageColumn(ProviderContainer &container, const ThemeData &theme, QWidget *page,
                                     const QString &objectName, const QString &title, QHBoxLayout **actions);
// Replaces the title of a bar made by buildDocumentAppBar.
void setDocumentAppBarTitle(QWidget *bar, const QString &title);
// The card above an empty page's drop zone: icon box, title, description.
QWidget *buildDocumentFeatureHeader(const ThemeData &theme, const QString &icon, const QString &title,
                                    const QString &description, const QColor &accent, QWidget *parent = nullptr);
// An empty page: the feature header above a drop zone that fills the rest
// (returned through `zone`, for the page to connect).
QWidget *buildDocumentEmptyState(const ThemeData &theme, const QString &objectName, const QString &headerIcon,
                                 const QString &title, const QString &description, DocumentDropZoneOptions zoneOptions,
                                 DocumentDropZone **zone);
// A tinted box with an info icon and one line of help.
QWidget *buildDocumentHintBox(const ThemeData &theme, const QString &text, QWidget *parent = nullptr);
// A frameless, unfilled vertical scroll area around content, sized to it in
// width and never a tab stop itself.
QScrollArea *makeDocumentScroll(QWidget *content, QWidget *parent = nullptr);
// The mark of a file that cannot be read ("无法读取"), with why as its tip:
// on the merge list's cards and the split and extract pages' file card.
QLabel *makeDocumentUnreadableMark(ProviderContainer &container, const ThemeData &theme, const QString &reason,
                                   QWidget *parent);
// Why a PDF just added cannot be worked on (locked, damaged, without pages,
// refused), from its facts; nothing when they read, were stopped, or the
// engine is missing (said once for the page instead).
std::optional<QString> documentProblemText(ProviderContainer &container, const PdfResult &facts);

// A failed PDF result as the user reads it, the one sentence every PDF page
// shows for it: what happened to which file, in the interface language; the
// work's own text when it gave one itself. Empty for a success.
QString documentFailureText(ProviderContainer &container, const PdfResult &result);
// File names as a sentence lists them in the interface language: “a.pdf”、“b.pdf”.
QString quotedDocumentNames(ProviderContainer &container, const QStringList &names);

// A three-quarter ring turned by angle degrees, for busy buttons.
QIcon documentSpinnerIcon(const QColor &color, int angle, int size = 20);

// The platform's pickers with a title; a cancel (or no picker) gives nothing.
QCoro::Task<QStringList> pickDocumentFiles(QStringList extensions, QString title);
QCoro::Task<std::optional<QString>> pickDocumentFile(QStringList extensions, QString title);
QCoro::Task<std::optional<QString>> pickDocumentFolder(QString title, QString initialDirectory = {});
QCoro::Task<std::optional<QString>> pickDocumentSavePath(QString suggestedName, QStringList extensions, QString title,
                                                         QString initialDirectory = {});

// How an output row reads without and with a target; empty texts take the
// output folder's.
struct OutputSelectorLook
{
    QString emptyIcon = QStringLiteral("folder");
    QString setIcon = QStringLiteral("folder_open");
    QString emptyText;
    QString setText;
};

// The output folder row of a settings panel: a prompt without a folder; the
// folder's name and a clear button with one. With another look it serves a
// save path the same way (the file's name shows).
class OutputFolderSelector final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutputFolderSelector)

public:
    OutputFolderSelector(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr,
                         OutputSelectorLook look = {});
    ~OutputFolderSelector() override;

    void setFolder(const std::optional<QString> &folder);
    QString folderLabel() const;

Q_SIGNALS:
    void tapped();
    void clearRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    OutputSelectorLook m_look;
    std::optional<QString> m_folder;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_chevron = nullptr;
    QToolButton *m_clear = nullptr;
};

// Label and value rows separated by lines; a compact width puts each value
// under its label.
class DocumentStatsBox final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentStatsBox)

public:
    DocumentStatsBox(const ThemeData &theme, const QStringList &labels, QWidget *parent = nullptr);
    ~DocumentStatsBox() override;

    void setValue(int row, const QString &value);
    QString value(int row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeRows();

    QList<QLabel *> m_labels;
    QList<QLabel *> m_values;
    int m_compact = -1;
};

// The full-width start button of a settings panel, in the error colour: an
// icon and a text while idle, a turning ring and the busy text (disabled)
// while working.
class DocumentStartButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentStartButton)

public:
    // Without colours it is drawn in the error colour.
    DocumentStartButton(const ThemeData &theme, const QString &icon, const QString &idleText, const QString &busyText,
                        QWidget *parent = nullptr, const QColor &background = {}, const QColor &foreground = {});
    ~DocumentStartButton() override;

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    void drawSpinner();

    QColor m_foreground;
    QString m_icon;
    QString m_idleText;
    QString m_busyText;
    bool m_busy = false;
    int m_angle = 0;
    QTimer *m_spin = nullptr;
};
