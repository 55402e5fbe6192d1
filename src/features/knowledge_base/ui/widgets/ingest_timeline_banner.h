#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/knowledge_base/domain/models/ingest_progress.h"

#include <QtWidgets/QWidget>

class IngestTimelineCard;
class QLabel;

// Placed above a knowledge base's file list: nothing while the progress
// loads, a warning line when it cannot be had, else the card while a batch
// is busy or ended with failed or cancelled files.
class IngestTimelineBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IngestTimelineBanner)

public:
    IngestTimelineBanner(ProviderContainer &container, QString knowledgeBaseId, QWidget *parent = nullptr);
    ~IngestTimelineBanner() override;

    IngestTimelineCard *card() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void showValue(const AsyncValue<IngestBatchProgress> &value);
    void applyTheme();

    ProviderContainer &m_container;
    QString m_knowledgeBaseId;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorText = nullptr;
    IngestTimelineCard *m_card = nullptr;
    ProviderWatcher m_watcher;
};
