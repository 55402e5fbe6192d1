#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/ui/widgets/document_drop_zone.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <optional>

class DocumentStartButton;
class PdfPageGridView;
class PdfPreviewLoader;
class ProviderContainer;
class ProcessProgressIndicator;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The widgets both single-PDF pages (split, page extraction) are built from.

struct PdfInfoChip
{
    QString icon;
    QString text;
    QColor color;

    bool operator==(const PdfInfoChip &) const = default;
};

// The loaded file: a PDF icon box, the name (four lines when compact, else
// two) and a row of chips.
class PdfFileInfoCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfFileInfoCard)

public:
    PdfFileInfoCard(const ThemeData &theme, const QColor &accent, QWidget *parent = nullptr);
    ~PdfFileInfoCard() override;

    void setName(const QString &name);
    QString name() const;
    void setChips(const QList<PdfInfoChip> &chips);
    // Marks the file as unreadable, its reason as the mark's tip; nothing
    // clears the mark.
    void setProblem(ProviderContainer &container, const std::optional<QString> &reason);
    QStringList chipTexts() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitName();

    ThemeData m_theme;
    QLabel *m_name = nullptr;
    QWidget *m_chips = nullptr;
    QList<QLabel *> m_chipTexts;
    QList<PdfInfoChip> m_shown;
    QVBoxLayout *m_texts = nullptr;
    QLabel *m_problem = nullptr;
};

struct PdfPagePreviewOptions
{
    QString title;
    // A note beside the title; none leaves it out.
    std::optional<QString> note;
    // A text button at the header's end (the extraction's select-all toggle).
    bool withToggle = false;
};

// The page preview box: header, the loading line while pages render, and the
// grid of page tiles; clicks come out as its signals.
class PdfPagePreviewBox final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfPagePreviewBox)

public:
    PdfPagePreviewBox(const ThemeData &theme, const QColor &accent, PdfPagePreviewOptions options,
                      QWidget *parent = nullptr);
    ~PdfPagePreviewBox() override;

    PdfPageGridView *grid() const { return m_grid; }
    QPushButton *toggleButton() const { return m_toggle; }
    // The bar and its text show only while loading.
    void setLoading(bool loading, double progress, const QString &text);

Q_SIGNALS:
    void toggleClicked();
    void pageClicked(int page);

private:
    QWidget *m_loadingRow = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_loadingText = nullptr;
    QPushButton *m_toggle = nullptr;
    PdfPageGridView *m_grid = nullptr;
};

// The drop zone of a single-PDF page: PDFs only.
struct PdfPreviewZone
{
    QString title;
    QString subtitle;
    QString icon;
    QColor accentColor;
};

// The preview side of a single-PDF page inside the page margin: the drop zone
// without a file, else the file card above the preview box; the result card
// of the last run below either. A tap on the zone asks for a file to pick;
// of the files dropped, the first is handed on.
class PdfPreviewSide final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfPreviewSide)

public:
    PdfPreviewSide(const ThemeData &theme, PdfPreviewZone zone, PdfFileInfoCard *card, PdfPagePreviewBox *preview,
                   QWidget *parent = nullptr);
    ~PdfPreviewSide() override;

    void setFileLoaded(bool loaded);
    // Shows the loader's file: the zone or the card, the card's name, the
    // page tiles and, while they render, the loading line with its text.
    void showFile(const PdfPreviewLoader &file, const QString &loadingText);
    // Replaces the result card; null removes it. Takes over the card.
    void setResultCard(QWidget *card);

Q_SIGNALS:
    void pickRequested();
    void fileDropped(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
    QStackedWidget *m_stack = nullptr;
    DocumentDropZone *m_zone = nullptr;
    PdfFileInfoCard *m_card = nullptr;
    PdfPagePreviewBox *m_preview = nullptr;
    QWidget *m_result = nullptr;
};

// The option side of a single-PDF page: a scrolling column with a 24 px
// margin, and a fixed bottom bar with the progress while working and the
// start button.
class PdfOptionsColumn final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfOptionsColumn)

public:
    PdfOptionsColumn(const ThemeData &theme, DocumentStartButton *start, QWidget *parent = nullptr);
    ~PdfOptionsColumn() override;

    QVBoxLayout *column() const { return m_column; }
    QWidget *content() const { return m_content; }
    DocumentStartButton *startButton() const { return m_start; }
    ProcessProgressIndicator *progress() const { return m_progress; }
    // Shows the progress above the button while working.
    void setProgress(bool working, double progress, const QString &message);

private:
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    ProcessProgressIndicator *m_progress = nullptr;
    DocumentStartButton *m_start = nullptr;
};

// Fills a single-PDF option panel with its column: `start`, named for the
// tool (the panel connects its clicks), fixed below; the heading on top of
// the column.
PdfOptionsColumn *buildPdfOptionsColumn(QWidget *panel, const ThemeData &theme, const QString &tool,
                                        DocumentStartButton *start, const QString &headingIcon, const QString &heading);
// The panel heading: an icon and a bold title.
QWidget *buildPdfPanelHeading(const ThemeData &theme, const QString &icon, const QString &title,
                              QWidget *parent = nullptr);
// A tinted box with an info icon and a line of text; its label is named.
QWidget *buildPdfSummaryBox(const ThemeData &theme, const QString &objectName, QLabel **label,
                            QWidget *parent = nullptr);
