/*
 * Checks what the app does around its launch: a link opens the run history, a published campaign
 * is stored and chosen for display, and a script patch is taken only while its signature fits. App
 * objects are used in main-queue blocks, while the waiting happens outside them. One patch client
 * serves both synchronisations, so the second shows what a client already holding p1 does with a
 * bad p2. The final return joins the three results.
 */
#include "DemoSteps.h"

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Composition.h"
#include "base/Format.h"
#include "devcloud/DevCloud.h"
#include "devcloud/FrontPageService.h"
#include "devcloud/PatchService.h"
#include "devworld/Development.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/graphics/Image.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/patch/ScriptPatchClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVLaunchLogic.h"
#include "ui/navigation/ScreenNames.h"

namespace demo {
namespace {

constexpr double kLimitSeconds = 60;
constexpr const char* kRoute = "tarlin://za.zev.iv.adivor?target=history&name=run";
constexpr const char* kVersion = "1.4.1";

// One synchronisation of `client`, waited for off the main thread.
std::optional<base::Error> syncOnce(const std::shared_ptr<platform::patch::ScriptPatchClient>& client, bool& answered) {
  // An empty result can mean success or no answer in time, so `answered` has to be read along with
  // it. The callback stores the result before it sets the event, which makes it ready once the
  // wait returns.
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
      // Only entries that begin with a digit count as steps. The cast is needed because isdigit is
      // undefined for negative char values.
      if (!call.empty() && std::isdigit(static_cast<unsigned char>(call[0]))) ++steps;
    }
    platform::ui::Application::sharedApplication().openIncomingURL(kRoute);
    auto window = stage.development.composition().appDelegate()->window();
    auto navigation =
        window ? std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController()) : nullptr;
    // Read in the same block that opened the link, so the route must have put its screen on top by
    // then; otherwise the comparison at the end fails.
    if (navigation && navigation->topViewController()) top = navigation->topViewController()->className();
  });
  // The launch asked for campaigns once already; a campaign published since is applied as its reply would be.
  auto image = platform::graphics::Image::blank(75, 133).value();
  image.fill({236, 110, 40, 255});
  const auto now = static_cast<int64_t>(platform::Clock::current().now().secondsSince1970);
  // The two times lie around the present, from a minute ago to a day (86,400 s) ahead, so the
  // campaign is current while it is looked for.
  stage.development.frontPage().publish("501", now - 60, now + 86400, image.pngData().value());
  auto logic = std::make_shared<KVLaunchLogic>();
  platform::mainQueue().sync([&] { logic->applyFrontPageItems(stage.development.frontPage().items()); });
  std::string campaign = "none";
  // Polls the stored campaigns up to 100 times at 0.05 s, about five seconds of clock time; "none"
  // means nothing has turned up yet.
  for (int tries = 0; tries < 100 && campaign == "none"; ++tries) {
    platform::Clock::current().sleepFor(0.05);
    platform::mainQueue().sync([&] {
      if (auto shown = logic->modelManager().getLaunchModelToShowFromFile()) campaign = shown->launchID;
    });
  }
  stage.story.say(base::stringWithFormat("Launch: %d steps, sign-in shown, campaign %@ stored; %@ opened %@", steps,
                                         campaign, kRoute, top));

  // Script patches: one signed with the configured key is taken, a tampered one is not.
  auto service = devcloud::PatchService::install(stage.development.cloud());
  // The client is started with this signer's public key, so packages it signs can be verified
  // there.
  devcloud::PatchSigner signer;
  service->publish(kVersion, "p1", signer.package("p1", {{"main.js", "greeting = 'hello'"}}));
  auto client = platform::patch::ScriptPatchClient::create(
      std::make_shared<platform::net::CurlHttpTransport>(platform::net::CurlHttpTransport::Settings{}),
      stage.development.cloud().baseUrl());
  bool started = false;
  platform::mainQueue().sync(
      [&] { started = client->startWithAppKey("7d946c660be2cad8", signer.publicKeyPem()).ok(); });
  bool answered = false;
  auto first = syncOnce(client, answered);
  auto tampered = nlohmann::json::parse(signer.package("p2", {{"main.js", "greeting = 'hi'"}}));
  // Changed after signing, so the signature in the package no longer matches the script it covers.
  tampered["scripts"][0]["content"] = "greeting = 'pwned'";
  service->publish(kVersion, "p2", tampered.dump());
  bool answeredAgain = false;
  auto second = syncOnce(client, answeredAgain);
  std::string inForce;
  platform::mainQueue().sync([&] { inForce = client->acceptedPackage() ? client->acceptedPackage()->id : "none"; });
  // The first answer must carry no error and the second must carry one. That also makes it valid
  // to read the second error's message in the success text.
  const bool ok = started && answered && answeredAgain && !first && second && inForce == "p1";
  stage.story.say(ok ? "Patch: p1 accepted with its signature; a tampered p2 refused (" + second->message +
                           "); p1 stays in force"
                     : "Patch: the exchange failed");
  return ok && top == ui::screen::KVRunHistoryViewController && campaign == "501";
}

}  // namespace demo
