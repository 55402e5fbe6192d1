#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_models.h"

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class ResponsiveDialog;

// The custom dictionaries of one language: the list with its cards, and one
// dictionary's entry editor with search and pages of 50. Outcomes are
// announced by the hosting page.
class CustomDictionaryView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomDictionaryView)

public:
    static constexpr int kPageSize = 50;

    CustomDictionaryView(ProviderContainer &container, QString language, QWidget *parent = nullptr);
    ~CustomDictionaryView() override;

    const QString &searchQuery() const { return m_query; }
    int pageIndex() const { return m_page; }

    // A card tap: the editor of that dictionary, on its first page, unfiltered.
    void selectDictionary(const QString &id);
    // The back button: list mode; query and page are kept.
    void backToList();
    void setPage(int page);

    ResponsiveDialog *showCreateDictionaryDialog();
    ResponsiveDialog *showDeleteDictionaryDialog(const DictionaryInfo &dictionary);
    ResponsiveDialog *showAddEntryDialog();
    ResponsiveDialog *showEditEntryDialog(const DictionaryEntry &entry);
    ResponsiveDialog *showBatchAddDialog();
    ResponsiveDialog *showImportDictionaryDialog();
    ResponsiveDialog *showExportDialog(const DictionaryInfo &dictionary);
    ResponsiveDialog *showImportTemplateDialog();

    // "1.0" for 1, "0.75" for 0.75.
    static QString weightText(double weight);

private:
    void render();
    void watchEntries();
    void renderEntries(const AsyncValue<DictionaryEntriesResult> &value);
    QWidget *buildList(const QList<DictionaryInfo> &dictionaries);
    QWidget *buildEmpty();
    QWidget *buildCard(const DictionaryInfo &dictionary, QWidget *parent);
    QVBoxLayout *buildCardTexts(const DictionaryInfo &dictionary, QWidget *frame);
    QToolButton *buildCardMenu(const DictionaryInfo &dictionary, QWidget *frame);
    void buildEditor();
    void updateEditor(const DictionaryInfo &dictionary);
    QWidget *buildEntries(const DictionaryEntriesResult &result);
    void buildEntriesFooter(const DictionaryEntriesResult &result, QWidget *box, QVBoxLayout *column);
    ResponsiveDialog *showEntryDialog(const std::optional<DictionaryEntry> &entry);
    QCoro::Task<> exportTo(DictionaryInfo dictionary);
    void replaceBody(QWidget *next);

    ProviderContainer &m_container;
    QString m_language;
    std::optional<QString> m_selectedId;
    QString m_query;
    int m_page = 0;
    std::optional<DictionaryInfo> m_shown;
    AsyncValue<QList<DictionaryInfo>> m_dictionaries;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    // The editor lives as long as the view, so its search field keeps its text.
    QWidget *m_editor = nullptr;
    QLabel *m_editorName = nullptr;
    QLabel *m_editorCount = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_entriesLayout = nullptr;
    QWidget *m_entriesBody = nullptr;
    ProviderWatcher m_listWatcher;
    ProviderWatcher m_entriesWatcher;
};
