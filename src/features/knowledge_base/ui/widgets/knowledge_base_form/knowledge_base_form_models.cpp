// The model sections of the knowledge base form: embedding and image text
// recognition, and what choosing an AI analysis provider stores.
#include "core/debug/keys/knowledge_base.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form_dialog.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/controls/toggle_switch.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

// Fills the provider-based parts of the form: the embedding choice, text recognition in images,
// and the model stored for AI analysis. Each dropdown reports a whole provider record, of which
// the handler copies the needed values into m_fields; the refresh methods then show the list with
// the stored id selected. The texts assembled here serve the analysis dropdown as well, so all
// three show failures and the default mark alike. Widgets are created once, and the recognition
// controls are shown or hidden according to the switch and the chosen type.
ProviderDropdown::Texts KnowledgeBaseFormDialog::dropdownTexts(const AsyncValue<QList<ProviderDetail>> &providers,
                                                               const QString &label, const QString &noProvider) const
{
    return ProviderDropdown::Texts{
        .label = label,
        .noProvider = noProvider,
        .failure = providers.hasError() ? loadFailedText(providers.error()) : QString(),
        .defaultSuffix = text(QStringLiteral("common.default"), QStringLiteral("默认")),
    };
}

// Built only while the embedding isn't locked. The title comes from the helper that the locked
// notice uses too, so the heading looks the same in both cases.
void KnowledgeBaseFormDialog::buildEmbeddingSection(QVBoxLayout *column, QWidget *page)
{
    buildEmbeddingTitle(column, page);
    m_embeddingProvider = new ProviderDropdown(QStringLiteral("knowledge_base_form_embedding_provider"), page);
    connect(m_embeddingProvider, &ProviderDropdown::providerSelected, this, [this](const ProviderDetail &provider) {
        setFormState([&provider](KnowledgeBaseFormFields &fields) { fields.embeddingProviderId = provider.id; });
    });
    column->addWidget(m_embeddingProvider);
}

// Must not run for a locked embedding, where m_embeddingProvider is null; refreshBasic makes that
// choice. The list is passed in its asynchronous form, so loading, failure and success all reach
// the dropdown through this one call.
void KnowledgeBaseFormDialog::refreshEmbeddingSection()
{
    m_embeddingTitle->setTitle(text(QStringLiteral("kb.embedding.section_title"), QStringLiteral("搜索理解方式")));
    m_embeddingProvider->showList(
        m_embeddingProviders, m_fields.embeddingProviderId,
        dropdownTexts(m_embeddingProviders,
                      text(QStringLiteral("kb.embedding.provider_label"), QStringLiteral("搜索理解服务")),
                      text(QStringLiteral("kb.embedding.no_provider"),
                           QStringLiteral("暂无可用的搜索理解服务，请先在设置中添加"))));
}

// Creates the controls for both recognition types whatever is stored, so switching between them
// needs no rebuilding. Which of them can be seen is decided in refreshOCRSection.
void KnowledgeBaseFormDialog::buildOCRSection(QVBoxLayout *column, QWidget *page)
{
    m_ocrTitle = new FormSectionTitle(
        QStringLiteral("document_scanner"), [](const QWidget *w) { return ThemeContextX::of(w).colorScheme.tertiary; },
        page);
    column->addWidget(m_ocrTitle);
    column->addSpacing(8);
    QWidget *row = formSwitchRow(page, MCPDebugKeys::knowledgeBaseFormOcrEnabled(), &m_ocrSwitchTitle,
                                 &m_ocrSwitchSubtitle, &m_ocrSwitch);
    connect(m_ocrSwitch, &ToggleSwitch::clicked, this, [this](bool checked) {
        setFormState([checked](KnowledgeBaseFormFields &fields) { fields.ocrEnabled = checked; });
    });
    column->addWidget(row);
    column->addSpacing(12);
    m_ocrType = new SegmentedButton(page);
    m_ocrType->setObjectName(MCPDebugKeys::knowledgeBaseFormOcrType());
    m_ocrType->addSegment(QStringLiteral("local"), {}, QStringLiteral("knowledge_base_form_ocr_local"));
    m_ocrType->addSegment(QStringLiteral("vlm"), {}, QStringLiteral("knowledge_base_form_ocr_vlm"));
    connect(m_ocrType, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
        // Only two segments exist, so anything but "vlm" means local. The unspecified type can't
        // be chosen here; it can only come from the stored state, and a click replaces it.
        const OCRType type = value == QLatin1String("vlm") ? OCRType::vlm : OCRType::local;
        setFormState([type](KnowledgeBaseFormFields &fields) { fields.ocrType = type; });
    });
    column->addWidget(m_ocrType, 0, Qt::AlignLeft);
    column->addSpacing(12);
    m_ocrLocalHint =
        new FormNoticeBox(QStringLiteral("knowledge_base_form_ocr_local_hint"), QStringLiteral("info_outline"), page);
    column->addWidget(m_ocrLocalHint);
    m_vlmProvider = new ProviderDropdown(QStringLiteral("knowledge_base_form_vlm_provider"), page);
    connect(m_vlmProvider, &ProviderDropdown::providerSelected, this, [this](const ProviderDetail &provider) {
        setFormState([&provider](KnowledgeBaseFormFields &fields) { fields.vlmProviderId = provider.id; });
    });
    column->addWidget(m_vlmProvider);
}

