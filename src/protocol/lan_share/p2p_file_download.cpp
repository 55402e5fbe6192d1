/*
 * Builds the messages of a peer file download and holds the transfer id and consent across
 * retries. The messages nest: the declaration goes into the consent, and the consent into the
 * request. A caller first asks P2PTransferHold::begin for a held consent; if there is none, it
 * builds a declaration, makes a consent with the held transfer id and stores it with confirm. The
 * request is then built from that consent.
 */
#include "protocol/lan_share/p2p_file_download.h"

#include "base/errors.h"

namespace lanpb = tessaramundelion::facade::lan_share;

lanpb::P2PFileLawfulUseDeclaration lawfulUseDeclaration(lanpb::P2PFileLawfulUseBasis basis,
                                                        const QString &statementLocale, qint64 declaredAtUnixMs)
{
    lanpb::P2PFileLawfulUseDeclaration declaration;
    declaration.set_schema_version(1);
    declaration.set_basis(basis);
    declaration.set_statement_id("p2p-file-download-lawful-use");
    declaration.set_statement_version(1);
    declaration.set_statement_locale(statementLocale.toStdString());
    // The four confirmations are set to true whatever the arguments are, so call this only once
    // the user has accepted all of them.
    declaration.set_lawful_access_confirmed(true);
    declaration.set_no_unauthorized_redistribution_confirmed(true);
    declaration.set_cross_node_transfer_understood(true);
    declaration.set_audit_record_understood(true);
    declaration.set_declared_at_unix_ms(declaredAtUnixMs);
    return declaration;
}

lanpb::P2PFileTransferConsent transferConsent(const QString &transferId, const P2PReferenceFile &file,
                                              const lanpb::P2PFileLawfulUseDeclaration &declaration)
{
    lanpb::P2PFileTransferConsent consent;
    consent.set_schema_version(2);
    consent.set_decision(lanpb::P2P_FILE_TRANSFER_CONSENT_DECISION_APPROVED);
    consent.set_transfer_id(transferId.toStdString());
    consent.set_space_id(file.spaceId.toStdString());
    consent.mutable_knowledge_base_route_id()->CopyFrom(file.knowledgeBaseRouteId);
    consent.mutable_file_content_route_id()->CopyFrom(file.fileContentRouteId);
    for (const QString &peer : file.providerPeerIds)
        consent.add_provider_peer_ids(peer.toStdString());
    // The decision takes the declaration's time rather than reading a clock, so both records carry
    // the same moment.
    consent.set_decided_at_unix_ms(declaration.declared_at_unix_ms());
    consent.mutable_lawful_use_declaration()->CopyFrom(declaration);
    return consent;
}

lanpb::P2PFileDownloadRequest p2pFileDownloadRequest(const P2PReferenceFile &file, const QString &destinationPath,
                                                     const lanpb::P2PFileTransferConsent &consent,
                                                     bool replaceConfirmed)
{
    // A space id with outer blanks is refused, not trimmed, because the file reference goes into
    // the request unchanged: "a" passes, " a" does not.
    if (file.spaceId.trimmed().isEmpty() || file.spaceId.trimmed() != file.spaceId)
        throw ArgumentError(QStringLiteral("Space ID 必须非空且不能包含首尾空白"));
    lanpb::P2PFileDownloadRequest request;
    request.set_space_id(file.spaceId.toStdString());
    for (const QString &peer : file.providerPeerIds)
        request.add_provider_peer_ids(peer.toStdString());
    request.mutable_knowledge_base_route_id()->CopyFrom(file.knowledgeBaseRouteId);
    request.mutable_file_content_route_id()->CopyFrom(file.fileContentRouteId);
    request.set_destination_path(destinationPath.toStdString());
    request.set_resume(true);
    request.set_overwrite_existing(replaceConfirmed);
    // Taken from the consent, so the request and the consent inside it cannot name different
    // transfers.
    request.set_transfer_id(consent.transfer_id());
    request.mutable_transfer_consent()->CopyFrom(consent);
    request.mutable_permission_profile()->set_built_in(
        tessaramundelion::facade::llm::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
    return request;
}

std::optional<lanpb::P2PFileTransferConsent> P2PTransferHold::begin(const QString &destinationPath,
                                                                    const std::function<QString()> &newTransferId)
{
    // The id shows whether anything is held; after cancel the destination is empty too and could
    // match an empty path. If the dialog was never confirmed, the held id stays and the returned
    // consent is empty, so the caller still has to ask.
    if (!m_transferId.isEmpty() && destinationPath == m_destination)
        return m_consent;
    m_transferId = newTransferId();
    m_destination = destinationPath;
    // The old consent names the old transfer id, so it must not survive the change to a new one.
    m_consent.reset();
    return std::nullopt;
}

void P2PTransferHold::cancel()
{
    m_transferId.clear();
    m_destination.clear();
    m_consent.reset();
}
