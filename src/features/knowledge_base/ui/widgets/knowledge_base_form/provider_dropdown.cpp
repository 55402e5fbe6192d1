/*
 * Shows one of four states for a list of providers: a progress ring, a failure text, an empty
 * notice or a labelled combo box. The widgets are built once, and showList() then switches their
 * visibility and refills the combo from the value it is given. Both a user's pick and an automatic
 * first pick leave through providerSelected. The new choice appears only when the owner passes its
 * id back to showList(). The automatic pick is delayed by a zero timer, which checks the stored
 * selection and list again before it emits.
 */
#include "features/knowledge_base/ui/widgets/knowledge_base_form/provider_dropdown.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/progress_ring.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

// The object names of the child widgets derive from key: "x" gives "x-loading", "x-error",
// "x-empty" and "x-combo".
ProviderDropdown::ProviderDropdown(const QString &key, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_ring = new ProgressRing(ThemeContextX::of(this).colorScheme.primary, 24, 3, this);
    m_ring->setObjectName(key + QStringLiteral("-loading"));
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_failure = new QLabel(this);
    m_failure->setObjectName(key + QStringLiteral("-error"));
    m_failure->setWordWrap(true);
    column->addWidget(m_failure);
    m_empty = new FormNoticeBox(key + QStringLiteral("-empty"), QStringLiteral("info_outline"), this);
    column->addWidget(m_empty);
    m_field = new QWidget(this);
    auto *field = new QVBoxLayout(m_field);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(4);
    m_label = new QLabel(m_field);
    field->addWidget(m_label);
    m_combo = new QComboBox(m_field);
    m_combo->setObjectName(key + QStringLiteral("-combo"));
    // The width follows the minimum length of 10 characters instead of the longest item, so a long
    // provider label does not widen the form.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(10);
    m_label->setBuddy(m_combo);
    field->addWidget(m_combo);
    column->addWidget(m_field);
    // activated fires for a user's choice and not for setCurrentIndex(), so showList() cannot set
    // off a selection here. An item carries only the provider's id, so the full record is looked
    // up in m_providers.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString id = m_combo->itemData(index).toString();
        for (const ProviderDetail &provider : m_providers) {
            if (provider.id == id) {
                Q_EMIT providerSelected(provider);
                return;
            }
        }
    });
    // Runs last because it colours the ring, both labels and the notice, which must exist by then.
    applyTheme();
}

ProviderDropdown::~ProviderDropdown() = default;

void ProviderDropdown::showList(const AsyncValue<QList<ProviderDetail>> &providers, const QString &selectedId,
                                const Texts &texts)
{
    const QList<ProviderDetail> *list = providers.valueOrNull();
    const bool failed = providers.hasError();
    // Loading means neither an error nor a list. An error wins over a list that is still held, so
    // at most one of the four parts is visible.
    const bool loading = !failed && !list;
    const bool empty = !failed && list && list->isEmpty();
    m_ring->setVisible(loading);
    m_failure->setVisible(failed);
    m_failure->setText(texts.failure);
    m_empty->setVisible(empty);
    m_empty->setLines({{texts.noProvider}});
    m_field->setVisible(!failed && list && !list->isEmpty());
    m_label->setText(texts.label);
    // Stored before the early return, so that a pending automatic pick sees the latest selection
    // in every state.
    m_selectedId = selectedId;
    if (failed || !list || list->isEmpty()) {
        m_providers.clear();
        return;
    }
    m_providers = *list;
    QStringList itemTexts;
    for (const ProviderDetail &provider : m_providers) {
        QString text = provider.displayLabel();
        // A default provider labelled "A" with the suffix "default" reads "A  (default)". An empty
        // suffix leaves the label alone.
        if (provider.isDefault && !texts.defaultSuffix.isEmpty())
            text += QStringLiteral("  (") + texts.defaultSuffix + QLatin1Char(')');
        itemTexts << text;
    }
    if (itemTexts != this->itemTexts()) {
        const QSignalBlocker block(m_combo);
        m_combo->clear();
        for (int i = 0; i < m_providers.size(); ++i)
            m_combo->addItem(itemTexts.at(i), m_providers.at(i).id);
    }
    // findData() gives -1 for an id that is not in the list, and index -1 leaves the combo without
    // a current item. A non-empty unknown id therefore shows as no choice and is not replaced by
    // the preferred provider.
    const int shown = m_combo->findData(selectedId);
    {
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(shown);
    }
    if (shown < 0 && selectedId.isEmpty()) {
        if (const std::optional<ProviderDetail> preferred = preferredProviderForSelection(m_providers))
            schedulePreferred(*preferred);
    }
}

void ProviderDropdown::schedulePreferred(const ProviderDetail &provider)
{
    // Repeated showList() calls before the timer fires share one pending pick, so the owner gets a
    // single signal.
    if (m_preferredPending)
        return;
    m_preferredPending = true;
    QPointer<ProviderDropdown> self(this);
    QTimer::singleShot(0, this, [self, provider] {
        if (!self)
            return;
        // Reset before the checks, so that a pick dropped below can be scheduled again by a later
        // showList().
        self->m_preferredPending = false;
        // Something was chosen meanwhile, or the list went away.
        if (!self->m_selectedId.isEmpty() || self->m_providers.isEmpty() || !self->m_field->isVisibleTo(self))
            return;
        Q_EMIT self->providerSelected(provider);
    });
}

QStringList ProviderDropdown::itemTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_combo->count(); ++i)
        texts << m_combo->itemText(i);
    return texts;
}

// Colours are pushed into the children and there is no change handler here, so the owner has to
// call this after a theme change.
void ProviderDropdown::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_ring->setColor(theme.colorScheme.primary);
    styleSmallText(m_failure, theme.colorScheme.error);
    styleSmallText(m_label, ThemeContextX::semantic(this).textSecondary, true);
    m_empty->applyTheme();
}
