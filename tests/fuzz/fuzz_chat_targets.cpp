#include "fuzz/fuzz_targets.h"

#include "features/llm/domain/message_sanitizer.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>

namespace {

// The chat answer: the first byte sets the size of the streamed steps; the
// answer shown while it streams is at every step the whole answer so far,
// sanitised at once. A stream brings decoded text, whole characters, so a
// step never ends inside a surrogate pair.
void chatAnswer(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const std::optional<QString> text = Fuzz::utf8Text(bytes.sliced(1));
    if (!text)
        return;
    const qsizetype step = 1 + quint8(bytes[0]) % 32;
    GrowingVisibleContent growing;
    for (qsizetype end = step; end < text->size() + step; end += step) {
        if (end < text->size() && text->at(end).isLowSurrogate())
            ++end;
        const QString prefix = text->left(std::min(end, text->size()));
        Fuzz::require(growing.update(prefix) == MessageSanitizer::visibleContent(prefix),
                      "a streamed answer equals the whole answer");
    }
}

} // namespace

namespace Fuzz {

const std::vector<Target> &chatTargets()
{
    static const std::vector<Target> all{{"chat_answer", chatAnswer}};
    return all;
}

} // namespace Fuzz
