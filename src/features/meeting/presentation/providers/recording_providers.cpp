/*
 * Defines the providers through which recording state is shared. RecordingController writes its
 * results here, such as elapsed time, last error, device lists and the post-processing snapshot,
 * and reads the user's choices from here, such as language, engine and selected devices. The last
 * two providers build the audio endpoint and the controller that uses it.
 */
#include "features/meeting/presentation/providers/recording_providers.h"

// A namespace-scope const is local to its source file unless an extern declaration came first, so
// the header must stay included above.
const NotifierProvider<RecordingStateNotifier> recordingStateProvider;
const NotifierProvider<RecordingTextNotifier> recordingMeetingIdProvider;
const NotifierProvider<RecordingTextNotifier> recordingLastErrorProvider;
const NotifierProvider<RecordingElapsedNotifier> recordingElapsedProvider;
const NotifierProvider<
    RecordingValueNotifier<std::optional<meetingpb::MeetingLiveSessionSnapshot>, recording_initial::noLiveSnapshot>>
    meetingLiveSnapshotProvider;
const NotifierProvider<
    RecordingValueNotifier<std::optional<meetingpb::MeetingPostprocessSnapshot>, recording_initial::noPostprocess>>
    meetingPostprocessProvider;
const NotifierProvider<RecordingValueNotifier<meetingpb::MeetingTranslationEngine, recording_initial::localPlugin>>
    meetingTranslationEngineProvider;
const NotifierProvider<RecordingValueNotifier<QString, recording_initial::targetLanguage>>
    meetingTargetLanguageProvider;
const NotifierProvider<RecordingValueNotifier<QString, recording_initial::sourceLanguage>>
    meetingSourceLanguageProvider;
const NotifierProvider<RecordingSwitchNotifier> meetingSourceLanguageExplicitProvider;
const NotifierProvider<RecordingSwitchNotifier> bilingualSubtitlesProvider;
const NotifierProvider<RecordingSwitchNotifier> headphoneLiveTranslationProvider;
const NotifierProvider<RecordingSwitchNotifier> meetingLlmCorrectionProvider;
// Both selections share one notifier type, which lets clearMissingSelection handle either of them.
const NotifierProvider<RecordingTextNotifier> selectedInputDeviceIdProvider;
const NotifierProvider<RecordingTextNotifier> selectedOutputDeviceIdProvider;
const NotifierProvider<RecordingDevicesNotifier> audioInputDevicesProvider;
const NotifierProvider<RecordingDevicesNotifier> audioOutputDevicesProvider;
const Provider<std::shared_ptr<AudioEndpoint>> meetingAudioEndpointProvider{
    [](Ref &ref) { return makeMeetingAudioEndpoint(ref); }};
// The factory also registers the controller's disposal, so nothing has to be released here.
const Provider<std::shared_ptr<RecordingController>> recordingControllerProvider{
    [](Ref &ref) { return makeRecordingController(ref); }};
