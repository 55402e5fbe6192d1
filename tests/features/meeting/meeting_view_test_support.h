/*
 * Hosts meeting widgets in a real window over faked services, and gives tests the means to find
 * dialogs and buttons and to read the feedback shown. The constructor gathers provider overrides,
 * builds the container from them and then subscribes to feedback, so events raised from then on
 * are kept. Views are placed in the window and read the container, which is why the window is
 * destroyed first. The record builders at the end supply postprocess and speaker data for the fake
 * client's queues.
 */
#pragma once

#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/dialogs/app_dialog.h"

#include "features/meeting/recording_test_support.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <vector>

// A window whose meeting views read a container of the fake meeting client,
// a scripted endpoint and fake time, with the built-in texts or the shipped
// tables of one language; every feedback event is kept. With lite set the
// views reach the real (unreachable) meeting service instead.
struct MeetingViewHarness
{
    // The feedback listener captures this, so the harness must stay at the address where it was
    // built.
    explicit MeetingViewHarness(const QString &language = {}, bool lite = false, QSize size = QSize(1000, 760),
                                std::vector<Override> extra = {})
    {
        std::vector<Override> overrides{
            meetingTimersProvider.overrideWithValue(&clock),
            meetingClockProvider.overrideWithValue(static_cast<const Clock *>(&clock)),
            meetingAudioEndpointProvider.overrideWithValue(std::shared_ptr<AudioEndpoint>(endpoint))};
        // The fake client and service exist in lite mode too, but the container is not pointed at
        // them, so scripted answers have no effect there.
        if (!lite)
            overrides.push_back(meetingGrpcServiceProvider.overrideWithValue(&service));
        if (language.isEmpty()) {
            overrides.push_back(effectiveI18nProvider.overrideWithValue(std::nullopt));
        } else {
            for (Override &o : Screens::languageOverrides(language))
                overrides.push_back(std::move(o));
        }
        for (Override &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        feedbackWatch = container->listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                      const std::optional<AppFeedbackEvent> &event) {
            // The provider can also change to an empty value. Skipping that keeps earlier events
            // in the list after the feedback itself has been cleared.
            if (event)
                feedback.push_back(*event);
        });
        window.resize(size);
    }
    // Runs before any member is destroyed, so dialogs go while the container and the window they
    // may use still exist.
    ~MeetingViewHarness() { closeDialogs(); }

    template <typename P, typename V>
    void set(const P &provider, V value)
    {
        container->notifier(provider).set(std::move(value));
    }
    RecordingController &controller() { return *container->read(recordingControllerProvider); }

    std::optional<AppFeedbackEvent> last(AppFeedbackSeverity severity) const
    {
        // Searches from the newest event back. With severities x, y, x kept in that order, asking
        // for x returns the third event.
        for (auto it = feedback.rbegin(); it != feedback.rend(); ++it) {
            if (it->severity == severity)
                return *it;
        }
        return std::nullopt;
    }

    // The topmost open dialog (the last opened that is still shown).
    static QDialog *openDialog(const QString &name = {})
    {
        QDialog *found = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            // Hidden dialogs remain top-level widgets, so visibility has to be checked. An empty
            // name matches any dialog; otherwise the object name must be equal.
            if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name))
                found = dialog;
        }
        return found;
    }
    // Searches all descendants for an exact match and returns null if there is none. A mnemonic
    // ampersand is part of the text, and hidden buttons count.
    static QPushButton *buttonWithText(QWidget *root, const QString &text)
    {
        for (QPushButton *button : root->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    // A dialog's own dialogs go with it: each is deleted only while it lives.
    static void closeDialogs()
    {
        // Collected before anything is deleted, since deleting changes the set of widgets. If
        // dialog A owns dialog B and A goes first, B's QPointer turns null and deleting it does
        // nothing.
        QList<QPointer<QDialog>> dialogs;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(widget))
                dialogs.append(dialog);
        }
        for (const QPointer<QDialog> &dialog : dialogs)
            delete dialog.data();
    }

    FakePlatform platform;
    std::shared_ptr<FakeMeetingClient> client = std::make_shared<FakeMeetingClient>();
    MeetingGrpcService service{clientsOf(client)};
    FakeClock clock;
    std::shared_ptr<ScriptedEndpoint> endpoint = std::make_shared<ScriptedEndpoint>();
    std::unique_ptr<ProviderContainer> container;
    std::vector<AppFeedbackEvent> feedback;
    // Declared after feedback and the container, so the subscription ends before either of them is
    // destroyed.
    Subscription feedbackWatch;
    QWidget window;
};

// The ids and revision 1 are the same in every snapshot; set a higher revision on the result where
// a test needs a newer one. The ratio is stored as given, not computed from done and total.
inline meetingpb::MeetingPostprocessSnapshot postprocessSnapshot(meetingpb::MeetingPostprocessState state,
                                                                 meetingpb::MeetingPostprocessStage stage, double ratio,
                                                                 int done = 0, int total = 0,
                                                                 const std::string &errorCode = {})
{
    meetingpb::MeetingPostprocessSnapshot snapshot;
    snapshot.set_operation_id("op1");
    snapshot.set_operation_generation("gen1");
    snapshot.set_revision(1);
    snapshot.set_state(state);
    snapshot.mutable_progress()->set_stage(stage);
    snapshot.mutable_progress()->set_overall_ratio(ratio);
    snapshot.mutable_progress()->set_completed_chunks(done);
    snapshot.mutable_progress()->set_total_chunks(total);
    snapshot.set_error_code(errorCode);
    return snapshot;
}

// The defaults describe an unregistered speaker with three utterances and 42000 ms, that is 42
// seconds, of speech.
inline meetingpb::Speaker speakerRecord(const QString &id, const QString &name, int utterances = 3,
                                        qint64 speakingMs = 42000, bool registered = false,
                                        const QString &color = QStringLiteral("#3366CC"))
{
    meetingpb::Speaker speaker;
    speaker.set_id(id.toStdString());
    speaker.set_display_name(name.toStdString());
    speaker.set_color(color.toStdString());
    speaker.set_registered(registered);
    speaker.set_utterance_count(utterances);
    speaker.set_total_duration_ms(speakingMs);
    return speaker;
}

inline meetingpb::ListSpeakersResponse speakerPage(const QList<meetingpb::Speaker> &speakers)
{
    meetingpb::ListSpeakersResponse response;
    for (const meetingpb::Speaker &speaker : speakers)
        *response.add_speakers() = speaker;
    return response;
}
