#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/presentation/screens/message_view_rules.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <optional>

class I18nService;
class ProgressRing;
class QLabel;
class QVBoxLayout;

// Shared by the message blocks: a fixed-size icon glyph, and the tables in use.
QLabel *messageIconLabel(const QString &icon, const QColor &colour, int size, QWidget *parent);
I18nService chatI18n(ProviderContainer &container);

// The web results of an answer: a collapsible list of numbered tiles that
// open their page in the browser. Expansion is kept in storage by its key.
class WebSearchResultsSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebSearchResultsSection)

public:
    WebSearchResultsSection(ProviderContainer &container, WebSearchResult result, QHash<QString, bool> *storage,
                            QWidget *parent = nullptr);
    ~WebSearchResultsSection() override;

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTiles();
    void fitProviderBadge();

    ProviderContainer &m_container;
    WebSearchResult m_result;
    QLabel *m_providerBadge = nullptr;
    std::optional<bool> m_tilesCompact;
    QHash<QString, bool> *m_storage;
    bool m_expanded = false;
    QWidget *m_tiles = nullptr;
};

// Opens a web result: only through the file service with the outside
// origin, so file, share, custom-scheme and script addresses open nothing.
QCoro::Task<bool> openWebResult(ProviderContainer *container, QString url);

// The knowledge-base passages of an answer.
class RAGReferencesWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RAGReferencesWidget)

public:
    RAGReferencesWidget(ProviderContainer &container, const ChatMessage &message, QWidget *parent = nullptr);
    ~RAGReferencesWidget() override;

private:
    QWidget *buildItem(const ReferenceChunk &reference, bool compact);
    void rebuild();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ProviderContainer &m_container;
    QList<ReferenceChunk> m_references;
    QVBoxLayout *m_items = nullptr;
    std::optional<bool> m_compact;
};

// Downloads a remote reference file after the lawful-use declaration.
class RAGReferenceFileAction final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RAGReferenceFileAction)

public:
    RAGReferenceFileAction(ProviderContainer &container, ReferenceFile file, QWidget *parent = nullptr);
    ~RAGReferenceFileAction() override;

    const chat_screens::ReferenceDownloadMachine &machine() const { return m_machine; }
    const std::optional<tessaramundelion::facade::lan_share::P2PFileDownloadProgress> &latestProgress() const
    {
        return m_progress;
    }

private:
    void press();
    QCoro::Task<> startDownload();
    void pauseDownload();
    void finishFailed(const QString &error);
    void redraw();

    ProviderContainer &m_container;
    ReferenceFile m_file;
    chat_screens::ReferenceDownloadMachine m_machine;
    std::optional<tessaramundelion::facade::lan_share::P2PFileDownloadProgress> m_progress;
    StreamSubscription m_subscription;
    ProgressRing *m_ring = nullptr;
};

// The declaration dialog; none when the user declines.
QCoro::Task<std::optional<tessaramundelion::facade::lan_share::P2PFileLawfulUseDeclaration>> showP2PFileLawfulUseDialog(
    QWidget *parent, ProviderContainer *container, QString fileName);
// Seam for tests: replaces the dialog above.
using LawfulUseDialogFn =
    std::function<QCoro::Task<std::optional<tessaramundelion::facade::lan_share::P2PFileLawfulUseDeclaration>>(
        QWidget *, ProviderContainer *, QString)>;
extern const Provider<LawfulUseDialogFn> lawfulUseDialogProvider;
