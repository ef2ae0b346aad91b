/*
 * Joins a camera to still outputs and preview layers and answers captures with drawn scenes. A
 * session takes one input, made for an authorised device, and attaches itself to each output
 * added; the output then hands out a connection, which the caller passes back to capture a still.
 * A capture is checked at once but answered later on the capture queue. Starting, stopping and
 * changing the input all lead to showInPreviews, which tells the layers which camera to show.
 * Outputs and layers hold the session weakly, and the session holds its layers weakly.
 */
#include "platform/media/CaptureSession.h"

#include <algorithm>

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/media/detail/CameraScene.h"

namespace platform::media {

namespace {

base::Error captureError(long code, const std::string& why) { return {kCaptureErrorDomain, code, why}; }

const char* orientationName(graphics::Image::Orientation o) {
  using O = graphics::Image::Orientation;
  switch (o) {
    case O::up:
      return "up";
    case O::down:
      return "down";
    case O::left:
      return "left";
    case O::right:
      return "right";
    case O::upMirrored:
      return "upMirrored";
    case O::downMirrored:
      return "downMirrored";
    case O::leftMirrored:
      return "leftMirrored";
    case O::rightMirrored:
      return "rightMirrored";
  }
  return "?";
}

// The status is read afresh at every call, so a session already running goes on after
// authorisation is withdrawn, while new inputs and captures are refused.
bool authorised() { return CaptureDevice::authorizationStatus() == AuthorizationStatus::authorized; }

}  // namespace

// --- input

base::Result<std::shared_ptr<CaptureDeviceInput>> CaptureDeviceInput::deviceInputWithDevice(
    std::shared_ptr<CaptureDevice> device) {
  if (!device) return captureError(kCaptureErrorNoConnection, "no camera");
  if (!authorised()) {
    return captureError(kCaptureErrorNotAuthorized,
                        std::string("the application may not use the ") + positionName(device->position()) + " camera");
  }
  return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(std::move(device)));
}

// --- still output

std::shared_ptr<CaptureConnection> StillImageOutput::connectionWithMediaType(MediaType type) {
  auto session = session_.lock();
  if (type != MediaType::video || !session || session->inputs().empty()) return nullptr;
  const std::shared_ptr<CaptureDeviceInput>& input = session->inputs().front();
  // The connection is kept between calls so that its enabled flag and orientation last, and is
  // replaced once the session's first input is another object. After a camera change a connection
  // fetched earlier no longer matches and its captures are refused, so the caller must fetch a new
  // one.
  if (!connection_ || connection_->input != input) {
    connection_ = std::make_shared<CaptureConnection>();
    connection_->input = input;
  }
  return connection_;
}

void StillImageOutput::captureStillImageAsynchronouslyFromConnection(
    const std::shared_ptr<CaptureConnection>& connection, Handler handler) {
  if (!handler) return;
  CaptureHardware& hardware = CaptureHardware::shared();
  auto session = session_.lock();
  std::optional<base::Error> refusal;
  if (!authorised()) {
    refusal = captureError(kCaptureErrorNotAuthorized, "the application may not use the camera");
  } else if (!session || !session->isRunning()) {
    refusal = captureError(kCaptureErrorNotRunning, "the capture session is not running");
  } else if (!connection || connection != connectionWithMediaType(MediaType::video) || !connection->enabled) {
    refusal = captureError(kCaptureErrorNoConnection, "the connection is not this output's");
  }
  if (refusal) {
    // A refusal goes through the queue too, without the shutter delay, so the handler is met in
    // one place whether or not the capture was allowed. It leaves no line in the records.
    hardware.queue()->async([handler = std::move(handler), error = *refusal] { handler(std::nullopt, error); });
    return;
  }
  // Neither pointer can be null here: the connection has just matched the one built around the
  // session's first input, and inputs are made only with a device. Copying the position lets the
  // capture finish even if the session stops or goes away before the shutter ends.
  const CaptureDevicePosition position = connection->input->device()->position();
  hardware.queue()->after(kShutterSeconds, [handler = std::move(handler), position] {
    CaptureHardware& rig = CaptureHardware::shared();
    std::optional<base::Error> error;
    // The outcome and, below, the still format are read when the shutter ends, so settings changed
    // after the request still count for this capture.
    const StillOutcome outcome = rig.stillOutcome(error);
    const char* camera = positionName(position);
    if (outcome == StillOutcome::noData) {
      rig.record(std::string("capture ") + camera + " no data");
      handler(std::nullopt, std::nullopt);
      return;
    }
    if (outcome == StillOutcome::error) {
      rig.record(std::string("capture ") + camera + " error");
      handler(std::nullopt, error.value_or(captureError(kCaptureErrorStillFailed, "the still could not be taken")));
      return;
    }
    const StillFormat format = rig.still(position);
    base::Result<graphics::Image> scene = detail::cameraScene(position, format);
    // A scene that failed is turned into a failed JPEG result, so one test covers both failures;
    // only the message survives, under the still-failed code.
    base::Result<std::string> jpeg = scene.ok() ? scene->jpegData(0.9) : base::Result<std::string>(scene.error());
    if (!jpeg.ok()) {
      rig.record(std::string("capture ") + camera + " error");
      handler(std::nullopt, captureError(kCaptureErrorStillFailed, jpeg.error().message));
      return;
    }
    rig.record(base::stringWithFormat("capture %@ %dx%d %@", camera, format.pixelWidth, format.pixelHeight,
                                      orientationName(format.orientation)));
    handler(std::move(jpeg).value(), std::nullopt);
  });
}

