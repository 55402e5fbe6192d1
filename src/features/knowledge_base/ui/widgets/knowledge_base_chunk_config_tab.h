#pragma once

#include "core/state/provider_container.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"

#include <QtWidgets/QWidget>

class FormTextField;
class QBoxLayout;
class QLabel;
class SegmentedButton;

// The chunking tab of the knowledge base form: split mode, size and
// overlap. It shows the configuration it is given and reports each change;
// the form passes the reported one back with setConfig.
class KnowledgeBaseChunkConfigTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeBaseChunkConfigTab)

public:
    KnowledgeBaseChunkConfigTab(ProviderContainer &container, const ChunkConfig &config, QWidget *parent = nullptr);
    ~KnowledgeBaseChunkConfigTab() override;

    // A new configuration from the form: texts whose value changed follow it,
    // the others keep what the user typed.
    void setConfig(const ChunkConfig &config);
    const ChunkConfig &config() const { return m_config; }
    // Runs both validators and shows their messages; true when both pass.
    bool validate();
    void retranslate();

Q_SIGNALS:
    void configChanged(const ChunkConfig &config);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void emitFromTextFields();
    void emitConfig(const ChunkConfig &config);
    void applyTheme();
    QString text(const QString &key, const QString &fallback = {}) const;

    ProviderContainer &m_container;
    ChunkConfig m_config;
    QLabel *m_heading = nullptr;
    QLabel *m_recommended = nullptr;
    SegmentedButton *m_mode = nullptr;
    QBoxLayout *m_fields = nullptr;
    FormTextField *m_size = nullptr;
    FormTextField *m_overlap = nullptr;
    QLabel *m_help = nullptr;
};
