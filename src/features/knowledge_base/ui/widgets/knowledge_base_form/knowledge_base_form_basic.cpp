// The basic tab of the knowledge base form: name, description, document
// type, labels, sharing switch, the analysis engine section and the
// embedding's locked notice.
#include "core/debug/keys/knowledge_base.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form_dialog.h"

#include "core/async/uncaught_error.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/controls/toggle_switch.h"
#include "features/knowledge_base/ui/widgets/document_type_picker.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// Builds the form's basic tab once and afterwards only rewrites its texts, selections and
// visibility from the stored state. User input goes through setFormState into m_fields, and
// refreshBasic carries m_fields back to the widgets; the name and description are the exception,
// as their text lives in the inputs until saving. Whether the analysis and embedding sections are
// editable or locked is settled at build time, and the refresh methods recognise the locked form
// by its notice box being non-null. The build must therefore come before any refresh or
// applyTheme, which use most widgets without a null test.
QString analysisModeValue(AnalysisEngineMode mode)
{
    switch (mode) {
    case AnalysisEngineMode::disabled:
        return QStringLiteral("disabled");
    case AnalysisEngineMode::ai:
        return QStringLiteral("ai");
    case AnalysisEngineMode::spacy:
        break;
    }
    return QStringLiteral("spacy");
}

// Pairs each policy with the string that identifies its segment. The list order is the order of
// the segments on screen, and both directions of the conversion read it, so a new policy added
// here gets a segment and a mapping together; its label and description are set elsewhere in this
// tab.
const QList<std::pair<AnalysisCostPolicy, QString>> &costValues()
{
    static const QList<std::pair<AnalysisCostPolicy, QString>> values{
        {AnalysisCostPolicy::minimizeCost, QStringLiteral("minimizeCost")},
        {AnalysisCostPolicy::balanced, QStringLiteral("balanced")},
        {AnalysisCostPolicy::preferQuality, QStringLiteral("preferQuality")},
        {AnalysisCostPolicy::localOnly, QStringLiteral("localOnly")},
    };
    return values;
}

// Reverse lookup for setSelected. A policy absent from the table selects "balanced", matching the
// fallback of costPolicyDescription, so the segment and the text under it agree.
QString costValue(AnalysisCostPolicy policy)
{
    for (const auto &[value, name] : costValues()) {
        if (value == policy)
            return name;
    }
    return QStringLiteral("balanced");
}

} // namespace

// Creates the page without a parent, so the caller has to take ownership of it. Widgets are added
// from top to bottom, and the spacing is inserted by hand because the layout's own spacing is 0.
// Labels and selections are largely still blank when this returns; refreshBasic fills them in.
QWidget *KnowledgeBaseFormDialog::buildBasicConfigTab()
{
    auto *page = new QWidget;
    page->setObjectName(MCPDebugKeys::knowledgeBaseFormBasicTab());
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 16, 12, 8);
    column->setSpacing(0);
    buildNameField(column, page);
    column->addSpacing(16);
    buildDescField(column, page);
    column->addSpacing(16);
    m_documentType = new DocumentTypePicker(m_container, m_fields.documentType, page);
    // The inner callback captures id by reference, which is valid only because setFormState runs
    // it before returning. submitLabel depends on the same thing when it reads its result.
    connect(m_documentType, &DocumentTypePicker::typeChosen, this, [this](const QString &id) {
        setFormState([&id](KnowledgeBaseFormFields &fields) { fields.documentType = id; });
    });
    column->addWidget(m_documentType);
    column->addSpacing(16);
    buildLabelsSection(column, page);
    column->addSpacing(16);
    buildNetworkSharingSwitch(column, page);
    column->addSpacing(24);
    buildAnalysisEngineSection(column, page);
    column->addSpacing(24);
    // Just one of the two variants exists for the life of the page: the locked one leaves
    // m_embeddingProvider unset, the editable one leaves m_embeddingLocked unset. refreshBasic
    // picks its refresh method by that pointer, and calling the wrong one would dereference null.
    if (isEmbeddingLocked(m_knowledgeBase))
        buildEmbeddingLockedNotice(column, page);
    else
        buildEmbeddingSection(column, page);
    column->addSpacing(24);
    buildOCRSection(column, page);
    column->addStretch();
    return page;
}

