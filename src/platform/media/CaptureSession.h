#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/VideoGravity.h"
#include "platform/ui/Layer.h"

namespace platform::media {

class CaptureSession;
class VideoPreviewLayer;

inline constexpr const char* kCaptureSessionPresetPhoto = "photo";
inline constexpr const char* kCaptureSessionPresetHigh = "high";
inline constexpr const char* kCaptureSessionPresetMedium = "medium";
inline constexpr const char* kCaptureSessionPresetLow = "low";
inline constexpr const char* kVideoCodecKey = "codec";
inline constexpr const char* kVideoCodecJPEG = "jpeg";

// A camera as a session input; made only while the camera is authorised.
class CaptureDeviceInput {
 public:
  static base::Result<std::shared_ptr<CaptureDeviceInput>> deviceInputWithDevice(std::shared_ptr<CaptureDevice> device);
  const std::shared_ptr<CaptureDevice>& device() const { return device_; }

 private:
  explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
  std::shared_ptr<CaptureDevice> device_;
};

enum class CaptureVideoOrientation { portrait = 1, portraitUpsideDown = 2, landscapeRight = 3, landscapeLeft = 4 };

// The link from a session's camera to an output.
struct CaptureConnection {
  std::shared_ptr<CaptureDeviceInput> input;
  CaptureVideoOrientation videoOrientation = CaptureVideoOrientation::portrait;
  bool enabled = true;
};

// Takes stills of the camera its session runs. A capture answers on the
// capture queue (CaptureHardware::queue, never the main thread) after
// kShutterSeconds of clock time, with the JPEG bytes of the camera's scene
// made at that moment (size and EXIF orientation as the test set the
// camera's still), with no data, or with an error, as the test set the
// outcome; it fails at once (on that queue) when the camera is not
// authorised, the session is not running or the connection is not the
// output's own.
class StillImageOutput {
 public:
  static constexpr double kShutterSeconds = 0.1;
  using Handler = std::function<void(std::optional<std::string> jpeg, std::optional<base::Error> error)>;

  static std::shared_ptr<StillImageOutput> create() { return std::shared_ptr<StillImageOutput>(new StillImageOutput); }

  std::vector<std::pair<std::string, std::string>> outputSettings{{kVideoCodecKey, kVideoCodecJPEG}};
  // The connection to the session's camera; none outside a session with one.
  std::shared_ptr<CaptureConnection> connectionWithMediaType(MediaType type);
  void captureStillImageAsynchronouslyFromConnection(const std::shared_ptr<CaptureConnection>& connection,
                                                     Handler handler);

  // Used by CaptureSession.
  void attach(std::weak_ptr<CaptureSession> session) { session_ = std::move(session); }

 private:
  StillImageOutput() = default;
  std::weak_ptr<CaptureSession> session_;
  std::shared_ptr<CaptureConnection> connection_;
};

// Joins cameras to outputs. One camera input at a time; an input or output
// that cannot be added is refused with a console line. It runs only while
// the camera is authorised (refused and recorded otherwise). Main thread.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  static std::shared_ptr<CaptureSession> create() { return std::shared_ptr<CaptureSession>(new CaptureSession); }

  const std::string& sessionPreset() const { return preset_; }
  bool canSetSessionPreset(const std::string& preset) const;
  void setSessionPreset(const std::string& preset);

  bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
  void addInput(const std::shared_ptr<CaptureDeviceInput>& input);
  void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
  const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const { return inputs_; }
  bool canAddOutput(const std::shared_ptr<StillImageOutput>& output) const;
  void addOutput(const std::shared_ptr<StillImageOutput>& output);
  void removeOutput(const std::shared_ptr<StillImageOutput>& output);
  const std::vector<std::shared_ptr<StillImageOutput>>& outputs() const { return outputs_; }

  // Changes between these take effect together at the commit.
  void beginConfiguration() { ++configuring_; }
  void commitConfiguration();
  bool isConfiguring() const { return configuring_ > 0; }

  void startRunning();
  void stopRunning();
  bool isRunning() const;

  // Used by VideoPreviewLayer.
  void addPreviewLayer(const std::shared_ptr<VideoPreviewLayer>& layer);

 private:
  CaptureSession() = default;
  void showInPreviews();

  std::string preset_ = kCaptureSessionPresetHigh;
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
  std::vector<std::shared_ptr<StillImageOutput>> outputs_;
  int configuring_ = 0;
  bool running_ = false;
  std::vector<std::weak_ptr<VideoPreviewLayer>> previews_;
};

// What the session's camera sees while the session runs (its scene,
// upright, kPreviewSize), black otherwise. Main thread.
class VideoPreviewLayer : public ui::Layer {
 public:
  static constexpr int kPreviewWidth = 360;
  static constexpr int kPreviewHeight = 480;
  const char* className() const override { return "VideoPreviewLayer"; }
  static std::shared_ptr<VideoPreviewLayer> layerWithSession(const std::shared_ptr<CaptureSession>& session);

  std::shared_ptr<CaptureSession> session() const { return session_.lock(); }
  VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(VideoGravity gravity);
  // The link from the session's camera to the preview; the application sets
  // its video orientation for a phone held in landscape.
  CaptureConnection& connection() { return connection_; }

  // Called by the session: the camera shown now, or none.
  void showCamera(std::optional<CaptureDevicePosition> camera);

 private:
  std::weak_ptr<CaptureSession> session_;
  VideoGravity gravity_ = VideoGravity::resizeAspect;
  CaptureConnection connection_;
};

}  // namespace platform::media
