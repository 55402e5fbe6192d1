#pragma once

#include "core/state/provider_watcher.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

class ElidingLabel;
class KBFileRecordsWidget;
class KnowledgeBaseDetailWidget;
class KnowledgeBaseListWidget;
class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class SegmentedButton;
class WrapLayout;

// The page of "/knowledge-base": header, guide card and the grid or the file
// pool, or the detail view of the selected knowledge base in their place.
// The knowledge engine's quick setup offers itself once after the first frame.
class KnowledgeIndexPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeIndexPage)

public:
    explicit KnowledgeIndexPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~KnowledgeIndexPage() override;

    enum class HomeView { knowledgeBases, filePool };
    int reloadCount() const { return m_reloadCount; }
    KnowledgeBaseListWidget *list() const { return m_list; }
    KBFileRecordsWidget *filePool() const { return m_filePool; }
    KnowledgeBaseDetailWidget *detail() const { return m_detail; }

    void setHomeView(HomeView view);
    void refresh();
    // The create flow: the form, then the created base's detail view.
    void startCreate();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMain();
    void showSelection();
    void retranslate();
    void layoutHeader();
    void applyTheme();
    QCoro::Task<> promptOnce();
    QString text(const QString &key, const QString &fallback = {}) const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    HomeView m_view = HomeView::knowledgeBases;
    int m_reloadCount = 0;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_main = nullptr;
    QLabel *m_iconTile = nullptr;
    ElidingLabel *m_title = nullptr;
    ElidingLabel *m_subtitle = nullptr;
    QBoxLayout *m_headerLayout = nullptr;
    WrapLayout *m_actionsWrap = nullptr;
    SegmentedButton *m_viewSelector = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    QStackedWidget *m_body = nullptr;
    KnowledgeBaseListWidget *m_list = nullptr;
    KBFileRecordsWidget *m_filePool = nullptr;
    KnowledgeBaseDetailWidget *m_detail = nullptr;
};