// Fills the input once from the existing knowledge base; for a new one it stays empty.
// refreshBasic later sets just the caption and hint, so a refresh doesn't overwrite what the user
// is typing.
void KnowledgeBaseFormDialog::buildNameField(QVBoxLayout *column, QWidget *page)
{
    m_name = new FormTextField(MCPDebugKeys::knowledgeBaseFormName(), 1, page);
    if (m_knowledgeBase)
        m_name->setText(m_knowledgeBase->name);
    column->addWidget(m_name);
}

// Follows the name field's rule of a single initial fill, but asks for two lines, which gives the
// multi-line input. lineEdit() is therefore not the way to reach this field's text; text() is.
void KnowledgeBaseFormDialog::buildDescField(QVBoxLayout *column, QWidget *page)
{
    m_description = new FormTextField(QStringLiteral("knowledge_base_form_description"), 2, page);
    if (m_knowledgeBase)
        m_description->setText(m_knowledgeBase->description);
    column->addWidget(m_description);
}

// Puts the label input into the same wrapping flow as the chips, so it moves along behind them. It
// starts as the flow's sole item, which is already right for an empty label list, where
// refreshLabels has nothing to rebuild.
void KnowledgeBaseFormDialog::buildLabelsSection(QVBoxLayout *column, QWidget *page)
{
    m_labelsHeading = new QLabel(page);
    column->addWidget(m_labelsHeading);
    column->addSpacing(8);
    m_labelsBox = new QWidget(page);
    m_labelsBox->setObjectName(MCPDebugKeys::knowledgeBaseFormLabels());
    m_labelsFlow = new WrapLayout(m_labelsBox, 8, 4);
    m_labelInput = new QLineEdit(m_labelsBox);
    m_labelInput->setObjectName(MCPDebugKeys::knowledgeBaseFormLabelInput());
    m_labelInput->setFixedWidth(120);
    connect(m_labelInput, &QLineEdit::returnPressed, this, &KnowledgeBaseFormDialog::submitLabel);
    m_labelsFlow->addWidget(m_labelInput);
    column->addWidget(m_labelsBox);
}

// Takes the text before changing the state, because the change may rebuild the flow that holds the
// input. addLabel decides whether the label is accepted; a refused text stays in the input for the
// user to correct.
void KnowledgeBaseFormDialog::submitLabel()
{
    bool added = false;
    const QString typed = m_labelInput->text();
    setFormState([&](KnowledgeBaseFormFields &fields) { added = fields.addLabel(typed); });
    if (added)
        m_labelInput->clear();
}

