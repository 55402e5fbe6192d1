/*
 * Turns a user's decision on an approval, with its typed answers, into two forms: a canonical text
 * for comparison and the protobuf request to send. Both sort the answers by question id and then
 * visit each value, one visitor producing tagged text and the other request fields. The canonical
 * text is the key under which a bounded table keeps request ids, so the same resolution finds the
 * same id again. Callers are expected to get the id first and pass it to the request builder.
 */
#include "features/llm/data/services/approval_resolution.h"

#include "protocol/llm/wire_text.h"

#include <QtCore/QLocale>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <array>

namespace {

const QByteArray &secretDigestKey()
{
    // Filled once, on first use, with 8 words of 4 bytes, so 32 random bytes. A key that changed
    // between calls would give the same secret a new digest, and a retry would no longer find its
    // request id.
    static const QByteArray key = [] {
        std::array<quint32, 8> words{};
        QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
        return QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    }();
    return key;
}

QString decisionName(RunApprovalDecision decision)
{
    switch (decision) {
    case RunApprovalDecision::approve:
        return QStringLiteral("approve");
    case RunApprovalDecision::reject:
        return QStringLiteral("reject");
    case RunApprovalDecision::cancel:
        return QStringLiteral("cancel");
    case RunApprovalDecision::answer:
        break;
    }
    // Reached by the answer case, which breaks out of the switch; the return sits here so that
    // every path yields a value.
    return QStringLiteral("answer");
}

QString numberText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Keeps a whole double looking like a double: 3 prints as "3" and becomes "3.0", while 0.1 and
    // 1e+30 stay as they are. The test for 'n' leaves "nan" and "inf" alone.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

// Each type has its own prefix, so equal-looking values of different types stay apart: the text 1
// gives "text:1", the integer 1 gives "integer:1".
struct CanonicalValue
{
    QString operator()(const RunSelectionsInputValue &v) const
    {
        // Sorting a copy makes the order of picking irrelevant: b, a and a, b give the same text.
        // Duplicates are kept.
        QStringList sorted = v.values;
        std::sort(sorted.begin(), sorted.end());
        return QStringLiteral("selections:") + sorted.join(QChar(0x1F));
    }
    QString operator()(const RunNumberInputValue &v) const { return QStringLiteral("number:") + numberText(v.value); }
    QString operator()(const RunIntegerInputValue &v) const
    {
        return QStringLiteral("integer:") + QString::number(v.value);
    }
    QString operator()(const RunBooleanInputValue &v) const
    {
        return QStringLiteral("boolean:") + (v.value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    QString operator()(const RunSecretInputValue &v) const
    {
        const QByteArray mac =
            QMessageAuthenticationCode::hash(v.value.toUtf8(), secretDigestKey(), QCryptographicHash::Sha256);
        return QStringLiteral("secret:") + QString::fromLatin1(mac.toHex());
    }
    QString operator()(const RunTextInputValue &v) const { return QStringLiteral("text:") + v.value; }
    QString operator()(const RunLegacyTextInputValue &v) const { return QStringLiteral("legacy:") + v.value; }
};

// Leaves the question id empty for buildApprovalResolution to fill in. Typed values go into the
// choice, with selections in their given order and a secret as its own value, not the digest;
// legacy text leaves the choice unset and uses the last field.
struct AnswerFields
{
    ApprovalAnswerFields operator()(const RunSelectionsInputValue &v) const
    {
        return {{}, UserInputChoice(v.values), {}};
    }
    ApprovalAnswerFields operator()(const RunNumberInputValue &v) const { return {{}, UserInputChoice(v.value), {}}; }
    ApprovalAnswerFields operator()(const RunIntegerInputValue &v) const { return {{}, UserInputChoice(v.value), {}}; }
    ApprovalAnswerFields operator()(const RunBooleanInputValue &v) const { return {{}, UserInputChoice(v.value), {}}; }
    ApprovalAnswerFields operator()(const RunSecretInputValue &v) const { return {{}, UserInputChoice(v.value), {}}; }
    ApprovalAnswerFields operator()(const RunTextInputValue &v) const { return {{}, UserInputChoice(v.value), {}}; }
    ApprovalAnswerFields operator()(const RunLegacyTextInputValue &v) const { return {{}, std::nullopt, v.value}; }
};

void sortByQuestion(QList<RunApprovalAnswerInput> &answers)
{
    // The sort is stable, so answers sharing a question id keep their given order.
    std::stable_sort(answers.begin(), answers.end(),
                     [](const auto &a, const auto &b) { return a.questionId < b.questionId; });
}

QString part(const QString &text)
{
    // The length prefix, counted in UTF-16 units, marks where a part ends even if its text
    // contains ':' or '|'.
    return QString::number(text.size()) + QLatin1Char(':') + text;
}

} // namespace

QString canonicalApprovalResolution(const QString &approvalId, RunApprovalDecision decision,
                                    QList<RunApprovalAnswerInput> answers)
{
    sortByQuestion(answers);
    // An approval a1 that is approved without answers gives "2:a1|7:approve|0:". An integer answer
    // 5 to q1 then appends "|2:q1|9:integer:5". The third part is constant; changing it changes
    // every key.
    QStringList parts{part(approvalId), part(decisionName(decision)), part(QString())};
    for (const RunApprovalAnswerInput &answer : answers) {
        parts.append(part(answer.questionId));
        parts.append(part(std::visit(CanonicalValue{}, answer.value)));
    }
    return parts.join(QLatin1Char('|'));
}

llmpb::ResolveRunApprovalRequest buildApprovalResolution(const QString &approvalId, const QString &projectId,
                                                         const QString &runId, RunApprovalDecision decision,
                                                         QList<RunApprovalAnswerInput> answers,
                                                         const QString &requestId)
{
    sortByQuestion(answers);
    QList<ApprovalAnswerFields> fields;
    for (const RunApprovalAnswerInput &answer : answers) {
        ApprovalAnswerFields field = std::visit(AnswerFields{}, answer.value);
        field.questionId = answer.questionId;
        fields.append(std::move(field));
    }
    static constexpr llmpb::RunApprovalDecision kDecisions[] = {
        llmpb::RUN_APPROVAL_DECISION_APPROVE, llmpb::RUN_APPROVAL_DECISION_REJECT, llmpb::RUN_APPROVAL_DECISION_CANCEL,
        llmpb::RUN_APPROVAL_DECISION_ANSWER};
    // The enum value is the index, so kDecisions must list its entries in the order of
    // RunApprovalDecision: approve is 0, answer is 3.
    return buildResolveRunApprovalRequest(approvalId, projectId, runId, kDecisions[int(decision)], fields, requestId);
}

QString ApprovalRequestIds::idFor(const QString &canonical)
{
    // A hit does not move the entry in m_order, so age counts from the first insertion, not the
    // last use.
    if (const auto it = m_ids.constFind(canonical); it != m_ids.constEnd())
        return *it;
    // m_ids and m_order hold the same keys and must change together. With 1024 entries the oldest
    // leaves both before the new one enters; if that resolution comes back later, it gets a fresh
    // id.
    if (m_order.size() >= kLimit)
        m_ids.remove(m_order.takeFirst());
    const QString id = freshRequestId();
    m_ids.insert(canonical, id);
    m_order.append(canonical);
    return id;
}
