#pragma once

#include "features/llm/domain/models/chat/chat_message.h"
#include "protocol/lan_share/p2p_file_download.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

class I18nService;

// What the message list and its bubbles decide without a widget: texts,
// counts, labels, the safe file name and the reference download's states.
namespace chat_screens {

inline constexpr int kShortErrorLength = 180;
inline constexpr double kNearBottomDistance = 150;
inline constexpr int kFollowRepetitions = 3;

// A load failure's public text: a leading "Exception: " dropped once, cut to
// 180 UTF-16 units and "..." (never inside a surrogate pair).
QString shortErrorText(const QString &publicText);
// Placeholder bubbles of the loading skeleton for an available height.
int skeletonPlaceholderCount(double height);
// Distance from an offset to the end of the scrollable extent, never negative.
double distanceToBottom(double offset, double maximum);
// The start panel's suggestions stand in one row when their widths and the
// gaps between them fit the room; otherwise one under another.
bool quickPromptsInARow(const QList<int> &widths, int spacing, int room);
// The whole text when it fits; else its longest head that ends where a line
// may break (a space, between Han characters) and fits with "…" after it;
// else "…".
QString elidedAtLineBreak(const QString &text, const std::function<bool(const QString &)> &fits);

struct LLMMessageViewState
{
    bool showActions = false;
    bool hasVisibleContent = false;

    // message carries its cleaned text already.
    static LLMMessageViewState fromMessage(const ChatMessage &message);
    bool operator==(const LLMMessageViewState &) const = default;
};

// The cleaned text a bubble shows and copies.
QString displayedText(const ChatMessage &message);
// The token count of the action row: the usage total when there is a usage
// record, else prompt plus completion; 0 shows nothing.
qint64 messageTokenCount(const ChatMessage &message);
// The rating a like or dislike press sends.
int likePressRating(std::optional<int> rating);
int dislikePressRating(std::optional<int> rating);

// No code, unspecified (0) and success (1) read as internal error (2000).
int normalizedFailureCode(std::optional<int> code);
QString localizedStreamFailureMessage(const I18nService &i18n, const std::optional<AgentFailureInfo> &failure);
QString localizedToolFailureMessage(const I18nService &i18n, std::optional<int> code);
QString cancellationText(const I18nService &i18n, RunCancellationReason reason);

// Web results.
QString webSearchStorageKey(const WebSearchResult &result);
// The tile's title: the title, or the URL when the title is empty.
QString webResultTitle(const WebSearchItem &item);
bool webResultShowsUrlLine(const WebSearchItem &item);

// References.
// A relevance of at most 0 shows no chip; otherwise the percentage, halves up.
std::optional<int> relevancePercent(double score);
// The reference's heading: its file's name, else its document id, else its source.
QString referenceHeading(const ReferenceChunk &reference);
// What the item shows at its right.
enum class ReferenceTrailing { none, openMark, download };
ReferenceTrailing referenceTrailing(const ReferenceChunk &reference, bool compact);

// Reference download.
QString safeReferenceFileName(const QString &name);
// "<version>-<epoch>-<hex digest>": the download action's identity.
QString referenceDownloadIdentity(const ReferenceRouteId &fileContentRouteId);
P2PReferenceFile p2pReferenceFile(const ReferenceFile &file);

// The states of one reference's download action. The action asks the save
// dialog and the declaration through this; the transfer id and consent live
// in the hold.
class ReferenceDownloadMachine final
{
public:
    enum class Phase { idle, picking, confirming, downloading };

    Phase phase() const { return m_phase; }
    bool busy() const { return m_phase != Phase::idle; }
    bool resumable() const { return m_resumable; }
    // The destination a start reuses: the held one while resumable.
    QString startDestination() const;
    const P2PTransferHold &hold() const { return m_hold; }

    void setPicking(bool on);
    // True when the declaration must be asked for this destination; draws a
    // new transfer id when the destination or transfer is not the held one.
    bool needsDeclaration(const QString &destination, const std::function<QString()> &newTransferId);
    void setConfirming(bool on);
    void declined();
    void approved(const tessaramundelion::facade::lan_share::P2PFileTransferConsent &consent);
    std::optional<tessaramundelion::facade::lan_share::P2PFileTransferConsent> consent() const;
    void started();
    void paused();
    // A failure keeps the transfer for a resume when it has a destination and an id.
    void failed();
    // A finished transfer is forgotten: the next one asks for the path and the declaration.
    void completed();

private:
    Phase m_phase = Phase::idle;
    bool m_resumable = false;
    P2PTransferHold m_hold;
};

} // namespace chat_screens
