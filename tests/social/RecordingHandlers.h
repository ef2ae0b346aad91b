#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialHandlerProtocol.h"

namespace social::test {

// What a recording handler class implements and answers; none: the
// operation is not implemented.
struct Behaviour {
  bool takesRegistration = true;
  std::optional<bool> openURL = false;
  std::optional<bool> auth = true;
  std::optional<bool> userInfo = true;
  std::optional<bool> share = true;
  std::optional<bool> linkup = std::nullopt;
};

// A platform handler that records every call into the log it shares with
// the other handlers of the test ("<class> <operation> <values>"), keeps the
// blocks it is given so the test can report states, and holds the
// presenting screen weakly, as a handler must.
class RecordingHandler : public ZRSocialHandlerProtocol {
 public:
  RecordingHandler(std::string className, Behaviour behaviour, std::shared_ptr<std::vector<std::string>> log)
      : className_(std::move(className)), behaviour_(behaviour), log_(std::move(log)) {}

  bool registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey, const std::string& appSecret,
                                                            const std::string& redirectURL,
                                                            const std::string& appDescription) override;
  std::optional<bool> applicationHandleOpenURLSourceApplicationAnnotation(platform::ui::Application& application,
                                                                          const std::string& url,
                                                                          const std::string& sourceApplication,
                                                                          const base::json& annotation) override;
  std::optional<bool> authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                    ZRAuthHandler handler) override;
  std::optional<bool> getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& item,
                                                     ZRUserInfoHandler handler) override;
  std::optional<bool> shareWithControllerShareSceneContentTypeProtocolHandler(
      ViewController* controller, uint64_t scene, uint64_t contentType,
      const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) override;
  std::optional<bool> linkupWithItem(const std::shared_ptr<ZRLinkupItem>& item) override;

  const std::string& className() const { return className_; }
  ZRAuthHandler authHandler;
  ZRUserInfoHandler userInfoHandler;
  ZRShareHandler shareHandler;
  std::shared_ptr<ZRSocialShareContentProtocol> content;
  std::weak_ptr<platform::ui::ViewController> screen;
  // The URLs offered, in order (bytes as given).
  std::vector<std::string> urls;

 private:
  void note(const std::string& line) const { log_->push_back(className_ + " " + line); }

  std::string className_;
  Behaviour behaviour_;
  std::shared_ptr<std::vector<std::string>> log_;
};

// Registers recording handler classes by name in the shared class registry
// and follows every handler made (weakly: the hub owns them), newest last.
class RecordingHandlers {
 public:
  // `installed`: none leaves the class without isInstalled.
  void add(const std::string& className, Behaviour behaviour = {}, std::optional<bool> installed = true);
  // What the class's isInstalled answers from now on.
  void setInstalled(const std::string& className, bool installed) { (*installed_)[className] = installed; }
  // The newest handler made of the class while it lives; null otherwise.
  std::shared_ptr<RecordingHandler> latest(const std::string& className) const;
  size_t madeCount(const std::string& className) const;

  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();

 private:
  struct Made {
    std::string className;
    std::weak_ptr<RecordingHandler> handler;
  };
  std::shared_ptr<std::vector<Made>> made_ = std::make_shared<std::vector<Made>>();
  std::shared_ptr<std::map<std::string, bool>> installed_ = std::make_shared<std::map<std::string, bool>>();
};

}  // namespace social::test
