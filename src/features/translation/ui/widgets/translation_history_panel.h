/*
 * Keeps a list of translation records and shows them in a widget, with a signal that asks for the
 * list to be cleared.
 */
#pragma once

#include "features/translation/domain/models/translation_models.h"

#include <QtWidgets/QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class ProviderContainer;

// The past text translations, newest first: copy any of them, or clear all.
class TranslationHistoryPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationHistoryPanel)

public:
    explicit TranslationHistoryPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~TranslationHistoryPanel() override;

    void setRecords(const QList<TranslationRecord> &records);
    // The reference points at the panel's own list, so take a copy to keep the records past the
    // panel's lifetime.
    const QList<TranslationRecord> &records() const { return m_records; }

Q_SIGNALS:
    void clearRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    ProviderContainer &m_container;
    QList<TranslationRecord> m_records;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
};
