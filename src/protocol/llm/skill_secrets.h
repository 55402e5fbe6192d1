#pragma once

#include "protocol/llm/llm_messages.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <string>

// One secret input that a skill of a run needs. The caller owns `value` and
// must keep it alive until the wipe that the request builders arrange.
struct SkillSecretInputFields
{
    QString skillId{};
    QString dependencyId{};
    QByteArray consumerSha256{};
    QByteArray *value = nullptr;
};

// Overwrites every byte with zero in a way the optimiser keeps.
void zeroBytes(char *data, qsizetype size);
void zeroBytes(std::string &bytes);
void zeroBytes(QByteArray &bytes);

// Overwrites each message's value with zeros, then clears the field.
void wipeSkillSecretInputs(google::protobuf::RepeatedPtrField<llmpb::RunSkillSecretInput> *inputs);

// One RunSkillSecretInput message per caller input, the value copied.
void appendSkillSecretInputs(google::protobuf::RepeatedPtrField<llmpb::RunSkillSecretInput> *target,
                             const QList<SkillSecretInputFields> &inputs);

// Wipes, when it goes out of scope or on wipeNow(), the secret values of the
// requests it watches and the caller's byte arrays: every path out of a start
// or a regeneration, the failing ones included, leaves no secret behind.
// Watch a request only once it sits where it stays: the wipe keeps its address.
class SkillSecretWipe final
{
public:
    explicit SkillSecretWipe(QList<SkillSecretInputFields> callerInputs);
    ~SkillSecretWipe();
    SkillSecretWipe(const SkillSecretWipe &) = delete;
    SkillSecretWipe &operator=(const SkillSecretWipe &) = delete;

    void watch(llmpb::StartRunRequest *request);
    void watch(llmpb::RegenerateRunRequest *request);
    void wipeNow();

private:
    QList<SkillSecretInputFields> m_callerInputs;
    QList<google::protobuf::RepeatedPtrField<llmpb::RunSkillSecretInput> *> m_requestInputs;
};
