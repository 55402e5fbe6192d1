#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/runtime/run_records.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtWidgets/QFrame>

class I18nService;
class QLabel;
class QVBoxLayout;
struct StatusVisualTheme;
class QToolButton;
class ProgressRing;

// The card under an answer with staged file changes: a summary, the first
// files, collapsible previews of the combined diff and the sandbox's log,
// and the review button whose decision resolves the staging run's
// file-changes approval. The card never changes the changeset.
class FileChangesSection final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileChangesSection)

public:
    // storage keeps the previews' expansion while their text stays the same.
    FileChangesSection(ProviderContainer &container, FileChangeset changeset, QString projectId,
                       QHash<QString, bool> *storage, QWidget *parent = nullptr);
    ~FileChangesSection() override;

    // Opens the review and sends its decision; over when every call ended.
    QCoro::Task<> showReviewDialog();

private:
    void buildHeader(QVBoxLayout *column, const I18nService &i18n, const StatusVisualTheme &status);
    void buildChangeRows(QVBoxLayout *column, const I18nService &i18n, const StatusVisualTheme &status);
    void buildPreviews(QVBoxLayout *column, const I18nService &i18n);
    void setResolving(bool resolving);

    ProviderContainer &m_container;
    FileChangeset m_changeset;
    QString m_projectId;
    QHash<QString, bool> *m_storage;
    bool m_resolving = false;
    QToolButton *m_review = nullptr;
    ProgressRing *m_spinner = nullptr;
};

// The scrolling, selectable monospace box of a preview, at most maxHeight high.
QWidget *buildDiffPreview(const QString &text, int maxHeight, QWidget *parent);
