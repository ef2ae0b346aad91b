// What the user and the phone do to a running workout: pause and resume,
// skips, the music and its volume page, interruptions, a lost audio route,
// the background, quitting with its report, and the release.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PlayerTestWorld.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "screens/training/KVTrainingVolumeController.h"
#include "sport/KVSportAudioSession.h"
#include "training/KVTrainingDataManager.h"

namespace trainingscreens {
namespace {

using base::json;
using Status = KVTrainingPlayController::Status;
using Reason = platform::audio::RouteChangeReason;

// The tests act through the same methods the buttons call and through notices from the simulated
// phone, then read the workout's state, the music's rate and volume, and the stored list of
// unfinished trainings. The music is checked apart from the workout, because some actions stop one
// and not the other.
class KVTrainingPlayControlsTest : public PlayerTest {
 protected:
  platform::media::Player& music() const { return *player->backgroundPlayer; }
  bool panelShown() const { return !player->toggleView.lock()->isHidden(); }
  // Gives null when some other screen is on top, so a test can assert that the page really opened.
  std::shared_ptr<KVTrainingVolumeController> openVolumePage() {
    player->volumeButtonAction();
    world->advance(1);
    return std::dynamic_pointer_cast<KVTrainingVolumeController>(navigation->topViewController());
  }
  void closeVolumePage(const std::shared_ptr<KVTrainingVolumeController>& page) {
    page->backButtonAction();
    world->advance(1);
  }
  void post(const char* notice) {
    base::NotificationCenter::defaultCenter().postNotificationName(notice);
    world->settle();
  }
  // A key never written and an emptied list both read as an empty array here.
  json unfinished() const {
    return KVTrainingDataManager::shareInstance()
        ->getTrainingDataKey<json>(KVTrainingDataManager::kUnUploadUnFinishKey)
        .value_or(json::array());
  }
  void quit() {
    player->backButtonAction();
    world->settle();
    // This ASSERT leaves only quit(), so without a question the test goes on with the workout
    // still running.
    ASSERT_TRUE(player->quitAlert());
    player->quitAlert()->buttonFirstOtherTapped();
    settle();
  }
  platform::audio::SimulatedAudioSession& session() const { return audio->session(); }
};

TEST_F(KVTrainingPlayControlsTest, MusicNeverSetPlaysAtASeventhOfTheOutputAndComesBackAfterAPause) {
  open({{"一", 0, 30}});
  // The player's volume is the music's level times the output volume, which is 0.5 in this world.
  EXPECT_FLOAT_EQ(static_cast<float>(music().volume()), KVTrainingVolumeController::kDefaultVolume * 0.5f);
  EXPECT_EQ(music().rate(), 1);
  pauseByTap();
  EXPECT_EQ(music().rate(), 0);
  EXPECT_TRUE(panelShown());
  // The panel takes the place of the ring's label while paused. The play button has an image only
  // during a pause.
  EXPECT_EQ(player->circleProgressLabel.lock()->alpha(), 0);
  EXPECT_TRUE(player->playButton.lock()->imageForState(platform::ui::ControlState::normal));
  EXPECT_TRUE(player->isUserControlFactor());
  resumeByButton();
  EXPECT_EQ(music().rate(), 1);
  EXPECT_FALSE(panelShown());
  EXPECT_FALSE(player->playButton.lock()->imageForState(platform::ui::ControlState::normal));
  EXPECT_FALSE(player->isUserControlFactor());

  // The music loops for the whole workout.
  const double length = music().currentItem()->duration();
  // Past one length of the track, a position below one second means that it began again and did
  // not just run to its end.
  world->advance(length + 0.5);
  EXPECT_EQ(music().rate(), 1);
  EXPECT_LT(music().currentTime(), 1) << "started again from its beginning";
}

TEST_F(KVTrainingPlayControlsTest, MusicSwitchedOffPlaysSilentlyAndAResumeDoesNotStartIt) {
  platform::Preferences& standard = platform::Preferences::standard();
  // The settings are written before open(), as the player starts its music from them.
  ASSERT_TRUE(standard.setObjectsForKeys({{KVTrainingVolumeController::kSettingKey, true},
                                          {KVTrainingVolumeController::kEnableKey, false},
                                          {KVTrainingVolumeController::kVolumeKey, 0.5}}));
  open({{"一", 0, 30}});
  EXPECT_EQ(music().volume(), 0);
  // Off at the start means running at volume 0, whereas a pause really stops the music. That is
  // why the rate differs before and after the pause and resume.
  EXPECT_EQ(music().rate(), 1) << "still playing, at 0";
  pauseByTap();
  resumeByButton();
  EXPECT_EQ(music().rate(), 0) << "a resume starts only music that is on";

  player->releaseTrainingPlay();
  navigation->popToRootViewControllerAnimated(false);
  ASSERT_TRUE(standard.setObjectForKey(true, KVTrainingVolumeController::kEnableKey));
  ASSERT_TRUE(standard.setObjectForKey(0.8, KVTrainingVolumeController::kVolumeKey));
  open({{"一", 0, 30}});
  // 0.8 of the output's 0.5 gives 0.4.
  EXPECT_FLOAT_EQ(static_cast<float>(music().volume()), 0.8f * 0.5f) << "the stored level";
}

TEST_F(KVTrainingPlayControlsTest, TheVolumePagePausesTheWorkoutButNotTheMusicAndResumesItUnlessTheUserPaused) {
  open({{"一", 0, 30}, {"二", 0, 30}});
  auto page = openVolumePage();
  ASSERT_TRUE(page);
  EXPECT_TRUE(player->isShowVolume());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(music().rate(), 1) << "the music plays on while the page is open";
  // Setting the slider's value alone does not stand for a drag; the test calls the action itself.
  // The level 0.4 times the output of 0.5 gives 0.2.
  page->silder.lock()->setValue(0.4);
  page->sliderAction();
  EXPECT_NEAR(music().volume(), 0.2, 1e-6) << "the level times the output";
  page->volumeSwitch.lock()->setOn(false);
  page->switchAction();
  EXPECT_EQ(music().rate(), 0);
  // The slider moves while the music is off, and switching it on takes the new level: 0.6 x 0.5 =
  // 0.3.
  page->silder.lock()->setValue(0.6);
  page->volumeSwitch.lock()->setOn(true);
  page->switchAction();
  EXPECT_EQ(music().rate(), 1);
  EXPECT_NEAR(music().volume(), 0.3, 1e-6);
  post(platform::ui::kApplicationDidBecomeActiveNotification);
  EXPECT_EQ(music().rate(), 1) << "becoming active with the page open plays the music";
  closeVolumePage(page);
  EXPECT_FALSE(player->isShowVolume());
  EXPECT_TRUE(player->isPlaying()) << "closing resumes";

  // Paused by the user before: it stays paused.
  pauseByTap();
  // The same opening and closing as before; only the user's pause beforehand keeps the workout
  // from resuming.
  page = openVolumePage();
  closeVolumePage(page);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(panelShown());
}

TEST_F(KVTrainingPlayControlsTest, InterruptionsPauseAtTheirBeginningAndEndAndKeepTheVolumePageFromResuming) {
  open({{"一", 0, 30}});
  world->advance(2);
  session().interrupt(platform::audio::InterruptionType::Began);
  world->settle();
  EXPECT_FALSE(player->isPlaying());
  // An interruption sets the same mark as a pause by the user, and it is this mark that keeps a
  // closing volume page from resuming.
  EXPECT_TRUE(player->isUserControlFactor());
  resumeByButton();
  EXPECT_TRUE(player->isPlaying());
  // The workout was resumed while the interruption still lasted, so its end has something to
  // pause.
  session().interrupt(platform::audio::InterruptionType::Ended);
  world->settle();
  EXPECT_FALSE(player->isPlaying()) << "the end of a call pauses too";
  auto page = openVolumePage();
  closeVolumePage(page);
  EXPECT_FALSE(player->isPlaying()) << "the volume page does not resume after an interruption";
}

TEST_F(KVTrainingPlayControlsTest, HeadphonesUnpluggedPauseFromTheSessionsQueueAndPluggingInDoesNothing) {
  open({{"一", 0, 30}});
  world->advance(2);
  const std::vector<platform::audio::PortDescription> headphones{{platform::audio::kPortHeadphones, "Headphones"}};
  // Only the reason that an old device is gone pauses the workout; new devices and unknown reasons
  // leave it running.
  session().changeRoute(Reason::NewDeviceAvailable, headphones);
  settle();
  EXPECT_TRUE(player->isPlaying());
  session().changeRoute(Reason::Unknown, headphones);
  settle();
  EXPECT_TRUE(player->isPlaying()) << "a notice without a reason is ignored";
  session().changeRoute(Reason::OldDeviceUnavailable, {{platform::audio::kPortBuiltInSpeaker, "Speaker"}});
  settle();
  EXPECT_FALSE(player->isPlaying());
  // Unlike a tap or an interruption, a lost route leaves the user's mark unset.
  EXPECT_FALSE(player->isUserControlFactor()) << "not the user's pause";
}

TEST_F(KVTrainingPlayControlsTest, TheBackgroundPausesAndTheWorkoutStaysPausedOnReturn) {
  open({{"一", 0, 30}});
  world->advance(2);
  EXPECT_TRUE(KVSportAudioSession::activatedHere());
  // The options are set twice, and the second setting replaces the first, so only ducking remains.
  EXPECT_EQ(session().categoryOptions(), platform::audio::kDuckOthers) << "mixed, then ducked";
  post(platform::ui::kApplicationDidEnterBackgroundNotification);
  EXPECT_FALSE(player->isPlaying());
  // Going to the background gives up the audio session as well as pausing, so the return has to
  // set it up again.
  EXPECT_FALSE(KVSportAudioSession::activatedHere());
  EXPECT_FALSE(session().isActive());
  // Coming back restores the session only; the workout waits for the user.
  post(platform::ui::kApplicationDidBecomeActiveNotification);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(panelShown());
  EXPECT_TRUE(session().isActive()) << "set up again";
  const auto& calls = session().calls();
  // Only the last three calls are compared, those of the return: both category settings come
  // before the activation.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            (std::vector<std::string>{"category playback 1", "category playback 2", "active 1 0"}));
}

TEST_F(KVTrainingPlayControlsTest, SkipsAreRefusedWhenAnActionIsDoneAndAtTheEnds) {
  // One repetition makes the first action end with its first loop, so the refused skips can be
  // tried soon.
  open({{"一", 1, 1}, {"二", 0, 5}, {"三", 0, 5}});
  EXPECT_TRUE(player->preButton.lock()->isHidden());
  EXPECT_FALSE(player->preButton.lock()->isEnabled());
  EXPECT_FALSE(player->nextButton.lock()->isHidden());
  player->togglePreVideoButtonAction();
  EXPECT_EQ(player->currentActionIndex, 0) << "nothing before the first";
  // Quarter-second steps, because the done state lasts only a second and a longer step could jump
  // over it.
  for (int i = 0; i < 60 && player->trainingStatus != Status::actionDone; ++i) world->advance(0.25);
  ASSERT_EQ(player->trainingStatus, Status::actionDone);
  const int64_t index = player->currentActionIndex;
  player->toggleNextVideoButtonAction();
  player->togglePreVideoButtonAction();
  EXPECT_EQ(player->currentActionIndex, index) << "refused while the action is done";
  // Past that second the next action is prepared and skips are accepted again.
  world->advance(1.5);
  EXPECT_EQ(player->trainingStatus, Status::introduction);
  skipNext();
  EXPECT_EQ(player->currentActionIndex, 2);
  EXPECT_TRUE(player->nextButton.lock()->isHidden());
  player->toggleNextVideoButtonAction();
  EXPECT_EQ(player->currentActionIndex, 2) << "nothing after the last";
  EXPECT_FALSE(player->isUserControlFactor()) << "a prepared action resumed as the play button does";
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(KVTrainingPlayControlsTest, TheQuitQuestionPausesIgnoresTapsAndItsCancelResumes) {
  open({{"一", 0, 30}});
  world->advance(2);
  // Paused first, so that a resume after cancelling can come only from the cancel itself and not
  // from an earlier playing state.
  pauseByTap();
  player->backButtonAction();
  world->settle();
  auto alert = player->quitAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), KVTrainingPlayController::kQuitTitle);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), KVTrainingPlayController::kQuitCancel);
  EXPECT_EQ(alert->buttonTitleAtIndex(1), KVTrainingPlayController::kQuitConfirm);
  EXPECT_TRUE(player->isShowAlertView());
  player->tapOnPlayerView();
  EXPECT_FALSE(player->isPlaying()) << "a tap under the question does nothing";
  alert->buttonCancelTapped();
  world->advance(1);
  EXPECT_FALSE(player->isShowAlertView());
  EXPECT_TRUE(player->isPlaying()) << "cancelling resumes, though it was paused before";
}

