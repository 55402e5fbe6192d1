/*
 * Declares the dialog's content widget, which sits inside a ResponsiveDialog frame, and a helper
 * that awaits its closing. Instances come from open, as the constructor is private. Callers can
 * follow a run through changed and the getters, or start one with primaryAction or prepare.
 */
#pragma once

#include "core/state/provider_watcher.h"
#include "features/knowledge_base/data/knowledge_quick_setup_preferences.h"
#include "features/knowledge_base/presentation/providers/knowledge_engine_setup_provider.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ResponsiveDialog;

// Prepares the knowledge engine's three plug-ins in one step.
class KnowledgeQuickSetupDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeQuickSetupDialog)

public:
    // Opens the modal dialog above parent; it deletes itself when closed.
    static KnowledgeQuickSetupDialog *open(QWidget *parent, ProviderContainer &container);
    ~KnowledgeQuickSetupDialog() override;

    ResponsiveDialog *frame() const { return m_frame; }
    bool isCompleted() const { return m_completed; }
    // Refers to a member, so take a copy if the value must outlast the dialog or the next run.
    const std::optional<KnowledgeEngineSetupProgress> &progress() const { return m_progress; }
    const std::optional<KnowledgeEngineSetupException> &failure() const { return m_failure; }
    // The failure banner's text (empty without a failure).
    QString failureText() const;

    // Bound to the primary button: a preparation, or closing once completed.
    void primaryAction();
    QCoro::Task<> prepare();

Q_SIGNALS:
    // Emitted at the end of each refresh. The first one happens in the constructor, before anyone
    // can connect.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCapabilities(QVBoxLayout *column, QWidget *body);
    void buildProgress(QVBoxLayout *column, QWidget *body);
    void placeInFrame(ResponsiveDialog *frame, QScrollArea *scroll, QWidget *body);
    void buildTitle(ResponsiveDialog *frame);
    void buildActions(ResponsiveDialog *frame);
    KnowledgeQuickSetupDialog(ProviderContainer &container, ResponsiveDialog *frame);
    void refresh();
    void fitHeight();
    QString text(const QString &key, const TrArgs &args = {}) const;

    ProviderContainer &m_container;
    // Also the Qt parent, so this widget is destroyed along with it.
    ResponsiveDialog *m_frame = nullptr;
    // True from the start of prepare until its result is stored; disables the buttons and blocks
    // closing.
    bool m_preparing = false;
    bool m_completed = false;
    // Empty until a run reports its first step, and kept after the run until the next one starts.
    std::optional<KnowledgeEngineSetupProgress> m_progress;
    std::optional<KnowledgeEngineSetupException> m_failure;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_progressLabel = nullptr;
    QWidget *m_successBanner = nullptr;
    QWidget *m_errorBanner = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_later = nullptr;
    QPushButton *m_start = nullptr;
};

// Shows the dialog; completes when it closes.
QCoro::Task<> showKnowledgeQuickSetupDialog(QWidget *parent, ProviderContainer &container);
