/*
 * Out-of-line destructors for the four client interfaces, giving each class one translation unit
 * that emits them.
 */
#include "features/meeting/data/services/meeting_service_clients.h"

MeetingRecordClient::~MeetingRecordClient() = default;
MeetingSummaryClient::~MeetingSummaryClient() = default;
MeetingLiveClient::~MeetingLiveClient() = default;
MeetingPostprocessClient::~MeetingPostprocessClient() = default;