TEST_F(KVTrainingPlayControlsTest, QuittingOfflineKeepsTheTrainingOnceAndAReportThatGoesThroughRemovesIt) {
  network(platform::Reachability::kStatusNotReachable);
  // The second round quits the same training again: its id 7 must not be stored twice.
  for (int round = 0; round < 2; ++round) {
    open({{"一", 0, 30}});
    world->advance(1);
    quit();
    EXPECT_EQ(unfinished(), json::array({7})) << "round " << round;
    EXPECT_NE(navigation->topViewController(), player);
    EXPECT_EQ(platform::ui::Orientation::forcedInterfaceOrientations().back(),
              platform::ui::InterfaceOrientation::portrait);
    EXPECT_FALSE(KVSportAudioSession::activatedHere());
    EXPECT_TRUE(reports().empty()) << "nothing sent offline";
    player.reset();
  }

  network(platform::Reachability::kStatusReachableViaWiFi);
  open({{"一", 0, 30}});
  world->advance(1);
  // Taken before quitting, so a clip played by the quit itself would also fail the check after 30
  // seconds.
  const size_t heardAtQuit = heard().size();
  quit();
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].path, userPath("trainings/7"));
  EXPECT_EQ(json::parse(reports()[0].body)["isFinished"], false);
  // The id was left by the offline rounds; one report that goes through clears it, although that
  // report belongs to a later run of the training.
  EXPECT_EQ(unfinished(), json::array()) << "the report went through: the kept one is gone";
  world->advance(30);
  EXPECT_EQ(heard().size(), heardAtQuit) << "released: nothing more is heard";
  // A leftover observer would still call on the released player at the next interruption.
  EXPECT_EQ(session().interruptionObservers(), 0u);
}

TEST_F(KVTrainingPlayControlsTest, AFailedReportKeepsTheTraining) {
  service->failReportsOf(7, true);
  open({{"一", 0, 30}});
  world->advance(1);
  quit();
  // One report did go out, so the id below is kept because of the failed reply and not for want of
  // a network.
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_EQ(unfinished(), json::array({7}));
}

TEST_F(KVTrainingPlayControlsTest, RouteNoticesFromAnotherThreadActOnTheMainThread) {
  open({{"一", 0, 30}});
  world->advance(1);
  // The thread is joined before settling, so the notice has already been posted when the main
  // thread runs what it queued.
  std::thread([this] {
    session().changeRoute(Reason::OldDeviceUnavailable, {{platform::audio::kPortBuiltInSpeaker, "Speaker"}});
  }).join();
  settle();
  EXPECT_FALSE(player->isPlaying());
}

}  // namespace
}  // namespace trainingscreens