// Rebuilds the chips only when the labels differ from those last shown. Refreshes for other
// fields, such as a changed cost policy, thus leave the chips and the flow alone.
void KnowledgeBaseFormDialog::refreshLabels()
{
    const QString deleteTip = text(QStringLiteral("common.delete"), QStringLiteral("删除"));
    if (m_fields.labels == m_shownLabels)
        return;
    m_shownLabels = m_fields.labels;
    // takeAt hands the layout item to the caller, so it's deleted here, but that doesn't delete
    // the widget inside. Chips need their own release, while the input is skipped and stays a
    // child of m_labelsBox for reuse.
    while (m_labelsFlow->count() > 0) {
        QLayoutItem *item = m_labelsFlow->takeAt(0);
        // A chip may be mid-click: detach now, free later.
        if (QWidget *widget = item->widget(); widget && widget != m_labelInput) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    for (const QString &label : m_fields.labels) {
        auto *chip = new FormLabelChip(label, deleteTip, m_labelsBox);
        // The label is captured by value, since the loop variable refers into m_fields.labels, and
        // the list changes when a label is removed.
        connect(chip, &FormLabelChip::deleteRequested, this, [this, label] {
            setFormState([&label](KnowledgeBaseFormFields &fields) { fields.removeLabel(label); });
        });
        m_labelsFlow->addWidget(chip);
    }
    // Added after the chips to keep the input at the end. Labels "a" and "b" give the order a, b,
    // input.
    m_labelsFlow->addWidget(m_labelInput);
}

// The row helper creates the labels and the switch and returns them through the pointers. A click
// doesn't store the new value directly: it starts a coroutine that may first have to ask for a
// declaration, and fireAndForget lets the slot return without waiting for it.
void KnowledgeBaseFormDialog::buildNetworkSharingSwitch(QVBoxLayout *column, QWidget *page)
{
    column->addWidget(formSwitchRow(page, MCPDebugKeys::knowledgeBaseFormNetworkSharing(), &m_sharingTitle,
                                    &m_sharingSubtitle, &m_sharingSwitch));
    connect(m_sharingSwitch, &ToggleSwitch::clicked, this,
            [this](bool checked) { fireAndForget(handleNetworkSharingChanged(checked)); });
}

// Shows either a notice or the engine controls, while the cost and conflict policies below are
// built in both cases and remain editable for a locked profile.
void KnowledgeBaseFormDialog::buildAnalysisEngineSection(QVBoxLayout *column, QWidget *page)
{
    m_analysisTitle = new FormSectionTitle(
        QStringLiteral("hub"), [](const QWidget *w) { return ThemeContextX::of(w).colorScheme.primary; }, page);
    column->addWidget(m_analysisTitle);
    column->addSpacing(12);
    // On this branch m_analysisMode, m_analysisProvider and m_analysisDetails stay unset, so code
    // that touches them must first know that m_analysisLocked is null.
    if (isAnalysisProfileLocked(m_knowledgeBase)) {
        m_analysisLocked =
            new FormNoticeBox(QStringLiteral("knowledge_base_form_analysis_locked"), QStringLiteral("lock"), page);
        column->addWidget(m_analysisLocked);
    } else {
        m_analysisMode = new SegmentedButton(page);
        m_analysisMode->setObjectName(MCPDebugKeys::knowledgeBaseFormAnalysisMode());
        for (const QString &value : {QStringLiteral("disabled"), QStringLiteral("spacy"), QStringLiteral("ai")})
            m_analysisMode->addSegment(value, {}, QStringLiteral("knowledge_base_form_analysis_mode_") + value);
        // Turns the segment's string back into the enum, the inverse of analysisModeValue. Any
        // string other than "ai" or "disabled" becomes spacy, the same default as in the other
        // direction.
        connect(m_analysisMode, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
            const AnalysisEngineMode mode = value == QLatin1String("ai")         ? AnalysisEngineMode::ai
                                            : value == QLatin1String("disabled") ? AnalysisEngineMode::disabled
                                                                                 : AnalysisEngineMode::spacy;
            setFormState([mode](KnowledgeBaseFormFields &fields) { fields.analysisEngineMode = mode; });
        });
        column->addWidget(m_analysisMode, 0, Qt::AlignLeft);
        column->addSpacing(12);
        m_analysisProvider = new ProviderDropdown(QStringLiteral("knowledge_base_form_analysis_provider"), page);
        connect(m_analysisProvider, &ProviderDropdown::providerSelected, this,
                [this](const ProviderDetail &provider) { selectAnalysisProvider(provider); });
        column->addWidget(m_analysisProvider);
        m_analysisDetails = new QWidget(page);
        m_analysisDetails->setObjectName(MCPDebugKeys::knowledgeBaseFormAnalysisDetails());
        m_analysisDetailsFlow = new WrapLayout(m_analysisDetails, 8, 6);
        column->addSpacing(8);
        column->addWidget(m_analysisDetails);
    }
    column->addSpacing(12);
    buildCostPolicyTabs(column, page);
    column->addSpacing(12);
    buildConflictPolicyDropdown(column, page);
}

// Adds the segments without labels; their strings serve as keys for setSegmentLabel and for the
// selection. The description below follows the chosen policy and is filled on refresh.
void KnowledgeBaseFormDialog::buildCostPolicyTabs(QVBoxLayout *column, QWidget *page)
{
    m_costHeading = new QLabel(page);
    column->addWidget(m_costHeading);
    column->addSpacing(8);
    m_costPolicy = new SegmentedButton(page);
    m_costPolicy->setObjectName(MCPDebugKeys::knowledgeBaseFormCostPolicy());
    for (const auto &[policy, value] : costValues())
        m_costPolicy->addSegment(value, {}, QStringLiteral("knowledge_base_form_cost_policy_") + value);
    connect(m_costPolicy, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        // Looks the string up in the shared table. Names there are unique, so at most one entry
        // matches and the state is set at most once; an unknown string changes nothing.
        for (const auto &[policy, name] : costValues()) {
            if (name == value)
                setFormState([policy](KnowledgeBaseFormFields &fields) { fields.analysisCostPolicy = policy; });
        }
    });
    column->addWidget(m_costPolicy, 0, Qt::AlignLeft);
    column->addSpacing(6);
    m_costDescription = new QLabel(page);
    m_costDescription->setObjectName(MCPDebugKeys::knowledgeBaseFormCostPolicyDescription());
    m_costDescription->setWordWrap(true);
    column->addWidget(m_costDescription);
}

