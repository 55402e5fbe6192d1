#pragma once

#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

class ElidingLabel;
class ProviderContainer;
class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// A text-like artifact read from disk: Markdown rendered, anything else as
// monospaced text. The read runs once, on a worker, and stops at 4 MiB.
class DocumentArtifactPreviewPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentArtifactPreviewPage)

public:
    enum class State { reading, failed, read };

    DocumentArtifactPreviewPage(ProviderContainer &container, ArtifactInfo artifact, QWidget *parent = nullptr);
    ~DocumentArtifactPreviewPage() override;

    State state() const { return m_state; }
    QString title() const;
    // What the body shows: the text, or the failure sentence.
    QString shownText() const;
    bool truncated() const { return m_truncated; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildAppBar(QVBoxLayout *column);
    void buildBody(QVBoxLayout *column);
    QCoro::Task<> read();
    void showText(const QString &text, bool truncated);
    void showFailure(const QString &message);
    void applyWidths();

    ProviderContainer &m_container;
    ArtifactInfo m_artifact;
    State m_state = State::reading;
    bool m_markdown = false;
    bool m_truncated = false;
    QString m_shown;
    ElidingLabel *m_title = nullptr;
    QStackedLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_note = nullptr;
};