// Derives texts, selection and visibility from m_fields. Turning recognition off hides the type
// and its details but keeps the stored type and provider, so turning it on again brings back the
// earlier choice.
void KnowledgeBaseFormDialog::refreshOCRSection()
{
    m_ocrTitle->setTitle(text(QStringLiteral("kb.section.ocr"), QStringLiteral("图片文字识别")));
    m_ocrSwitchTitle->setText(text(QStringLiteral("kb.ocr.enable"), QStringLiteral("识别图片中的文字")));
    m_ocrSwitchSubtitle->setText(
        text(QStringLiteral("kb.ocr.enable_desc"), QStringLiteral("对图片和扫描 PDF 进行文字识别")));
    {
        // Signals are held back while the stored value is written, as with the sharing switch on
        // this tab.
        const QSignalBlocker block(m_ocrSwitch);
        m_ocrSwitch->setChecked(m_fields.ocrEnabled);
    }
    m_ocrType->setSegmentLabel(QStringLiteral("local"),
                               text(QStringLiteral("kb.ocr.local"), QStringLiteral("在本机识别")));
    m_ocrType->setSegmentLabel(QStringLiteral("vlm"),
                               text(QStringLiteral("kb.ocr.ai"), QStringLiteral("使用 AI 识别")));
    switch (m_fields.ocrType) {
    case OCRType::local:
        m_ocrType->setSelected(QStringLiteral("local"));
        break;
    case OCRType::vlm:
        m_ocrType->setSelected(QStringLiteral("vlm"));
        break;
    // Without a stored type no segment is marked, and neither the local hint nor the provider
    // dropdown is shown, so the user sees that a choice is still open.
    case OCRType::unspecified:
        m_ocrType->clearSelection();
        break;
    }
    const bool on = m_fields.ocrEnabled;
    m_ocrType->setVisible(on);
    m_ocrLocalHint->setVisible(on && m_fields.ocrType == OCRType::local);
    m_ocrLocalHint->setLines(
        {{text(QStringLiteral("kb.ocr.local_hint"), QStringLiteral("文件内容留在本机，无需选择远端服务"))}});
    // Needs both conditions: with the type vlm but recognition off, the dropdown stays hidden and
    // its list isn't updated until it's shown again.
    const bool vlm = on && m_fields.ocrType == OCRType::vlm;
    m_vlmProvider->setVisible(vlm);
    if (vlm) {
        m_vlmProvider->showList(
            m_vlmProviders, m_fields.vlmProviderId,
            dropdownTexts(m_vlmProviders,
                          text(QStringLiteral("kb.ocr.vlm_provider_label"), QStringLiteral("AI 图片理解服务")),
                          text(QStringLiteral("kb.ocr.no_vlm_provider"),
                               QStringLiteral("暂无可用的 AI 图片理解服务，请先在设置 > AI 模型中添加"))));
    }
}

// Replaces provider and model details in one state change, so a refresh can't show the new
// provider next to the model of the old one.
void KnowledgeBaseFormDialog::selectAnalysisProvider(const ProviderDetail &provider)
{
    // The provider record carries one model; its size is not reported.
    setFormState([&provider](KnowledgeBaseFormFields &fields) {
        fields.analysisAIProviderId = provider.id;
        // The single model string fills both id and name. A provider "p1" with the model "m" gives
        // the detail chips p1, m and m.
        fields.analysisAIModelId = provider.model;
        fields.analysisAIModelName = provider.model;
        // Resetting to 0 matters when another model was stored before, as its size would otherwise
        // remain and be shown for the new one.
        fields.analysisAIModelSizeBytes = 0;
    });
}