// The balanced case leaves the switch to reach the final return, which also covers a value outside
// the enum. With no default label, compilers can still warn when a new policy isn't handled.
QString KnowledgeBaseFormDialog::costPolicyDescription(AnalysisCostPolicy policy) const
{
    switch (policy) {
    case AnalysisCostPolicy::minimizeCost:
        return text(QStringLiteral("kb.analysis.cost.minimize_desc"),
                    QStringLiteral("优先复用本机已有结果，尽量减少远端 AI 处理。"));
    case AnalysisCostPolicy::preferQuality:
        return text(QStringLiteral("kb.analysis.cost.quality_desc"),
                    QStringLiteral("更积极使用高质量远端结果或 AI 抽取，适合关键文档。"));
    case AnalysisCostPolicy::localOnly:
        return text(QStringLiteral("kb.analysis.cost.local_only_desc"),
                    QStringLiteral("不复用远端分析结果，不升级到云端 AI 抽取。"));
    case AnalysisCostPolicy::balanced:
        break;
    }
    return text(QStringLiteral("kb.analysis.cost.balanced_desc"),
                QStringLiteral("默认策略，综合可信度、网络成本和抽取质量选择路径。"));
}

// Items are created with empty text and carry their policy as an int in the item data. Selection
// and labelling both go through that data, so the order of the items can change without affecting
// what is stored.
void KnowledgeBaseFormDialog::buildConflictPolicyDropdown(QVBoxLayout *column, QWidget *page)
{
    m_conflictLabel = new QLabel(page);
    column->addWidget(m_conflictLabel);
    column->addSpacing(4);
    m_conflictPolicy = new QComboBox(page);
    m_conflictPolicy->setObjectName(MCPDebugKeys::knowledgeBaseFormConflictPolicy());
    for (AnalysisResultConflictPolicy policy :
         {AnalysisResultConflictPolicy::rejectAndRecompute, AnalysisResultConflictPolicy::preferNewest,
          AnalysisResultConflictPolicy::preferHighestConfidence})
        m_conflictPolicy->addItem(QString(), int(policy));
    m_conflictLabel->setBuddy(m_conflictPolicy);
    // The activated signal comes from a user's choice, not from setCurrentIndex. The refresh can
    // therefore set the index without writing the state again.
    connect(m_conflictPolicy, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const auto policy = AnalysisResultConflictPolicy(m_conflictPolicy->itemData(index).toInt());
        setFormState([policy](KnowledgeBaseFormFields &fields) { fields.analysisResultConflictPolicy = policy; });
    });
    column->addWidget(m_conflictPolicy);
}

// Recomputing locally is the answer for its own case and for any value outside the enum, by the
// same fall-out pattern as in costPolicyDescription.
QString KnowledgeBaseFormDialog::conflictPolicyLabel(AnalysisResultConflictPolicy policy) const
{
    switch (policy) {
    case AnalysisResultConflictPolicy::preferNewest:
        return text(QStringLiteral("kb.analysis.conflict.newest"), QStringLiteral("冲突时使用最新结果"));
    case AnalysisResultConflictPolicy::preferHighestConfidence:
        return text(QStringLiteral("kb.analysis.conflict.confidence"), QStringLiteral("冲突时使用最高置信度"));
    case AnalysisResultConflictPolicy::rejectAndRecompute:
        break;
    }
    return text(QStringLiteral("kb.analysis.conflict.recompute"), QStringLiteral("冲突时本机重新计算"));
}

// Shared by the locked and the editable variant, so m_embeddingTitle exists whichever is built.
// applyTheme relies on that and uses it without a null test.
void KnowledgeBaseFormDialog::buildEmbeddingTitle(QVBoxLayout *column, QWidget *page)
{
    m_embeddingTitle = new FormSectionTitle(
        QStringLiteral("text_fields"), [](const QWidget *w) { return ThemeContextX::of(w).colorScheme.secondary; },
        page);
    column->addWidget(m_embeddingTitle);
    column->addSpacing(12);
}

// Leaves the notice empty, because its text depends on the provider list, which may still be
// loading. refreshEmbeddingLockedNotice supplies the lines.
void KnowledgeBaseFormDialog::buildEmbeddingLockedNotice(QVBoxLayout *column, QWidget *page)
{
    buildEmbeddingTitle(column, page);
    m_embeddingLocked =
        new FormNoticeBox(QStringLiteral("knowledge_base_form_embedding_locked"), QStringLiteral("lock"), page);
    column->addWidget(m_embeddingLocked);
}

