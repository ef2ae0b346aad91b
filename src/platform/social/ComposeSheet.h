#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
}

namespace platform::social {

// The system's compose sheet for posting to a social service: the
// application fills it (a text, images, addresses) and presents it; the user
// edits nothing here but posts or cancels with the sheet's two buttons, after
// which the sheet dismisses itself and its completion handler hears the
// result. A service is available when the phone has an account for it (set
// by the test; none by default). Every sheet made is recorded, so a test
// reads what the application put in. Main thread only; the record and the
// availability are forgotten between tests.
class ComposeSheet : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(ComposeSheet, ViewController)
  static constexpr const char* kServiceTypeTwitter = "twitter";
  // Accessibility identifiers of the sheet's parts.
  static constexpr const char* kPostIdentifier = "compose-post";
  static constexpr const char* kCancelIdentifier = "compose-cancel";
  static constexpr const char* kTextIdentifier = "compose-text";
  static constexpr const char* kImageIdentifier = "compose-image";
  static constexpr const char* kURLIdentifier = "compose-url";

  enum class Result { cancelled, done };
  using CompletionHandler = std::function<void(Result result)>;

  static bool isAvailableForServiceType(const std::string& serviceType);
  static void setAvailableForServiceType(const std::string& serviceType, bool available);
  // A new sheet; null for a service type other than kServiceTypeTwitter.
  static std::shared_ptr<ComposeSheet> composeViewControllerForServiceType(const std::string& serviceType);

  explicit ComposeSheet(std::string serviceType);

  // Each answers NO, changing nothing, once the sheet has been presented;
  // an image must be set and an address non-empty.
  bool setInitialText(const std::string& text);
  bool addImage(std::shared_ptr<const platform::graphics::Image> image);
  bool addURL(const std::string& url);

  const std::string& serviceType() const { return serviceType_; }
  const std::string& initialText() const { return text_; }
  const std::vector<std::shared_ptr<const platform::graphics::Image>>& images() const { return images_; }
  const std::vector<std::string>& urls() const { return urls_; }

  CompletionHandler completionHandler;

  void loadView() override;
  void viewWillAppear(bool animated) override;

  // Every sheet made since the last reset, oldest first (held weakly).
  static std::vector<std::shared_ptr<ComposeSheet>> madeSheets();
  static void resetForTesting();

 private:
  void finish(Result result);

  std::string serviceType_;
  std::string text_;
  std::vector<std::shared_ptr<const platform::graphics::Image>> images_;
  std::vector<std::string> urls_;
  bool presented_ = false;
};

}  // namespace platform::social
