#pragma once

#include "protocol/llm/run_requests.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <variant>

struct RunSelectionsInputValue
{
    QStringList values;
};
struct RunNumberInputValue
{
    double value = 0;
};
struct RunIntegerInputValue
{
    qint64 value = 0;
};
struct RunBooleanInputValue
{
    bool value = false;
};
struct RunSecretInputValue
{
    QString value;
};
struct RunTextInputValue
{
    QString value;
};
struct RunLegacyTextInputValue
{
    QString value;
};

using RunApprovalInputValue =
    std::variant<RunSelectionsInputValue, RunNumberInputValue, RunIntegerInputValue, RunBooleanInputValue,
                 RunSecretInputValue, RunTextInputValue, RunLegacyTextInputValue>;

struct RunApprovalAnswerInput
{
    QString questionId;
    RunApprovalInputValue value;
};

enum class RunApprovalDecision { approve, reject, cancel, answer };

// The resolution as one text: equal resolutions give equal texts whatever the
// order of the answers. A secret enters only as a keyed digest under a key
// made once per process, so a corrected secret changes the text and the
// secret itself never sits in it.
QString canonicalApprovalResolution(const QString &approvalId, RunApprovalDecision decision,
                                    QList<RunApprovalAnswerInput> answers);

// The request: answers sorted by question id.
llmpb::ResolveRunApprovalRequest buildApprovalResolution(const QString &approvalId, const QString &projectId,
                                                         const QString &runId, RunApprovalDecision decision,
                                                         QList<RunApprovalAnswerInput> answers,
                                                         const QString &requestId);

// Request ids of resolutions by canonical text; a retry reuses its id. The
// oldest entry goes when a new one would pass the limit.
class ApprovalRequestIds final
{
public:
    static constexpr int kLimit = 1024;

    QString idFor(const QString &canonical);
    int size() const { return int(m_order.size()); }

private:
    QHash<QString, QString> m_ids;
    QList<QString> m_order;
};