// Composes the notice from two fixed lines, with a provider line between them when an embedding
// configuration is stored. The provider line depends on the state of the list: failed, loaded or
// still loading.
void KnowledgeBaseFormDialog::refreshEmbeddingLockedNotice()
{
    m_embeddingTitle->setTitle(text(QStringLiteral("kb.embedding.section_title"), QStringLiteral("搜索理解方式")));
    const int count = m_knowledgeBase ? m_knowledgeBase->documentCount : 0;
    QList<FormNoticeBox::Line> lines{
        {text(QStringLiteral("kb.embedding.locked"), QStringLiteral("知识库已有 {count} 个文档，搜索理解方式已锁定"),
              {{QStringLiteral("count"), count}}),
         true}};
    if (m_knowledgeBase && m_knowledgeBase->embeddingConfig) {
        const EmbeddingConfig &config = *m_knowledgeBase->embeddingConfig;
        QString line;
        // Tested before the value, so a failed list shows the stored id even if an earlier value
        // is still available. An empty id reads as unknown here, but as not configured once the
        // list has loaded, because only then is the state certain.
        if (m_embeddingProviders.hasError()) {
            line = config.providerId.isEmpty() ? text(QStringLiteral("common.unknown"), QStringLiteral("未知"))
                                               : config.providerId;
        } else if (const QList<ProviderDetail> *providers = m_embeddingProviders.valueOrNull()) {
            line = config.providerId.isEmpty() ? text(QStringLiteral("kb.not_configured"), QStringLiteral("未配置"))
                                               : config.providerId;
            // The id stays as the text when no listed provider matches, for instance after the
            // provider was removed. A match replaces it with the readable label.
            for (const ProviderDetail &provider : *providers) {
                if (provider.id == config.providerId)
                    line = provider.displayLabel();
            }
            // Dimensions below 1 are left out. With the label "Local" and 768 dimensions, the
            // fallback text gives "Local (768维)"; with 0 it's just "Local".
            if (config.dimensions >= 1)
                line += QStringLiteral(" (")
                        + text(QStringLiteral("kb.dimensions"), QStringLiteral("{count}维"),
                               {{QStringLiteral("count"), config.dimensions}})
                        + QLatin1Char(')');
        } else {
            line = text(QStringLiteral("kb.loading_provider_info"), QStringLiteral("加载提供商信息..."));
        }
        lines.append({line});
    }
    lines.append({text(QStringLiteral("kb.embedding.locked_hint"), QStringLiteral("修改向量模型需先删除全部文档")),
                  false, true});
    m_embeddingLocked->setLines(lines);
}

