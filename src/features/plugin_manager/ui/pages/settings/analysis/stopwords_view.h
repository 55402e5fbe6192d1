#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QVBoxLayout;
class ResponsiveDialog;

// The filtered stop words as rows of four. Filtering keeps positions into
// the word list, so a keystroke over tens of thousands of words copies none.
class StopwordRowsModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int kWordsPerRow = 4;
    // Qt::UserRole: the row's words as a QStringList.
    static constexpr int WordsRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    void setWords(QStringList words);
    // Words containing query exactly as typed (case matters); all for "".
    void setQuery(const QString &query);

    int totalCount() const { return int(m_words.size()); }
    int filteredCount() const { return int(m_filtered.size()); }
    QStringList wordsOfRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter();

    QStringList m_words;
    QString m_query;
    QList<int> m_filtered;
};

// Paints a row's words as chips in a wrapping line (8 apart both ways), each
// with a small close mark; a click on a mark asks to remove that word.
class StopwordChipDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The chip and close-mark rectangles of a row laid out in rect.
    struct ChipGeometry
    {
        QRect chip;
        QRect close;
    };
    static QList<ChipGeometry> layoutChips(const QRect &rect, const QStringList &words, const QFontMetrics &metrics);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

Q_SIGNALS:
    void removeRequested(const QString &word);
};

// The stop words of one language with a live filter, add and import.
// Outcomes are announced by the hosting page.
class StopwordsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopwordsView)

public:
    StopwordsView(ProviderContainer &container, QString language, QWidget *parent = nullptr);
    ~StopwordsView() override;

    ResponsiveDialog *showAddStopwordDialog();
    ResponsiveDialog *showImportStopwordsDialog();

    // Parts of text between runs of white space.
    static QStringList splitStopwords(const QString &text);

    StopwordRowsModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    void removeWord(const QString &word);

private:
    void render(const AsyncValue<QStringList> &value);
    void buildData();
    void refresh();

    ProviderContainer &m_container;
    QString m_language;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    // The data pane lives as long as the view, so the filter keeps its text.
    QWidget *m_data = nullptr;
    QLineEdit *m_filter = nullptr;
    QLabel *m_count = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    StopwordRowsModel *m_model = nullptr;
    // The add dialog's text outlives the dialog until it is sent or cancelled.
    QString m_addDraft;
    ProviderWatcher m_watcher;
};
