/*
 * Holds the destructor definitions of the test fakes declared in the included headers. A fake that
 * leaves its destructor undefined in its class needs a line here, and each test program that makes
 * such a fake has to link this file, or the linker misses the destructor and, where key functions
 * are used, the class's virtual table too.
 */
#include "chat_test_fakes.h"
#include "llm_catalog_fakes.h"
#include "llm_gateway_fakes.h"
#include "llm_provider_fakes.h"
#include "thread_dialog_fakes.h"
#include "voice_test_fakes.h"

// The fakes' destructors are their key functions: their tables and scripted
// answers compile once here rather than in every test file that makes one.
FakeRunService::~FakeRunService() = default;
FakeFirstTaskPreferences::~FakeFirstTaskPreferences() = default;

FakeProviderGateway::~FakeProviderGateway() = default;
FakeSkillGateway::~FakeSkillGateway() = default;
FakeToolGateway::~FakeToolGateway() = default;
FakeFeatureGateway::~FakeFeatureGateway() = default;
FakeGoalGateway::~FakeGoalGateway() = default;
FakeRunListGateway::~FakeRunListGateway() = default;
FakeCatalogGateway::~FakeCatalogGateway() = default;
FakeRunWorkspaceGateway::~FakeRunWorkspaceGateway() = default;
FakeRouteGateway::~FakeRouteGateway() = default;

FakeRunClient::~FakeRunClient() = default;
FakeThreadClient::~FakeThreadClient() = default;
FakeInboxClient::~FakeInboxClient() = default;
FakeProjectClient::~FakeProjectClient() = default;
FakePermissionClient::~FakePermissionClient() = default;
FakeGoalClient::~FakeGoalClient() = default;

// In llm_provider_fakes.h these three classes define all their other virtual methods inside the
// class, which leaves the destructor as the only one that can serve as key function.
FakeProjectGateway::~FakeProjectGateway() = default;
FakeThreadGateway::~FakeThreadGateway() = default;
FakePermissionProfiles::~FakePermissionProfiles() = default;

DialogThreadGateway::~DialogThreadGateway() = default;
CollaborationThreadClient::~CollaborationThreadClient() = default;
FakeInboxGateway::~FakeInboxGateway() = default;
MemoryListGateway::~MemoryListGateway() = default;
MemoryProjectClient::~MemoryProjectClient() = default;

FakeAudioEndpoint::~FakeAudioEndpoint() = default;
FakeVoiceSessionGateway::~FakeVoiceSessionGateway() = default;
FakeVoiceDeviceGateway::~FakeVoiceDeviceGateway() = default;
FakeSystemTTS::~FakeSystemTTS() = default;
