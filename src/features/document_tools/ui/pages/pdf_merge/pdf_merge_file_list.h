#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

class ProviderContainer;
class QWidget;
class ResponsiveDialog;

// One entry of the merge list. `entryId` is the list's own identity, so two
// entries of the same file stay apart.
struct PDFFile
{
    int entryId = 0;
    QString name;
    QString path;
    qint64 size = 0;
    int pageCount = 0;
    std::optional<QString> pageRange;
    // Why the file could not be read when it was added (damaged, no access):
    // its card is marked and a merge names it instead of starting.
    std::optional<QString> problem;

    QString formattedSize() const;
    bool operator==(const PDFFile &) const = default;
};

// The merge list's cards: card() builds one per entry (handle, PDF box,
// name, size and page tag, or the "unreadable" mark with the reason as its
// tooltip, and the range, preview and delete buttons); their buttons are
// told by the signals, with the entry's id.
class PdfMergeFileCards final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfMergeFileCards)

public:
    PdfMergeFileCards(ProviderContainer &container, const ThemeData &theme, QObject *parent = nullptr);
    ~PdfMergeFileCards() override;

    QWidget *card(const PDFFile &file);

Q_SIGNALS:
    void rangeRequested(int entryId);
    void previewRequested(int entryId);
    void removeRequested(int entryId);

private:
    ProviderContainer &m_container;
    const ThemeData &m_theme;
};

// The page range dialog of one entry; OK hands on the trimmed text.
ResponsiveDialog *openPageRangeDialog(ProviderContainer &container, const ThemeData &theme, QWidget *parent,
                                      const PDFFile &file, std::function<void(const QString &)> onAccepted);
