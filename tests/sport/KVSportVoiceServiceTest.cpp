/*
 * Drives the voice prompts of a run against a simulated audio system, from single clip lists up to
 * whole announcements. The service composes clip paths, hands them to a queue player and brackets
 * the prompt with changes to the audio session; the simulated system records what started,
 * finished or failed and the order of the session calls. Playback advances while the dispatch loop
 * is pumped, so a prompt test starts a prompt, pumps for some seconds and then reads the records.
 * The static activation flag of the session helper has to be reset along with the installed audio
 * system.
 */
#include "sport/KVSportVoiceService.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Dispatch.h"
#include "platform/audio/SimulatedAudio.h"
#include "sport/KVSportAudioSession.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"

namespace {

using Names = std::vector<std::string>;
using platform::audio::InterruptionType;
using platform::audio::SimulatedAudioSystem;

Names stems(const std::vector<std::string>& paths) {
  Names names;
  for (const std::string& p : paths) names.push_back(std::filesystem::path(p).stem().string());
  return names;
}

// Records what the player reports.
class Reports : public KVSportPlayerProtocol, public tarlin::test::CallRecorder {
 public:
  void kvSportPlayerDidStartPlay(KVSportAudioPlayer&) override { add("start"); }
  void kvSportPlayerDidFinishPlay(KVSportAudioPlayer&) override { add("finish"); }
};

class VoiceTest : public ::testing::Test {
 protected:
  // The session helper is static and reaches the audio system that is installed, while its
  // activation flag outlives a test. Both are set here so that no test starts with a session that
  // seems to be active already.
  void SetUp() override {
    platform::audio::AudioSystem::install(audio_);
    KVSportAudioSession::resetActivationFlag();
  }
  // Pumping first lets prompts that are still playing run out while the simulated system is
  // installed; after that it is taken away and the flag cleared.
  void TearDown() override {
    platform::runFor(60);
    platform::audio::AudioSystem::install(nullptr);
    KVSportAudioSession::resetActivationFlag();
  }

  // Counts clips that played to their end; an interrupted or missing clip is not spoken.
  Names spoken() const { return stems(audio_->finishedItems()); }
  const std::vector<std::string>& sessionCalls() { return audio_->session().calls(); }
  std::string clip(const std::string& name) const { return tool_.filePathWithName(name); }

