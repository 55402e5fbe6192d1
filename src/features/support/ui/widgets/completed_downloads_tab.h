#pragma once

#include "features/support/presentation/completed_download_entries.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

class ProviderContainer;
class QToolButton;
class SupportListView;
class SupportRepository;

// What this node received from others, newest first, each with a report
// action. It loads when created; F5 and the refresh button load again.
class CompletedDownloadsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompletedDownloadsTab)

public:
    CompletedDownloadsTab(ProviderContainer &container, SupportRepository *repository, QWidget *parent = nullptr);
    ~CompletedDownloadsTab() override;

    // Never fails; a failure after an earlier success keeps the entries.
    QCoro::Task<> load();

    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_error; }
    const QList<CompletedDownloadEntry> &entries() const { return m_entries; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void report(const CompletedDownloadEntry &entry);

    ProviderContainer &m_container;
    SupportRepository *m_repository;
    bool m_loading = true;
    QString m_error;
    QList<CompletedDownloadEntry> m_entries;
    SupportListView *m_list = nullptr;
    QToolButton *m_refresh = nullptr;
};
