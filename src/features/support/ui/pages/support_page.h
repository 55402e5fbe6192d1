/*
 * Declares the support page's widget: a tab bar over a stack of views that holds the feedback
 * form, the two case lists and a host for the received files. Loading, submitting and opening a
 * case are coroutines, and the loading and submitting flags, the error text and the two lists are
 * readable from outside between their steps. The page keeps a timer and a watcher on the provider
 * container for as long as it lives.
 */
#pragma once

#include "core/async/clock.h"
#include "core/state/provider_watcher.h"
#include "features/support/data/support_repository.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <chrono>
#include <memory>

class CompletedDownloadsTab;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class SettingsSubpageBar;
class SupportListView;

// Feedback, the cases the user opened (Mine) and those aimed at them
// (Received), and the files received from others. The case tabs load when
// they settle into view and poll silently while shown.
class SupportPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportPage)

public:
    // The values are written out because tabs travel as plain ints through currentTab(),
    // setCurrentTab() and tabChanged(). Inserting a tab in the middle would shift the numbers that
    // callers pass.
    enum Tab { submitTab = 0, mineTab = 1, receivedTab = 2, downloadsTab = 3 };
    // Seconds convert implicitly to milliseconds without loss, so this serves directly as the
    // constructor's default: 30 s arrives as 30000 ms.
    static constexpr std::chrono::seconds kPollInterval{30};

    SupportPage(ProviderContainer &container, std::chrono::milliseconds pollInterval = kPollInterval,
                QWidget *parent = nullptr);
    ~SupportPage() override;

    int currentTab() const;
    void setCurrentTab(int tab);
    bool isLoading() const { return m_loading; }
    bool isSubmitting() const { return m_submitting; }
    QString errorText() const { return m_error; }
    // Both accessors return references to the live lists, so copy the result before suspending or
    // doing anything that may reload them.
    const QList<supportpb::SupportCase> &mineCases() const { return m_mine; }
    const QList<supportpb::SupportCase> &receivedCases() const { return m_received; }

    // A second load while one runs returns at once. A silent one neither
    // sets nor clears the error text.
    QCoro::Task<> loadCases(bool silent = false);
    QCoro::Task<> submit();
    // Taken by value so that the coroutine frame owns its copy; a reference into m_mine or
    // m_received could dangle if a list were replaced while this is suspended.
    QCoro::Task<> openCase(supportpb::SupportCase listed);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildFeedbackForm();
    void buildMessageFields(QWidget *form, QVBoxLayout *column);
    void buildDiagnosticsFields(QWidget *form, QVBoxLayout *column);
    void tabChanged(int index);
    void rebuildCaseLists();
    QList<QWidget *> caseRows(const QList<supportpb::SupportCase> &cases);
    void setLoading(bool loading);
    void setSubmitting(bool submitting);
    void showDiagnostics(bool on);
    void retranslate();
    void applyTheme();
    QString text(const char *key) const;

    // A reference, so the container has to outlive the page.
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    SupportRepository *m_repository;
    std::unique_ptr<Timer> m_poll;

    supportpb::AppFeedbackCategory m_category = supportpb::APP_FEEDBACK_CATEGORY_BUG;
    // Both switches start off, so a fresh form includes neither until something changes them.
    bool m_includeDiagnostics = false;
    bool m_includeSearchQuality = false;
    supportpb::DiagnosticOperationKind m_operationKind = supportpb::DIAGNOSTIC_OPERATION_KIND_UNSPECIFIED;
    // Kept apart from m_loading, so a running submission can be told from a running load.
    bool m_submitting = false;
    bool m_loading = false;
    QString m_error;
    QList<supportpb::SupportCase> m_mine;
    QList<supportpb::SupportCase> m_received;

    SettingsSubpageBar *m_bar = nullptr;
    QToolButton *m_refresh = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_downloadsHost = nullptr;
    // Constructing a CompletedDownloadsTab starts its first load, so the moment this pointer is
    // filled is also the moment the files are requested.
    CompletedDownloadsTab *m_downloads = nullptr;
    SupportListView *m_mineList = nullptr;
    SupportListView *m_receivedList = nullptr;

    QLabel *m_intro = nullptr;
    QLabel *m_categoryLabel = nullptr;
    QComboBox *m_categoryBox = nullptr;
    QLabel *m_subjectLabel = nullptr;
    QLineEdit *m_subject = nullptr;
    QLabel *m_subjectCounter = nullptr;
    QLabel *m_contentLabel = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QLabel *m_emailLabel = nullptr;
    QLineEdit *m_email = nullptr;
    QCheckBox *m_searchQuality = nullptr;
    QLabel *m_searchQualityNotice = nullptr;
    QCheckBox *m_diagnostics = nullptr;
    QWidget *m_operationBox = nullptr;
    QLabel *m_operationKindLabel = nullptr;
    QComboBox *m_operationKindBox = nullptr;
    QLabel *m_operationIdLabel = nullptr;
    QLineEdit *m_operationId = nullptr;
    QLabel *m_operationRetention = nullptr;
    QPushButton *m_submit = nullptr;
};
