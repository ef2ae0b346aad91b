/*
 * Exercises a simulated camera stack, from devices through inputs and sessions to stills and a
 * preview layer. Tests set the number of cameras, the permission, the still formats and the
 * failures on one shared hardware object, which the fixture resets around each test because its
 * state is global. One helper builds a running session and another takes a still and lets the
 * clock run until the answer is in. Refusals show up as errors or console lines, and the
 * hardware's log of records shows what reached it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/graphics/Image.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/CaptureSession.h"

namespace {

using namespace platform::media;
using Orientation = platform::graphics::Image::Orientation;

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { hardware().reset(); }
  void TearDown() override { hardware().reset(); }
  static CaptureHardware& hardware() { return CaptureHardware::shared(); }

  // A running session on `camera` with a still output.
  struct Rig {
    std::shared_ptr<CaptureSession> session = CaptureSession::create();
    std::shared_ptr<StillImageOutput> output = StillImageOutput::create();
  };
  // Access must already be authorised: without it there is no input, and taking its value would
  // fail. The preset, input and output are set between begin and commit, so they apply as one
  // configuration.
  Rig running(const std::shared_ptr<CaptureDevice>& camera) {
    Rig rig;
    rig.session->beginConfiguration();
    rig.session->setSessionPreset(kCaptureSessionPresetPhoto);
    rig.session->addInput(CaptureDeviceInput::deviceInputWithDevice(camera).value());
    rig.session->addOutput(rig.output);
    rig.session->commitConfiguration();
    rig.session->startRunning();
    return rig;
  }

  // Both optionals can be empty at once, which is the answer when the camera delivers no data. The
  // label tells on which queue the callback ran.
  struct Answer {
    std::optional<std::string> jpeg;
    std::optional<base::Error> error;
    std::string queue;
  };
  // Takes a still and waits (on the clock) for its answer.
  Answer capture(const Rig& rig) {
    // The outer optional tells "no answer yet" from an answer that is empty. The callback shares
    // ownership, so it can still write here if it runs after this function has returned.
    auto answer = std::make_shared<std::optional<Answer>>();
    rig.output->captureStillImageAsynchronouslyFromConnection(
        rig.output->connectionWithMediaType(MediaType::video),
        [answer](std::optional<std::string> jpeg, std::optional<base::Error> error) {
          *answer = Answer{std::move(jpeg), std::move(error), platform::DispatchQueue::currentLabel()};
        });
    platform::runFor(1);
    EXPECT_TRUE(answer->has_value());
    // Falls back to an empty answer, so a missing callback is a failed expectation and not a read
    // of an empty optional.
    return answer->value_or(Answer{});
  }
};

TEST_F(CaptureTest, TheTestSetsHowManyCamerasThePhoneHas) {
  struct Case {
    int count;
    std::vector<CaptureDevicePosition> positions;
  };
  const Case cases[] = {
      {0, {}}, {1, {CaptureDevicePosition::back}}, {2, {CaptureDevicePosition::back, CaptureDevicePosition::front}}};
  // The back camera is listed first, so a count of 1 leaves just that one, and a count of 0 leaves
  // no default device.
  for (const Case& c : cases) {
    hardware().setCameraCount(c.count);
    std::vector<CaptureDevicePosition> positions;
    for (const auto& camera : CaptureDevice::devices()) positions.push_back(camera->position());
    EXPECT_EQ(positions, c.positions) << c.count;
    EXPECT_EQ(CaptureDevice::defaultDevice() != nullptr, c.count > 0) << c.count;
  }
}

TEST_F(CaptureTest, FlashTorchAndFocusChangeOnlyUnderTheLock) {
  // Relies on a reset leaving two cameras, the back one first.
  const auto cameras = CaptureDevice::devices();
  const auto& back = cameras[0];
  const auto& front = cameras[1];
  {
    // The capture covers this block alone, so the count is the one line for the change tried
    // without the lock.
    auto console = platform::Console::capture();
    back->setFlashMode(CaptureFlashMode::on);
    EXPECT_EQ(console.lines().size(), 1u);
  }
  EXPECT_EQ(back->flashMode(), CaptureFlashMode::off);
  ASSERT_TRUE(back->lockForConfiguration().ok());
  back->setFlashMode(CaptureFlashMode::automatic);
  back->setTorchMode(CaptureTorchMode::on);
  back->setFocusMode(CaptureFocusMode::autoFocus);
  back->setFocusPointOfInterest({0.25, 0.75});
  back->unlockForConfiguration();
  EXPECT_EQ(back->flashMode(), CaptureFlashMode::automatic);
  EXPECT_EQ(back->torchMode(), CaptureTorchMode::on);
  EXPECT_EQ(back->focusPointOfInterest(), (platform::graphics::Point{0.25, 0.75}));

  // The front camera has no flash, torch or focus point.
  EXPECT_FALSE(front->hasFlash() || front->hasTorch() || front->isFocusPointOfInterestSupported());
  ASSERT_TRUE(front->lockForConfiguration().ok());
  {
    // Four refusals are expected, none for want of a lock: three settings the front camera does
    // not have, and a back focus point whose x of 2 lies outside 0 to 1.
    auto console = platform::Console::capture();
    front->setFlashMode(CaptureFlashMode::on);
    front->setTorchMode(CaptureTorchMode::on);
    front->setFocusPointOfInterest({0.5, 0.5});
    // Locked first, so that the point itself is the reason for the refusal.
    back->lockForConfiguration().ok();
    back->setFocusPointOfInterest({2, 0.5});
    EXPECT_EQ(console.lines().size(), 4u);
  }
  EXPECT_EQ(front->flashMode(), CaptureFlashMode::off);

  // A lock the test makes fail.
  hardware().failConfigurationLock(CaptureDevicePosition::back, base::Error{"test", 7, "in use"});
  // The back camera still holds the lock taken in the block above. Releasing it makes the next
  // call a fresh attempt, which then fails with the error set here.
  back->unlockForConfiguration();
  EXPECT_EQ(back->lockForConfiguration().error().code, 7);
  EXPECT_FALSE(back->isLockedForConfiguration());
  // The log holds locks and the settings that took effect. The five refused settings and the
  // unlocks leave no entry.
  EXPECT_EQ(hardware().records(),
            (std::vector<std::string>{"lock back", "flash back 2", "torch back 1", "focus back 1",
                                      "focus point back 0.25,0.75", "lock front", "lock back", "lock back refused"}));
}

TEST_F(CaptureTest, WithoutAuthorisationThereIsNoInputNoSessionAndNoStill) {
  const auto back = CaptureDevice::defaultDevice();
  // After a reset access is not authorised, so an input is refused even before the user is asked.
  EXPECT_EQ(CaptureDeviceInput::deviceInputWithDevice(back).error().code, kCaptureErrorNotAuthorized);

  // Asked, the user says no: the answer comes off the main thread.
  hardware().setAccessGranted(false);
  std::optional<std::pair<bool, std::string>> heard;
  CaptureDevice::requestAccess([&](bool granted) { heard = {granted, platform::DispatchQueue::currentLabel()}; });
  platform::runUntilIdle();
  ASSERT_TRUE(heard);
  EXPECT_EQ(*heard, (std::pair<bool, std::string>{false, "media.capture"}));
  EXPECT_EQ(CaptureDevice::authorizationStatus(), AuthorizationStatus::denied);

  hardware().setAuthorizationStatus(AuthorizationStatus::authorized);
  Rig rig = running(back);
  EXPECT_TRUE(rig.session->isRunning());
  // Permission is withdrawn only after the session has started, so the refusal must come from a
  // check made when the still is taken.
  hardware().setAuthorizationStatus(AuthorizationStatus::denied);
  EXPECT_EQ(capture(rig).error->code, kCaptureErrorNotAuthorized);
  rig.session->stopRunning();
  auto console = platform::Console::capture();
  // Starting reports nothing to the caller, so the session's state has to be asked for.
  rig.session->startRunning();
  EXPECT_FALSE(rig.session->isRunning());
}

TEST_F(CaptureTest, StillsArriveOffMainAsJpegsOfTheSetSizeAndOrientation) {
  hardware().setAuthorizationStatus(AuthorizationStatus::authorized);
  hardware().setStill(CaptureDevicePosition::back, {640, 480, Orientation::right});
  hardware().setStill(CaptureDevicePosition::front, {320, 240, Orientation::leftMirrored});
  // The two cameras have different sizes and orientations, so a still taken from the wrong one
  // would fail the checks.
  for (const auto& camera : CaptureDevice::devices()) {
    Rig rig = running(camera);
    const Answer answer = capture(rig);
    EXPECT_EQ(answer.queue, "media.capture");
    ASSERT_TRUE(answer.jpeg);
    EXPECT_FALSE(answer.error);
    base::Result<platform::graphics::Image> still = platform::graphics::Image::fromCameraStillData(*answer.jpeg);
    ASSERT_TRUE(still.ok()) << still.error().message;
    const StillFormat format = hardware().still(camera->position());
    EXPECT_EQ(still->pixelWidth(), format.pixelWidth);
    EXPECT_EQ(still->pixelHeight(), format.pixelHeight);
    EXPECT_EQ(still->orientation(), format.orientation);
    // Shown upright, the back camera's sky is at the top.
    if (camera->position() == CaptureDevicePosition::back) {
      const auto top = still->pixel(20, 240);      // the stored left edge shows at the top
      const auto bottom = still->pixel(620, 240);  // and the right edge at the bottom
      // Both samples lie on the middle row, 240 of 480, each 20 pixels in from an end of the 640
      // pixel width. The sky is more blue than green, the ground the reverse.
      EXPECT_GT(top.b, top.g);
      EXPECT_GT(bottom.g, bottom.b);
    }
  }

  // No data, an error, a session that stopped, a connection of another output.
  const auto back = CaptureDevice::defaultDevice();
  Rig rig = running(back);
  hardware().setStillOutcome(StillOutcome::noData);
  Answer empty = capture(rig);
  // The callback still comes, with neither a picture nor an error.
  EXPECT_FALSE(empty.jpeg || empty.error);
  hardware().setStillOutcome(StillOutcome::error, base::Error{"test", 9, "the shutter jammed"});
  EXPECT_EQ(capture(rig).error->message, "the shutter jammed");
  // Set back to a picture, so the next two failures come from the connection and the stopped
  // session, not from the outcome set above.
  hardware().setStillOutcome(StillOutcome::jpeg);
  Rig other = running(back);
  std::optional<long> code;
  // The other session is running too, so the connection is refused only because it belongs to
  // another output. The callback writes to a local by reference and must run within the second
  // allowed below.
  rig.output->captureStillImageAsynchronouslyFromConnection(
      other.output->connectionWithMediaType(MediaType::video),
      [&](std::optional<std::string>, std::optional<base::Error> error) { code = error->code; });
  platform::runFor(1);
  EXPECT_EQ(code, kCaptureErrorNoConnection);
  rig.session->stopRunning();
  EXPECT_EQ(capture(rig).error->code, kCaptureErrorNotRunning);
  const auto records = hardware().records();
  // Still one, although the outcome was a picture again for the last two attempts: a wrong
  // connection and a stopped session are refused before the hardware is used.
  EXPECT_EQ(std::count(records.begin(), records.end(), "capture back 640x480 right"), 1);
  EXPECT_EQ(std::count(records.begin(), records.end(), "capture front 320x240 leftMirrored"), 1);
  EXPECT_EQ(std::count(records.begin(), records.end(), "capture back no data"), 1);
  EXPECT_EQ(std::count(records.begin(), records.end(), "capture back error"), 1);
}

TEST_F(CaptureTest, ThePreviewShowsTheRunningCamera) {
  hardware().setAuthorizationStatus(AuthorizationStatus::authorized);
  auto session = CaptureSession::create();
  // The layer is tied to the session before there is any input. Its contents follow the session's
  // state, so they are null until it runs and again once it stops.
  auto preview = VideoPreviewLayer::layerWithSession(session);
  session->addInput(CaptureDeviceInput::deviceInputWithDevice(CaptureDevice::defaultDevice()).value());
  EXPECT_EQ(preview->contents(), nullptr) << "not running";
  session->startRunning();
  ASSERT_NE(preview->contents(), nullptr);
  EXPECT_EQ(preview->contents()->pixelWidth(), VideoPreviewLayer::kPreviewWidth);
  {
    auto console = platform::Console::capture();
    // The first camera is still attached, so adding the front one is refused with a console line
    // and no error value.
    session->addInput(CaptureDeviceInput::deviceInputWithDevice(CaptureDevice::devices()[1]).value());
    EXPECT_EQ(console.lines().size(), 1u) << "one camera at a time";
  }
  session->stopRunning();
  EXPECT_EQ(preview->contents(), nullptr);
}

}  // namespace
