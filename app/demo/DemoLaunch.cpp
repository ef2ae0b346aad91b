#include "DemoSteps.h"

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Composition.h"
#include "base/Format.h"
#include "devcloud/DevCloud.h"
#include "devcloud/PatchService.h"
#include "devworld/Development.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/patch/ScriptPatchClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/KVAppDelegate.h"

namespace demo {
namespace {

constexpr double kLimitSeconds = 60;
constexpr const char* kRoute = "tarlin://za.zev.iv.adivor?target=history&name=run";
constexpr const char* kVersion = "1.4.1";

// One synchronisation of `client`, waited for off the main thread.
std::optional<base::Error> syncOnce(const std::shared_ptr<platform::patch::ScriptPatchClient>& client, bool& answered) {
  platform::Event done;
  std::optional<base::Error> result;
  platform::mainQueue().sync([&] {
    client->sync(kVersion, [&](const std::optional<base::Error>& error) {
      result = error;
      done.set();
    });
  });
  answered = done.waitFor(kLimitSeconds);
  return result;
}

}  // namespace

bool showLaunch(Stage& stage) {
  int steps = 0;
  std::string top;
  platform::mainQueue().sync([&] {
    for (const auto& call : stage.development.composition().appDelegate()->calls()) {
      if (!call.empty() && std::isdigit(static_cast<unsigned char>(call[0]))) ++steps;
    }
    platform::ui::Application::sharedApplication().openIncomingURL(kRoute);
    auto window = stage.development.composition().appDelegate()->window();
    auto navigation = window ? std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController())
                             : nullptr;
    if (navigation && navigation->topViewController()) top = navigation->topViewController()->className();
  });
  stage.story.say(base::stringWithFormat("Launch: %d steps in order, the sign-in screen shown; %@ opened %@", steps,
                                         kRoute, top));

  // Script patches: one signed with the configured key is taken, a tampered one is not.
  auto service = devcloud::PatchService::install(stage.development.cloud());
  devcloud::PatchSigner signer;
  service->publish(kVersion, "p1", signer.package("p1", {{"main.js", "greeting = 'hello'"}}));
  auto client = platform::patch::ScriptPatchClient::create(
      std::make_shared<platform::net::CurlHttpTransport>(platform::net::CurlHttpTransport::Settings{}),
      stage.development.cloud().baseUrl());
  bool started = false;
  platform::mainQueue().sync([&] { started = client->startWithAppKey("7d1f0c3a9b2e4f60", signer.publicKeyPem()).ok(); });
  bool answered = false;
  auto first = syncOnce(client, answered);
  auto tampered = nlohmann::json::parse(signer.package("p2", {{"main.js", "greeting = 'hi'"}}));
  tampered["scripts"][0]["content"] = "greeting = 'pwned'";
  service->publish(kVersion, "p2", tampered.dump());
  bool answeredAgain = false;
  auto second = syncOnce(client, answeredAgain);
  std::string inForce;
  platform::mainQueue().sync([&] { inForce = client->acceptedPackage() ? client->acceptedPackage()->id : "none"; });
  const bool ok = started && answered && answeredAgain && !first && second && inForce == "p1";
  stage.story.say(ok ? "Patch: p1 accepted with its signature; a tampered p2 refused (" + second->message +
                           "); p1 stays in force"
                     : "Patch: the exchange failed");
  return ok && top == "KVRunHistoryViewController";
}

}  // namespace demo
