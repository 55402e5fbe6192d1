#pragma once

#include "core/i18n/i18n_service.h"
#include "core/navigation/leave_guard.h"
#include "core/state/provider_watcher.h"
#include "features/knowledge_base/domain/models/knowledge_base_form_fields.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/provider_dropdown.h"
#include "features/llm/domain/models/catalog/catalog_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class DocumentTypePicker;
class FormNoticeBox;
class FormSectionTitle;
class FormTextField;
class KnowledgeBaseChunkConfigTab;
class ProgressRing;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class ResponsiveDialog;
class SegmentedButton;
class ToggleSwitch;
class WrapLayout;

// Creates a knowledge base or edits one: the basic tab (name, description,
// document type, labels, sharing, analysis engine, embedding and image text
// recognition) and the chunking tab. It never calls the node agent: a save
// validates, assembles the values and awaits the opener's onSave, closing
// only when that succeeds.
class KnowledgeBaseFormDialog final : public QWidget, public LeaveGuard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeBaseFormDialog)

public:
    using OnSave = std::function<QCoro::Task<>(KnowledgeBaseFormValues values)>;

    // Opens the modal dialog above parent; it deletes itself when closed.
    static KnowledgeBaseFormDialog *open(QWidget *parent, ProviderContainer &container,
                                         std::optional<KnowledgeBase> knowledgeBase, OnSave onSave);
    ~KnowledgeBaseFormDialog() override;

    bool isEditing() const { return m_knowledgeBase.has_value(); }
    bool isSaving() const { return m_isSaving; }
    const KnowledgeBaseFormFields &fields() const { return m_fields; }
    ResponsiveDialog *frame() const { return m_frame; }
    QTabWidget *tabs() const { return m_tabs; }

    // Typed texts or labels that closing without saving would lose.
    bool hasUnsavedWork() const override;
    void confirmLeave(std::function<void()> proceed) override;

    // Bound to the save button.
    QCoro::Task<> handleSave();
    // Bound to the sharing switch: on asks for the declaration first.
    QCoro::Task<> handleNetworkSharingChanged(bool value);

Q_SIGNALS:
    // Every change of what the dialog shows (tests wait on it).
    void changed();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KnowledgeBaseFormDialog(ProviderContainer &container, std::optional<KnowledgeBase> knowledgeBase, OnSave onSave,
                            ResponsiveDialog *frame);

    bool alive() const { return !m_closed; }
    // The one way the form's state changes: applied and shown only while
    // the dialog is open.
    void setFormState(const std::function<void(KnowledgeBaseFormFields &)> &change);
    void refresh();
    void retranslate();
    void applyTheme();
    QString text(const QString &key, const QString &fallback = {}, const TrArgs &args = {}) const;
    QString loadFailedText(const std::exception_ptr &error) const;

    // Basic tab (knowledge_base_form_basic.cpp).
    QWidget *buildBasicConfigTab();
    void buildNameField(QVBoxLayout *column, QWidget *page);
    void buildDescField(QVBoxLayout *column, QWidget *page);
    void buildLabelsSection(QVBoxLayout *column, QWidget *page);
    void buildNetworkSharingSwitch(QVBoxLayout *column, QWidget *page);
    void buildAnalysisEngineSection(QVBoxLayout *column, QWidget *page);
    void buildCostPolicyTabs(QVBoxLayout *column, QWidget *page);
    void buildConflictPolicyDropdown(QVBoxLayout *column, QWidget *page);
    void buildEmbeddingTitle(QVBoxLayout *column, QWidget *page);
    void buildEmbeddingLockedNotice(QVBoxLayout *column, QWidget *page);
    void submitLabel();
    void refreshLabels();
    void refreshBasic();
    void refreshAnalysisEngineSection();
    void refreshAnalysisAIModelDetails();
    void refreshEmbeddingLockedNotice();
    QString conflictPolicyLabel(AnalysisResultConflictPolicy policy) const;
    QString costPolicyDescription(AnalysisCostPolicy policy) const;

    // Model sections and helpers (knowledge_base_form_models.cpp).
    void buildEmbeddingSection(QVBoxLayout *column, QWidget *page);
    void buildOCRSection(QVBoxLayout *column, QWidget *page);
    ProviderDropdown::Texts dropdownTexts(const AsyncValue<QList<ProviderDetail>> &providers, const QString &label,
                                          const QString &noProvider) const;
    void refreshEmbeddingSection();
    void refreshOCRSection();
    void selectAnalysisProvider(const ProviderDetail &provider);

    ProviderContainer &m_container;
    std::optional<KnowledgeBase> m_knowledgeBase;
    OnSave m_onSave;
    ResponsiveDialog *m_frame = nullptr;
    ProviderWatcher m_watcher;
    KnowledgeBaseFormFields m_fields;
    AsyncValue<QList<ProviderDetail>> m_embeddingProviders;
    AsyncValue<QList<ProviderDetail>> m_llmProviders;
    AsyncValue<QList<ProviderDetail>> m_vlmProviders;
    bool m_isSaving = false;
    bool m_closed = false;
    bool m_discarded = false;
    // What the texts and labels held when the dialog opened.
    QString m_openedName;
    QString m_openedDescription;
    QStringList m_openedLabels;
    QStringList m_shownLabels;

    QTabWidget *m_tabs = nullptr;
    QWidget *m_basicPage = nullptr;
    FormTextField *m_name = nullptr;
    FormTextField *m_description = nullptr;
    DocumentTypePicker *m_documentType = nullptr;
    QLabel *m_labelsHeading = nullptr;
    QWidget *m_labelsBox = nullptr;
    WrapLayout *m_labelsFlow = nullptr;
    QLineEdit *m_labelInput = nullptr;
    QLabel *m_sharingTitle = nullptr;
    QLabel *m_sharingSubtitle = nullptr;
    ToggleSwitch *m_sharingSwitch = nullptr;

    FormSectionTitle *m_analysisTitle = nullptr;
    FormNoticeBox *m_analysisLocked = nullptr;
    SegmentedButton *m_analysisMode = nullptr;
    ProviderDropdown *m_analysisProvider = nullptr;
    QWidget *m_analysisDetails = nullptr;
    WrapLayout *m_analysisDetailsFlow = nullptr;
    QLabel *m_costHeading = nullptr;
    SegmentedButton *m_costPolicy = nullptr;
    QLabel *m_costDescription = nullptr;
    QLabel *m_conflictLabel = nullptr;
    QComboBox *m_conflictPolicy = nullptr;

    FormSectionTitle *m_embeddingTitle = nullptr;
    FormNoticeBox *m_embeddingLocked = nullptr;
    ProviderDropdown *m_embeddingProvider = nullptr;

    FormSectionTitle *m_ocrTitle = nullptr;
    QLabel *m_ocrSwitchTitle = nullptr;
    QLabel *m_ocrSwitchSubtitle = nullptr;
    ToggleSwitch *m_ocrSwitch = nullptr;
    SegmentedButton *m_ocrType = nullptr;
    FormNoticeBox *m_ocrLocalHint = nullptr;
    ProviderDropdown *m_vlmProvider = nullptr;

    KnowledgeBaseChunkConfigTab *m_chunkTab = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    ProgressRing *m_saveRing = nullptr;
};
