#pragma once

#include "core/state/async_value.h"
#include "features/llm/domain/models/catalog/catalog_models.h"

#include <QtWidgets/QWidget>

class FormNoticeBox;
class ProgressRing;
class QComboBox;
class QLabel;

// The provider choice the embedding, vision and AI analysis sections share:
// a ring while the list loads, the failure text, the no-provider hint for an
// empty list, else the drop-down. An empty selection takes the preferred
// provider after the current frame, through the same callback as a choice.
class ProviderDropdown final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderDropdown)

public:
    struct Texts
    {
        QString label;
        QString noProvider;
        // "加载失败: {error}" filled in, used only for a failed list.
        QString failure;
        QString defaultSuffix;
    };

    explicit ProviderDropdown(const QString &key, QWidget *parent = nullptr);
    ~ProviderDropdown() override;

    void showList(const AsyncValue<QList<ProviderDetail>> &providers, const QString &selectedId, const Texts &texts);
    // The shown item texts (tests).
    QStringList itemTexts() const;
    QComboBox *comboBox() const { return m_combo; }
    void applyTheme();

Q_SIGNALS:
    // The user's choice, or the preferred provider while nothing is chosen.
    void providerSelected(const ProviderDetail &provider);

private:
    void schedulePreferred(const ProviderDetail &provider);

    QList<ProviderDetail> m_providers;
    QString m_selectedId;
    bool m_preferredPending = false;
    ProgressRing *m_ring = nullptr;
    QLabel *m_failure = nullptr;
    FormNoticeBox *m_empty = nullptr;
    QWidget *m_field = nullptr;
    QLabel *m_label = nullptr;
    QComboBox *m_combo = nullptr;
};
