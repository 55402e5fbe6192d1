/*
 * Copies secret skill inputs into request messages and later overwrites both those copies and the
 * caller's buffers with zeros. A wipe object holds pointers rather than contents: to the repeated
 * fields of the requests it watches and, through its input structs, to the caller's byte arrays.
 * Both must outlive it, because its destructor writes through them.
 */
#include "protocol/llm/skill_secrets.h"

#include "protocol/llm/wire_text.h"

void zeroBytes(char *data, qsizetype size)
{
    // Volatile writes: a plain memset before the buffer is freed may be dropped.
    volatile char *p = data;
    for (qsizetype i = 0; i < size; ++i)
        p[i] = 0;
}

void zeroBytes(std::string &bytes)
{
    zeroBytes(bytes.data(), qsizetype(bytes.size()));
}

void zeroBytes(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        zeroBytes(bytes.data(), bytes.size());
}

void wipeSkillSecretInputs(google::protobuf::RepeatedPtrField<llmpb::RunSkillSecretInput> *inputs)
{
    for (llmpb::RunSkillSecretInput &input : *inputs) {
        // Zeroing has to come before the clear: once the length is 0, the overwrite would cover no
        // bytes.
        zeroBytes(*input.mutable_value());
        input.clear_value();
    }
}

void appendSkillSecretInputs(google::protobuf::RepeatedPtrField<llmpb::RunSkillSecretInput> *target,
                             const QList<SkillSecretInputFields> &inputs)
{
    for (const SkillSecretInputFields &input : inputs) {
        llmpb::RunSkillSecretInput *message = target->Add();
        message->set_skill_id(toWire(input.skillId));
        message->set_dependency_id(toWire(input.dependencyId));
        message->set_consumer_sha256(input.consumerSha256.constData(), size_t(input.consumerSha256.size()));
        // A null value leaves the field unset, but the message with its ids is still added.
        if (input.value)
            message->set_value(input.value->constData(), size_t(input.value->size()));
    }
}

SkillSecretWipe::SkillSecretWipe(QList<SkillSecretInputFields> callerInputs)
    : m_callerInputs(std::move(callerInputs))
{
}

SkillSecretWipe::~SkillSecretWipe()
{
    wipeNow();
}

void SkillSecretWipe::watch(llmpb::StartRunRequest *request)
{
    m_requestInputs.append(request->mutable_skill_secret_inputs());
}

void SkillSecretWipe::watch(llmpb::RegenerateRunRequest *request)
{
    m_requestInputs.append(request->mutable_skill_secret_inputs());
}

// A repeated call finds the message values already empty and zeroes the caller's arrays again,
// whose lengths stay unchanged.
void SkillSecretWipe::wipeNow()
{
    for (auto *inputs : std::as_const(m_requestInputs))
        wipeSkillSecretInputs(inputs);
    for (SkillSecretInputFields &input : m_callerInputs) {
        if (input.value)
            zeroBytes(*input.value);
    }
}