// Rewrites the section from m_fields, except that a locked profile is read from the knowledge base
// itself. The first half follows whichever variant was built; the cost and conflict parts are
// common to both.
void KnowledgeBaseFormDialog::refreshAnalysisEngineSection()
{
    m_analysisTitle->setTitle(text(QStringLiteral("kb.analysis.section_title"), QStringLiteral("分析引擎")));
    if (m_analysisLocked) {
        const AnalysisEngineConfig stored = lockedAnalysisEngineConfig(*m_knowledgeBase);
        // A profile without AI is described by its id. In AI mode the line joins provider and
        // model, preferring the model id: provider "p1" with an empty id and the name "m" gives
        // "p1 · m".
        QString detail = stored.profileId;
        if (stored.mode == AnalysisEngineMode::ai)
            detail = stored.aiProviderId + QStringLiteral(" · ")
                     + (stored.aiModelId.isEmpty() ? stored.aiModelName : stored.aiModelId);
        m_analysisLocked->setLines(
            {{text(QStringLiteral("kb.analysis.locked_title"), QStringLiteral("{name} 已锁定"),
                   {{QStringLiteral("name"), knowledge_base_form::analysisModeName(stored.mode)}}),
              true},
             {detail},
             {text(QStringLiteral("kb.analysis.locked_hint"),
                   QStringLiteral("知识库已有 {count} 个文档，修改需重新分析或创建新版本"),
                   {{QStringLiteral("count"), m_knowledgeBase->documentCount}})}});
    } else {
        m_analysisMode->setSegmentLabel(QStringLiteral("disabled"),
                                        text(QStringLiteral("common.close"), QStringLiteral("关闭")));
        m_analysisMode->setSegmentLabel(
            QStringLiteral("spacy"), text(QStringLiteral("kb.analysis.local_basic"), QStringLiteral("本地基础分析")));
        m_analysisMode->setSegmentLabel(QStringLiteral("ai"),
                                        text(QStringLiteral("kb.analysis.ai_deep"), QStringLiteral("AI 深度分析")));
        m_analysisMode->setSelected(analysisModeValue(m_fields.analysisEngineMode));
        const bool ai = m_fields.analysisEngineMode == AnalysisEngineMode::ai;
        m_analysisProvider->setVisible(ai);
        // While the list is loading, the details stay hidden. They do appear after a failure,
        // since the stored provider and model can be shown without the list.
        m_analysisDetails->setVisible(ai && (m_llmProviders.hasError() || m_llmProviders.hasValue()));
        // Outside AI mode both widgets are hidden, so their contents are left as they were and
        // brought up to date when the mode returns to AI.
        if (ai) {
            m_analysisProvider->showList(
                m_llmProviders, m_fields.analysisAIProviderId,
                dropdownTexts(m_llmProviders,
                              text(QStringLiteral("kb.analysis.ai_provider_label"), QStringLiteral("AI 内容理解服务")),
                              text(QStringLiteral("kb.analysis.no_llm_provider"),
                                   QStringLiteral("暂无可用的 AI 服务，请先在设置中添加"))));
            refreshAnalysisAIModelDetails();
        }
    }
    m_costHeading->setText(text(QStringLiteral("kb.analysis.cost_policy"), QStringLiteral("成本策略")));
    m_costPolicy->setSegmentLabel(QStringLiteral("minimizeCost"),
                                  text(QStringLiteral("kb.analysis.cost.minimize"), QStringLiteral("省钱")));
    m_costPolicy->setSegmentLabel(QStringLiteral("balanced"),
                                  text(QStringLiteral("kb.analysis.cost.balanced"), QStringLiteral("平衡")));
    m_costPolicy->setSegmentLabel(QStringLiteral("preferQuality"),
                                  text(QStringLiteral("kb.analysis.cost.quality"), QStringLiteral("质量")));
    m_costPolicy->setSegmentLabel(QStringLiteral("localOnly"),
                                  text(QStringLiteral("kb.analysis.cost.local_only"), QStringLiteral("仅本机")));
    m_costPolicy->setSelected(costValue(m_fields.analysisCostPolicy));
    m_costDescription->setText(costPolicyDescription(m_fields.analysisCostPolicy));
    m_conflictLabel->setText(text(QStringLiteral("kb.analysis.conflict_policy"), QStringLiteral("远端结果冲突策略")));
    // Labels are set again on each refresh, with the policy read back from the item data, and not
    // from the position i.
    for (int i = 0; i < m_conflictPolicy->count(); ++i)
        m_conflictPolicy->setItemText(
            i, conflictPolicyLabel(AnalysisResultConflictPolicy(m_conflictPolicy->itemData(i).toInt())));
    // findData returns -1 for a policy with no item, and the box then shows no selection instead
    // of a wrong one.
    m_conflictPolicy->setCurrentIndex(m_conflictPolicy->findData(int(m_fields.analysisResultConflictPolicy)));
}

