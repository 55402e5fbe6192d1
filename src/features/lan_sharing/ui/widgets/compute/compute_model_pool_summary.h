#pragma once

#include "core/i18n/i18n_service.h"
#include "features/lan_sharing/domain/models/lan_compute_models.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ProviderContainer;
class QVBoxLayout;

// Translates a key with its fallback and arguments.
using ComputeText = std::function<QString(const char *key, const QString &fallback, const TrArgs &args)>;

// The compute badges' and chips' look: text in its colour on a faint fill and border.
QString computeBadgeCss(const QColor &color);

QString computeReasonLabel(computepb::ComputeScheduleReason reason, const ComputeText &text);
// At most the first two rejecting reasons with a count of 1 or more, " / " between.
QString computeReasonCounts(const ComputeScheduleExplanation &explanation, const ComputeText &text);
QString computeModelChipText(const ComputeModelPoolInfo &entry, const ComputeText &text);
QString computeModelTooltip(const ComputeModelPoolInfo &entry, const ComputeText &text);
QString computeReplicaDevicesLine(const ComputeModelPoolInfo &entry, const ComputeText &text);

// The pool's chips; a tap asks the scheduler why the model would (not) be placed.
class ComputeModelPoolSummary final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComputeModelPoolSummary)

public:
    ComputeModelPoolSummary(ProviderContainer &container, ComputeText text, QWidget *parent = nullptr);
    ~ComputeModelPoolSummary() override;

    // A pool without the selected entry clears the selection and its answer.
    void setPool(const QList<ComputeModelPoolInfo> &pool, bool compact);
    void selectModel(const ComputeModelPoolInfo &entry);

private:
    enum class Answer { pending, failed, done };
    QCoro::Task<> ask(ComputeModelPoolInfo entry, int generation);
    void render();

    ProviderContainer &m_container;
    ComputeText m_text;
    QList<ComputeModelPoolInfo> m_pool;
    bool m_compact = false;
    std::optional<ComputeModelPoolInfo> m_selected;
    Answer m_answer = Answer::pending;
    ComputeScheduleExplanation m_explanation;
    int m_generation = 0;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};
