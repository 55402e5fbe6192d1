#pragma once

#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class ResponsiveDialog;
class WrapLayout;

// One knowledge base in place of the index page's main view: header with
// its actions, the information row, the ingest banner and its files.
class KnowledgeBaseDetailWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeBaseDetailWidget)

public:
    KnowledgeBaseDetailWidget(ProviderContainer &container, KnowledgeBase knowledgeBase, QWidget *parent = nullptr);
    ~KnowledgeBaseDetailWidget() override;

    const KnowledgeBase &knowledgeBase() const { return m_knowledgeBase; }

    // The header's actions, also run by its buttons.
    void goBack();
    void openEdit();
    void openImport();
    void openConflicts();
    void openDirectorySync();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void buildHeader(QVBoxLayout *column);
    void buildHeaderTitle(QWidget *header, QHBoxLayout *row);
    void buildHeaderActions(QWidget *header, QHBoxLayout *row);
    void buildInfoBar(QVBoxLayout *column);
    void rebuild();
    void renderFiles();
    QString text(const QString &key, const QString &fallback = {}) const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    KnowledgeBase m_knowledgeBase;
    ThemeData m_builtTheme;
    bool m_rebuildPending = false;
    WrapLayout *m_infoItems = nullptr;
    QWidget *m_summary = nullptr;
    QStackedWidget *m_files = nullptr;
    QWidget *m_fileContent = nullptr;
};

// The analysis-result conflicts of one knowledge base, in a dialog.
class AnalysisResultConflictsDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisResultConflictsDialog)

public:
    // Opens the modal dialog above parent; it deletes itself when closed.
    static AnalysisResultConflictsDialog *open(QWidget *parent, ProviderContainer &container,
                                               KnowledgeBase knowledgeBase);
    ~AnalysisResultConflictsDialog() override;

    ResponsiveDialog *frame() const { return m_frame; }

private:
    AnalysisResultConflictsDialog(ProviderContainer &container, KnowledgeBase knowledgeBase, ResponsiveDialog *frame);
    void render();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    KnowledgeBase m_knowledgeBase;
    ResponsiveDialog *m_frame = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
};