// --- session

bool CaptureSession::canSetSessionPreset(const std::string& preset) const {
  for (const char* known :
       {kCaptureSessionPresetPhoto, kCaptureSessionPresetHigh, kCaptureSessionPresetMedium, kCaptureSessionPresetLow}) {
    if (preset == known) return true;
  }
  return false;
}

void CaptureSession::setSessionPreset(const std::string& preset) {
  if (!canSetSessionPreset(preset)) {
    Console::write("CaptureSession: no preset \"" + preset + "\"");
    return;
  }
  preset_ = preset;
}

// To change cameras the old input must be removed before the new one is added.
bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
  return input && inputs_.empty();
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input) {
  if (!canAddInput(input)) {
    Console::write("CaptureSession: an input refused (one camera at a time)");
    return;
  }
  inputs_.push_back(input);
  if (!isConfiguring()) showInPreviews();
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
  std::erase(inputs_, input);
  if (!isConfiguring()) showInPreviews();
}

bool CaptureSession::canAddOutput(const std::shared_ptr<StillImageOutput>& output) const {
  return output && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

void CaptureSession::addOutput(const std::shared_ptr<StillImageOutput>& output) {
  if (!canAddOutput(output)) {
    Console::write("CaptureSession: an output refused");
    return;
  }
  outputs_.push_back(output);
  output->attach(weak_from_this());
}

void CaptureSession::removeOutput(const std::shared_ptr<StillImageOutput>& output) {
  if (std::erase(outputs_, output) != 0) output->attach({});
}

// Configurations nest and only the outermost commit refreshes the previews: after two begins the
// first commit takes the count from 2 to 1 and shows nothing, the second reaches 0. A commit
// without a begin is ignored, which keeps the count from going negative.
void CaptureSession::commitConfiguration() {
  if (configuring_ == 0) return;
  if (--configuring_ == 0) showInPreviews();
}

void CaptureSession::startRunning() {
  if (running_) return;
  if (!authorised()) {
    Console::write("CaptureSession: the camera is not authorised; the session does not run");
    CaptureHardware::shared().record("session refused");
    return;
  }
  running_ = true;
  CaptureHardware::shared().record("session running");
  showInPreviews();
}

void CaptureSession::stopRunning() {
  if (!running_) return;
  running_ = false;
  CaptureHardware::shared().record("session stopped");
  showInPreviews();
}

bool CaptureSession::isRunning() const { return running_; }

void CaptureSession::addPreviewLayer(const std::shared_ptr<VideoPreviewLayer>& layer) {
  std::erase_if(previews_, [](const auto& weak) { return weak.expired(); });
  previews_.push_back(layer);
  showInPreviews();
}

void CaptureSession::showInPreviews() {
  std::optional<CaptureDevicePosition> camera;
  if (running_ && !inputs_.empty()) camera = inputs_.front()->device()->position();
  for (const auto& weak : previews_) {
    if (auto layer = weak.lock()) layer->showCamera(camera);
  }
}

// --- preview

std::shared_ptr<VideoPreviewLayer> VideoPreviewLayer::layerWithSession(const std::shared_ptr<CaptureSession>& session) {
  auto layer = std::make_shared<VideoPreviewLayer>();
  layer->setBackgroundColor(graphics::Color::black());
  layer->setContentsGravity(contentsGravityOf(layer->gravity_));
  layer->setMasksToBounds(true);
  if (session) {
    layer->session_ = session;
    // Adding the layer calls showCamera at once, so a layer made for a session already running
    // with a camera needs no later event to get its picture.
    session->addPreviewLayer(layer);
  }
  return layer;
}

void VideoPreviewLayer::setVideoGravity(VideoGravity gravity) {
  gravity_ = gravity;
  setContentsGravity(contentsGravityOf(gravity));
}

// The picture is a still drawn at each call, not a stream. With no camera, or when the scene
// cannot be made, the contents are cleared and the black background shows.
void VideoPreviewLayer::showCamera(std::optional<CaptureDevicePosition> camera) {
  if (!camera) {
    setContents(nullptr);
    return;
  }
  base::Result<graphics::Image> scene =
      detail::cameraScene(*camera, {kPreviewWidth, kPreviewHeight, graphics::Image::Orientation::up});
  setContents(scene.ok() ? std::make_shared<const graphics::Image>(std::move(scene).value()) : nullptr);
}

}  // namespace platform::media
