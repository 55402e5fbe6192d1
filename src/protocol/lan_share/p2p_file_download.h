#pragma once

#include "tessaramundelion/facade/lan_share/p2p_file_download.pb.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

// The reference file of a search answer, copied unchanged into the request.
struct P2PReferenceFile
{
    QString spaceId;
    QStringList providerPeerIds;
    tessaramundelion::client::node_agent::p2p::KnowledgeBaseRouteId knowledgeBaseRouteId;
    tessaramundelion::client::node_agent::p2p::FileContentRouteId fileContentRouteId;
};

tessaramundelion::facade::lan_share::P2PFileLawfulUseDeclaration lawfulUseDeclaration(
    tessaramundelion::facade::lan_share::P2PFileLawfulUseBasis basis, const QString &statementLocale,
    qint64 declaredAtUnixMs);

tessaramundelion::facade::lan_share::P2PFileTransferConsent transferConsent(
    const QString &transferId, const P2PReferenceFile &file,
    const tessaramundelion::facade::lan_share::P2PFileLawfulUseDeclaration &declaration);

// Refuses (ArgumentError) a space id that is empty or carries surrounding blanks.
// An existing file at the destination is replaced only once the user has
// confirmed replacing it. The permission profile (field 10) defaults to the
// built-in standard one; the download service sets the caller's.
tessaramundelion::facade::lan_share::P2PFileDownloadRequest p2pFileDownloadRequest(
    const P2PReferenceFile &file, const QString &destinationPath,
    const tessaramundelion::facade::lan_share::P2PFileTransferConsent &consent, bool replaceConfirmed = false);

// The transfer id and consent held across retries: a new destination draws a
// new id and needs a new declaration, a retry to the same one reuses both.
class P2PTransferHold final
{
public:
    // For the held destination the held id is kept and its consent returned;
    // otherwise a new transfer id is drawn. Without a consent the lawful-use
    // dialog must ask first.
    std::optional<tessaramundelion::facade::lan_share::P2PFileTransferConsent> begin(
        const QString &destinationPath, const std::function<QString()> &newTransferId);
    void confirm(const tessaramundelion::facade::lan_share::P2PFileTransferConsent &consent) { m_consent = consent; }
    // Cancelling the lawful-use dialog forgets the id, the consent and the destination.
    void cancel();
    // A transfer that ended normally is forgotten the same way: its consent
    // covered that transfer only, so the next download asks again.
    void complete() { cancel(); }
    const QString &transferId() const { return m_transferId; }
    const QString &destination() const { return m_destination; }
    const std::optional<tessaramundelion::facade::lan_share::P2PFileTransferConsent> &consent() const
    {
        return m_consent;
    }

private:
    QString m_transferId;
    QString m_destination;
    std::optional<tessaramundelion::facade::lan_share::P2PFileTransferConsent> m_consent;
};