  std::shared_ptr<SimulatedAudioSystem> audio_ = SimulatedAudioSystem::create();
  // Mutable because clip() is const and calls into the tool.
  mutable KVSportVoiceFilePathTool tool_;
};

// The session around a prompt of a running run: duck, activate; then release
// and mix again.
const std::vector<std::string> kPromptOfARunningRun = {"category playback 2", "active 1 0", "active 0 1",
                                                       "category playback 1", "active 1 0"};

TEST_F(VoiceTest, KilometreAnnouncementsSpeakDistanceTimesAndPraise) {
  struct Case {
    int64_t kilometres, total, last;
    Names clips;
  };
  // The last kilometre earns "great" at or below the limit of 360 s: 359 and 360 are praised, 361
  // is not. A last time of 0 drops both that part and the praise, although 0 is below the limit.
  // 1000 s is spoken as 16 minutes 40 seconds.
  const Case cases[] = {
      {3,
       1000,
       359,
       {"you_have_completed", "3_km", "time_spent", "16", "minute", "40", "second", "last_km_spent", "5", "minute",
        "50", "9", "second", "great"}},
      {3,
       1000,
       361,
       {"you_have_completed", "3_km", "time_spent", "16", "minute", "40", "second", "last_km_spent", "6", "minute", "1",
        "second"}},
      {3,
       1000,
       360,
       {"you_have_completed", "3_km", "time_spent", "16", "minute", "40", "second", "last_km_spent", "6", "minute",
        "great"}},
      {1, 300, 0, {"you_have_completed", "1_km", "time_spent", "5", "minute"}},
      {12,
       3725,
       305,
       {"you_have_completed", "10", "2", "km", "time_spent", "1", "hour", "2", "minute", "5", "second", "last_km_spent",
        "5", "minute", "5", "second", "great"}},
  };
  for (const Case& c : cases) {
    // Gives each case a readable number in failure output: 3 km with a last time of 359 s shows as
    // 300359.
    SCOPED_TRACE(c.kilometres * 100000 + c.last);
    // A new system per case starts with empty records. The flag must be cleared with it, or the
    // helper would take the session as active already and leave out "active 1 0".
    audio_ = SimulatedAudioSystem::create();
    platform::audio::AudioSystem::install(audio_);
    KVSportAudioSession::resetActivationFlag();
    auto service = KVSportVoiceService::create(audio_);
    service->playKilometersTotalTimeCostCurrentStepLastKilometerTimeCostGreatPace(c.kilometres, c.total, 170, c.last,
                                                                                  360);
    platform::runFor(30);
    EXPECT_EQ(spoken(), c.clips);
    EXPECT_EQ(sessionCalls(), kPromptOfARunningRun);
    EXPECT_TRUE(audio_->session().isActive());
    EXPECT_FALSE(service->queuePlayer().isPlaying());
  }
}

TEST_F(VoiceTest, StatusPromptsAndTheSessionAfterEach) {
  struct Case {
    uint64_t status;
    Names clips;
    std::vector<std::string> session;
    bool activeAfter;
  };
  // Stop is the one status after which the session is not taken back: its calls end with "active 0
  // 1", while the other three go on to mix and activate again because the run is still open.
  const Case cases[] = {
      {0, {"run_start"}, kPromptOfARunningRun, true},
      {1, {"run_pause"}, kPromptOfARunningRun, true},
      {2, {"run_resume"}, kPromptOfARunningRun, true},
      {3,
       {"run_stop", "remember_stretch_to_relax_muscles"},
       {"category playback 2", "active 1 0", "active 0 1"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    audio_ = SimulatedAudioSystem::create();
    platform::audio::AudioSystem::install(audio_);
    KVSportAudioSession::resetActivationFlag();
    auto service = KVSportVoiceService::create(audio_);
    service->playStatus(c.status);
    platform::runFor(10);
    EXPECT_EQ(spoken(), c.clips);
    EXPECT_EQ(sessionCalls(), c.session);
    EXPECT_EQ(audio_->session().isActive(), c.activeAfter);
    EXPECT_EQ(service->status(), c.status);
    EXPECT_EQ(audio_->session().interruptionObservers(), 0u);
  }
}

TEST_F(VoiceTest, AnInterruptionStopsThePromptWhichIsNotResumed) {
  auto service = KVSportVoiceService::create(audio_);
  service->playKilometersTotalTimeCostCurrentStepLastKilometerTimeCostGreatPace(5, 1500, 0, 300, 360);
  platform::runFor(0.5);
  // One observer is registered while a prompt plays and none once it is over, so prompts do not
  // pile up observers on the session.
  EXPECT_EQ(audio_->session().interruptionObservers(), 1u);
  audio_->session().interrupt(InterruptionType::Began);
  platform::runFor(30);
  // Half a second in, the first clip has begun but not ended, so it counts as started and not as
  // spoken. The rest of the list is dropped, yet the session still goes through release and mixing
  // as after a full prompt.
  EXPECT_EQ(stems(audio_->startedItems()), (Names{"you_have_completed"}));
  EXPECT_TRUE(spoken().empty());
  EXPECT_EQ(sessionCalls(), kPromptOfARunningRun);
  EXPECT_EQ(audio_->session().interruptionObservers(), 0u);
  // The next prompt plays whole.
  service->playStatus(KVSportVoiceService::kPause);
  platform::runFor(5);
  EXPECT_EQ(spoken(), (Names{"run_pause"}));
}

TEST_F(VoiceTest, APlayerPlaysItsListInOrderAndReportsItsStartAndEnd) {
  KVSportAudioPlayer player(audio_);
  auto reports = std::make_shared<Reports>();
  player.setDelegate(reports);
  tarlin::test::VirtualStopwatch watch;
  player.playWithAudioFilePaths({clip("run_start"), clip("great")});
  EXPECT_TRUE(player.isPlaying());
  // The start is reported inside the call, before the loop runs; the end comes from pumping.
  EXPECT_EQ(reports->calls(), (std::vector<std::string>{"start"}));
  platform::runFor(10);
  EXPECT_EQ(reports->calls(), (std::vector<std::string>{"start", "finish"}));
  EXPECT_EQ(spoken(), (Names{"run_start", "great"}));
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.queuePlayer(), nullptr);
  player.stop();  // idle: nothing to report
  EXPECT_EQ(reports->size(), 2u);
}

TEST_F(VoiceTest, MissingClipsAreSkippedAndEmptyListsNeverEnd) {
  KVSportAudioPlayer player(audio_);
  auto reports = std::make_shared<Reports>();
  player.setDelegate(reports);
  // Missing clips stand at the start, in the middle and at the end: none of them stops the queue,
  // and the missing last one does not hold back "finish".
  player.playWithAudioFilePaths(
      {clip("no_such_clip"), clip("run_start"), "/nowhere/great.wav", clip("great"), clip("also_missing")});
  platform::runFor(10);
  EXPECT_EQ(spoken(), (Names{"run_start", "great"}));
  EXPECT_EQ(audio_->failedItems().size(), 3u);
  EXPECT_EQ(reports->calls(), (std::vector<std::string>{"start", "finish"}));

  reports->clear();
  // With nothing to play the start is still reported but no finish follows, so code that acts on
  // the finish must not count on one for an empty list.
  player.playWithAudioFilePaths({});
  EXPECT_FALSE(player.isPlaying());
  platform::runFor(10);
  EXPECT_EQ(reports->calls(), (std::vector<std::string>{"start"}));
}

TEST_F(VoiceTest, ANewListWhilePlayingReplacesTheQueue) {
  KVSportAudioPlayer player(audio_);
  auto reports = std::make_shared<Reports>();
  player.setDelegate(reports);
  player.playWithAudioFilePaths({clip("run_start"), clip("run_pause"), clip("run_resume")});
  platform::runFor(0.1);
  player.playWithAudioFilePaths({clip("great")});
  platform::runFor(10);
  // The replaced list reports no finish of its own: run_start was cut after 0.1 s, and run_pause
  // and run_resume never began. Two starts therefore go with one finish.
  EXPECT_EQ(stems(audio_->startedItems()), (Names{"run_start", "great"}));
  EXPECT_EQ(spoken(), (Names{"great"}));
  EXPECT_EQ(reports->calls(), (std::vector<std::string>{"start", "start", "finish"}));
}

TEST_F(VoiceTest, TheSessionFlagActivatesOnceAndReleasesOnlyWhatItActivated) {
  // Releasing without having activated touches nothing. A second activation in a row is held back
  // by the flag, so two calls show one "active 1 0".
  KVSportAudioSession::deactiveAudioSession();
  EXPECT_TRUE(sessionCalls().empty());
  KVSportAudioSession::activeAudioSession();
  KVSportAudioSession::activeAudioSession();
  EXPECT_EQ(audio_->session().activations(), 1);
  KVSportAudioSession::deactiveAudioSession();
  EXPECT_FALSE(audio_->session().isActive());

  // A refused activation leaves the flag unset, so the next call tries the session again instead
  // of believing that it is active.
  audio_->session().failActivation(base::Error{platform::audio::kErrorDomain, 560557684, "a call is in progress"});
  KVSportAudioSession::activeAudioSession();
  EXPECT_FALSE(KVSportAudioSession::activatedHere());
  audio_->session().failActivation(std::nullopt);
  KVSportAudioSession::activeAudioSession();
  EXPECT_TRUE(KVSportAudioSession::activatedHere());
  EXPECT_EQ(sessionCalls(), (std::vector<std::string>{"active 1 0", "active 0 1", "active 1 0 failed", "active 1 0"}));
}

TEST_F(VoiceTest, TheSharedServiceUsesTheNamedBundle) {
  auto shared = KVSportVoiceService::shareInstance();
  EXPECT_EQ(shared, KVSportVoiceService::shareInstance());
  shared->setupVoiceBundleName("otherVoice");
  EXPECT_EQ(shared->pathTool().bundleName(), "otherVoice");
  shared->playStatus(KVSportVoiceService::kStart);
  platform::runFor(5);
  EXPECT_TRUE(spoken().empty()) << "no clip in a bundle that does not exist";
  // The local variable still holds the old service, so a new one cannot get the same address and
  // the comparison below means something.
  KVSportVoiceService::resetSharedInstance();
  EXPECT_NE(KVSportVoiceService::shareInstance(), shared);
  KVSportVoiceService::resetSharedInstance();
}

}  // namespace