// Rebuilds the chips from scratch each time. Old ones are hidden and detached at once but freed
// through the event loop, so none of them remains visible in m_analysisDetails next to its
// replacement.
void KnowledgeBaseFormDialog::refreshAnalysisAIModelDetails()
{
    while (m_analysisDetailsFlow->count() > 0) {
        QLayoutItem *item = m_analysisDetailsFlow->takeAt(0);
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Placed after the clearing, so a list that goes back to loading doesn't keep chips from the
    // earlier state.
    if (!m_llmProviders.hasError() && !m_llmProviders.hasValue())
        return;
    const bool withList = !m_llmProviders.hasError();
    const QString notSpecified = text(QStringLiteral("kb.not_specified"), QStringLiteral("未指定"));
    // An empty model field becomes "not specified" only when the list has loaded. After a failed
    // load it stays empty, which avoids claiming that nothing was chosen. The provider chip
    // doesn't use this helper and shows its id as stored.
    const auto shown = [&](const QString &value) { return withList && value.isEmpty() ? notSpecified : value; };
    m_analysisDetailsFlow->addWidget(
        formInfoChip(QStringLiteral("provider"), m_fields.analysisAIProviderId, m_analysisDetails));
    m_analysisDetailsFlow->addWidget(
        formInfoChip(QStringLiteral("model_id"), shown(m_fields.analysisAIModelId), m_analysisDetails));
    m_analysisDetailsFlow->addWidget(
        formInfoChip(QStringLiteral("model_name"), shown(m_fields.analysisAIModelName), m_analysisDetails));
    // The size goes through a formatter that also receives the "not reported" text.
    // selectAnalysisProvider stores 0 bytes, so a newly chosen provider has no real size to show.
    m_analysisDetailsFlow->addWidget(formInfoChip(
        QStringLiteral("model_size"),
        knowledge_base_form::formatModelSize(m_fields.analysisAIModelSizeBytes,
                                             text(QStringLiteral("kb.not_reported"), QStringLiteral("未上报"))),
        m_analysisDetails));
}

// Brings the whole tab in line with m_fields, m_isSaving and the provider lists. It may run often,
// so it reuses the widgets and leaves the typed name, description and label text alone.
void KnowledgeBaseFormDialog::refreshBasic()
{
    m_name->setTexts(text(QStringLiteral("knowledge.base_name"), QStringLiteral("知识库名称")),
                     text(QStringLiteral("knowledge.base_name.hint"), QStringLiteral("输入知识库名称")));
    m_description->setTexts(text(QStringLiteral("knowledge.description"), QStringLiteral("描述 (可选)")),
                            text(QStringLiteral("knowledge.description.hint"), QStringLiteral("输入知识库描述")));
    m_documentType->setValue(m_fields.documentType);
    m_labelsHeading->setText(text(QStringLiteral("knowledge.labels"), QStringLiteral("标签 (可选)")));
    m_labelInput->setPlaceholderText(text(QStringLiteral("knowledge.add_label"), QStringLiteral("添加标签")));
    refreshLabels();
    m_sharingTitle->setText(text(QStringLiteral("knowledge.network_sharing"), QStringLiteral("参与知识库网络共建")));
    m_sharingSubtitle->setText(text(QStringLiteral("knowledge.network_sharing.desc"),
                                    QStringLiteral("开启后，其他用户可通过Lumivast共享网络发现您的知识能力")));
    {
        // Writes the stored value with the switch's signals held back, so the update isn't taken
        // for a user's action. This also turns the switch back off while the sharing declaration
        // is awaited, as the stored flag is still false then.
        const QSignalBlocker block(m_sharingSwitch);
        m_sharingSwitch->setChecked(m_fields.enableNetworkSharing);
    }
    m_sharingSwitch->setEnabled(!m_isSaving);
    refreshAnalysisEngineSection();
    if (m_embeddingLocked)
        refreshEmbeddingLockedNotice();
    else
        refreshEmbeddingSection();
    refreshOCRSection();
}

// Applies colours and fonts to widgets that already exist, so it needs the tab and the save ring
// to be built first. Colours are looked up again on each call, which is what makes a theme change
// take effect.
void KnowledgeBaseFormDialog::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_saveRing->setColor(theme.colorScheme.onPrimary);
    m_name->applyTheme();
    m_description->applyTheme();
    m_labelsHeading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_sharingTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    styleSmallText(m_sharingSubtitle, semantic.textSecondary);
    m_ocrSwitchTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    styleSmallText(m_ocrSwitchSubtitle, semantic.textSecondary);
    m_costHeading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    styleSmallText(m_costDescription, semantic.textSecondary);
    styleSmallText(m_conflictLabel, semantic.textSecondary, true);
    // All three titles are built in either variant of their section, so they need no null test,
    // unlike the boxes and dropdowns below.
    for (FormSectionTitle *title : {m_analysisTitle, m_embeddingTitle, m_ocrTitle})
        title->applyTheme();
    // The analysis and embedding boxes exist only when their section is locked, and the analysis
    // and embedding dropdowns only when it isn't, so these lists normally contain null entries.
    for (FormNoticeBox *box : {m_analysisLocked, m_embeddingLocked, m_ocrLocalHint}) {
        if (box)
            box->applyTheme();
    }
    for (ProviderDropdown *dropdown : {m_analysisProvider, m_embeddingProvider, m_vlmProvider}) {
        if (dropdown)
            dropdown->applyTheme();
    }
}
