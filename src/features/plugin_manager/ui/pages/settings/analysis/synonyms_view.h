#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_models.h"

#include <QtWidgets/QWidget>

#include <functional>

class ResponsiveDialog;
class QVBoxLayout;

// The synonym groups of one language in the active space, with add, edit,
// delete and import. Outcomes are announced by the hosting page.
class SynonymsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SynonymsView)

public:
    SynonymsView(ProviderContainer &container, QString language, QWidget *parent = nullptr);
    ~SynonymsView() override;

    ResponsiveDialog *showAddSynonymDialog();
    ResponsiveDialog *showEditSynonymDialog(const SynonymGroup &group);
    ResponsiveDialog *showDeleteSynonymDialog(const SynonymGroup &group);
    ResponsiveDialog *showImportSynonymDialog();

    // The synonyms text split at runs of commas, full-width commas and blanks.
    static QStringList splitSynonyms(const QString &text);

private:
    struct SynonymDialogTexts
    {
        QString objectName;
        QString title;
        QString synonymsLabel;
        QString confirm;
    };
    ResponsiveDialog *showSynonymDialog(const SynonymDialogTexts &texts, const SynonymGroup &initial,
                                        std::function<void(QString, QStringList)> onConfirm);
    void render(const AsyncValue<QList<SynonymGroup>> &value);
    QWidget *buildList(const QList<SynonymGroup> &groups);
    QWidget *buildGroupCard(const SynonymGroup &group, QWidget *parent);
    QWidget *buildEmpty();

    ProviderContainer &m_container;
    QString m_language;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    ProviderWatcher m_watcher;
};
