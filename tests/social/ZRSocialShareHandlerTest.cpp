/*
 * Checks the hub that maps platform numbers to handler classes found by name, using recording
 * handlers in place of real ones. A test adds classes with a chosen behaviour, registers
 * platforms, sends requests through the hub and then compares the shared log, the console lines
 * and the answers. An optional behaviour left without a value stands for a handler that lacks the
 * operation, which the hub must tell apart from one that answers NO. The last tests cover the
 * class registry beneath the hub and the text form of an auth item.
 */
#include "social/ZRSocialShareHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RecordingHandlers.h"
#include "platform/Console.h"
#include "platform/ui/Application.h"

namespace {

using Hub = social::ZRSocialShareHandler;
using social::test::Behaviour;
using social::test::RecordingHandlers;
using Lines = std::vector<std::string>;

// Only bit 63 is set. Cut to 32 bits it would become 0, which is a valid scene and a valid kind,
// so a narrowing on the way would turn an expected NO into a YES.
constexpr uint64_t kHuge = uint64_t{1} << 63;

class ZRSocialShareHandlerTest : public ::testing::Test {
 protected:
  // Tests take the hub from sharedInstance and do not make their own, yet several expect platforms
  // without a handler at their start. A registration must therefore not outlast its test.
  std::shared_ptr<Hub> hub = Hub::sharedInstance();
  RecordingHandlers handlers;
  platform::ConsoleCapture console = platform::Console::capture();
  platform::ui::Application& application = platform::ui::Application::sharedApplication();
};

// A share block that records what it hears.
struct ShareStates {
  std::vector<uint64_t> states;
  // The block keeps a pointer to this object, so the object has to outlive each block it gives
  // out.
  ZRShareHandler block() {
    return [this](uint64_t, uint64_t, uint64_t state, const std::optional<base::Error>&) { states.push_back(state); };
  }
};

class TextContent : public ZRSocialShareTextProtocol {
 public:
  std::string zrShareText() override { return "a text"; }
};

// The question goes to the class and makes no handler, so it works before registration. A class
// that does not answer counts as not installed, and so does a platform whose class is absent.
TEST_F(ZRSocialShareHandlerTest, InstalledIsAskedOfTheClassBeforeAnyRegistration) {
  handlers.add("ZRWeChatHandler", {}, true);
  handlers.add("ZRTencentHandler", {}, false);
  handlers.add("ZRSinaHandler", {}, std::nullopt);  // does not answer isInstalled
  handlers.add("ZRTwitterHandler", {}, true);
  struct Row {
    uint64_t platform;
    bool installed;
  };
  // 1 and 7 have a class that says yes, 2 has one that says no, 3 has one without an answer. For
  // the remaining numbers no class was added.
  const Row rows[] = {{1, true}, {2, false}, {3, false}, {4, false}, {5, false},    {6, false},
                      {7, true}, {8, false}, {0, false}, {9, false}, {kHuge, false}};
  for (const Row& row : rows) EXPECT_EQ(Hub::isInstalledPlatform(row.platform), row.installed) << row.platform;
  // Asking must leave no trace: no handler is stored and none is made.
  EXPECT_EQ(hub->handlerWithPlatForm(1), nullptr);
  EXPECT_EQ(handlers.madeCount("ZRWeChatHandler"), 0u);

  struct SceneRow {
    uint64_t scene;
    bool shareable;
  };
  // With these classes only scenes 0, 1 and 8 can be shared to. Scene numbers are not platform
  // numbers: scene 0 is a yes, while platform 0 is none.
  const SceneRow scenes[] = {{0, true},  {1, true},  {2, false}, {3, false}, {4, false},    {5, false},
                             {6, false}, {7, false}, {8, true},  {9, false}, {kHuge, false}};
  for (const SceneRow& row : scenes) EXPECT_EQ(Hub::canShareToScence(row.scene), row.shareable) << row.scene;
}

// The shorter forms fill the texts they lack with empty ones and keep the order key, secret,
// redirect, description. The redirect form therefore leaves a gap in second place: [key][][url][].
TEST_F(ZRSocialShareHandlerTest, EachRegistrationFormHandsOverFourTextsAndAnAbsentClassStoresNothing) {
  for (const char* name : {"ZRWeChatHandler", "ZRTencentHandler", "ZRSinaHandler", "ZRRVHandler"}) handlers.add(name);
  // This handler does not take the registration call, so it leaves no line in the log, but it must
  // be stored all the same.
  handlers.add("ZRFacebookHandler", Behaviour{.takesRegistration = false});
  hub->registerPlatform(1);
  hub->registerPlatformAppKey(3, "1234567890");
  hub->registerPlatformAppKeyAppSecret(2, "1101234567", "secret");
  hub->registerPlatformAppKeyRedirectURL(4, "2882303761517000000", "https://partner.example/cb");
  hub->registerPlatformAppKeyAppSecretRedirectURLAppDescription(6, "123456789012345", "s", "r", "d");
  // The small numbers are cast because the list needs one common type with kHuge.
  for (uint64_t absent : {uint64_t{5}, uint64_t{7}, uint64_t{8}, uint64_t{0}, uint64_t{9}, kHuge}) {
    hub->registerPlatformAppKey(absent, "key");
    EXPECT_EQ(hub->handlerWithPlatForm(absent), nullptr) << absent;
  }
  EXPECT_EQ(*handlers.log, (Lines{"ZRWeChatHandler register [][][][]", "ZRSinaHandler register [1234567890][][][]",
                                  "ZRTencentHandler register [1101234567][secret][][]",
                                  "ZRRVHandler register [2882303761517000000][][https://partner.example/cb][]"}));
  EXPECT_NE(hub->handlerWithPlatForm(6), nullptr);
  // Registering an absent class is silent. The console line comes only with a later request.
  EXPECT_TRUE(console.lines().empty());
}

TEST_F(ZRSocialShareHandlerTest, RegisteringAgainReplacesAndReleasesTheEarlierHandler) {
  handlers.add("ZRWeChatHandler");
  hub->registerPlatformAppKey(1, "wx0000000000000001");
  // A weak pointer, so that the test itself does not keep the first handler alive and hide a leak.
  std::weak_ptr<social::test::RecordingHandler> first = handlers.latest("ZRWeChatHandler");
  hub->registerPlatformAppKey(1, "wx0000000000000002");
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(handlers.madeCount("ZRWeChatHandler"), 2u);
  // Two handlers were made, and the hub must hold the second, not merely have made it.
  EXPECT_EQ(hub->handlerWithPlatForm(1), handlers.latest("ZRWeChatHandler"));
  EXPECT_EQ(handlers.log->back(), "ZRWeChatHandler register [wx0000000000000002][][][]");
}

// One handler's YES does not end the round: all that can open URLs get the URL, and the overall
// answer is YES if one of them took it. Sina and RV lack the operation and are passed over without
// a log line.
TEST_F(ZRSocialShareHandlerTest, EveryRegisteredHandlerSeesEveryUrlInPlatformOrder) {
  handlers.add("ZRWeChatHandler", Behaviour{.openURL = false});
  handlers.add("ZRTencentHandler", Behaviour{.openURL = true});
  handlers.add("ZRSinaHandler", Behaviour{.openURL = std::nullopt});
  handlers.add("ZRRVHandler", Behaviour{.openURL = std::nullopt});
  handlers.add("ZRFacebookHandler", Behaviour{.openURL = false});
  handlers.add("ZRTwitterHandler", Behaviour{.openURL = false});
  // Registered from 6 down to 1 with 7 last, so that the order of registration cannot pass for
  // platform order.
  for (uint64_t platform : {6, 4, 3, 2, 1}) hub->registerPlatform(platform);
  hub->registerPlatform(7);
  // Drops the registration lines. The check of the first four entries below relies on this.
  handlers.log->clear();

  // The bytes after the scheme are not valid UTF-8, and the last one starts a sequence that does
  // not finish. They must arrive unchanged, as must the empty URL and the one with 102400 letters.
  const std::string notUtf8 = "tencent1101234567://\xff\xfe\xc3";
  const std::string hundredKb = "wx0000000000000001://oauth?code=" + std::string(100 * 1024, 'a');
  for (const std::string& url : {std::string(), notUtf8, hundredKb, std::string("tarlin://za.zev.iv.adivor")}) {
    EXPECT_TRUE(hub->applicationHandleOpenURLSourceApplicationAnnotation(application, url, "com.example.app", {}));
  }
  for (const char* name : {"ZRWeChatHandler", "ZRTencentHandler", "ZRFacebookHandler", "ZRTwitterHandler"}) {
    auto handler = handlers.latest(name);
    ASSERT_NE(handler, nullptr) << name;
    EXPECT_EQ(handler->urls, (Lines{"", notUtf8, hundredKb, "tarlin://za.zev.iv.adivor"})) << name;
  }
  // Platform order, no stop at QQ, which takes the URL.
  EXPECT_EQ(Lines(handlers.log->begin(), handlers.log->begin() + 4),
            (Lines{"ZRWeChatHandler open 0 bytes from [com.example.app] null",
                   "ZRTencentHandler open 0 bytes from [com.example.app] null",
                   "ZRFacebookHandler open 0 bytes from [com.example.app] null",
                   "ZRTwitterHandler open 0 bytes from [com.example.app] null"}));

  // The options form reads the source application and the annotation.
  handlers.log->clear();
  const base::json options = {{Hub::kOpenURLOptionsSourceApplicationKey, "com.tencent.mqq"},
                              {Hub::kOpenURLOptionsAnnotationKey, {{"k", 1}}}};
  EXPECT_TRUE(hub->applicationOpenURLOptions(application, "x://y", options));
  EXPECT_EQ(handlers.log->front(), "ZRWeChatHandler open 5 bytes from [com.tencent.mqq] {\"k\":1}");
  // Options that are an array and not an object must not stop the URL from reaching the handlers.
  EXPECT_TRUE(hub->applicationOpenURLOptions(application, "x://y", base::json::array({1, 2})));
}

// NO has two causes here: no handler at all, and a handler that was asked and refused. The
// recorded URL proves that the second one was really asked.
TEST_F(ZRSocialShareHandlerTest, AUrlNoHandlerTakesAnswersNo) {
  EXPECT_FALSE(hub->applicationHandleOpenURLSourceApplicationAnnotation(application, "wb://x", "", {}));
  handlers.add("ZRWeChatHandler", Behaviour{.openURL = false});
  hub->registerPlatform(1);
  EXPECT_FALSE(hub->applicationHandleOpenURLSourceApplicationAnnotation(application, "wb://x", "", {}));
  EXPECT_EQ(handlers.latest("ZRWeChatHandler")->urls, Lines{"wb://x"});
}

// Authorisation, profile and link-up: the handler's answer, or NO with the
// operation's line naming the class ("(null)" where it is absent).
TEST_F(ZRSocialShareHandlerTest, RequestsGoToTheHandlerOrAreRefusedWithTheirLine) {
  handlers.add("ZRWeChatHandler", Behaviour{.auth = true, .userInfo = false, .linkup = true});
  handlers.add("ZRTencentHandler", Behaviour{.auth = false, .userInfo = std::nullopt, .linkup = std::nullopt});
  handlers.add("ZRSinaHandler");
  handlers.add("ZRTwitterHandler");
  hub->registerPlatform(1);
  hub->registerPlatform(2);
  const auto screen = platform::ui::ViewController::create();
  const auto item = std::make_shared<ZRAuthItem>(ZRAuthItem{"token", "id-1"});
  const auto linkup = ZRLinkupItem::initWithUserNameExtMsgType("gh_123", "ticket", 1);
  // The blocks of auth and info are empty, and the hub passes the request on all the same. Only
  // shares are refused for lacking a block.
  auto auth = [&](uint64_t p) { return hub->authWithPlatformAuthModeControllerHandler(p, 0, screen.get(), {}); };
  auto info = [&](uint64_t p) { return hub->getUserInfoWithPlatformAuthItemHandler(p, item, {}); };
  auto link = [&](uint64_t p) { return hub->linkupWithPlatformItem(p, linkup); };

  const std::string authLine = " 暂不支持授权或者未实现registerPlatform方法";
  const std::string infoLine = " 暂不支持获取用户信息或者未实现registerPlatform方法";
  const std::string linkLine = " 暂不支持LinkUP或者未实现registerPlatform方法";
  struct Row {
    std::function<bool(uint64_t)> call;
    uint64_t platform;
    bool answer;
    Lines lines;
  };
  // A handler's own NO prints nothing, as in the second row. A line appears when the platform was
  // not registered or when its handler lacks the operation, and both cases use the same words.
  const Row rows[] = {
      {auth, 1, true, {}},
      {auth, 2, false, {}},
      {auth, 3, false, {"ZRSinaHandler" + authLine}},  // class present, platform never registered
      {auth, 7, false, {"ZRTwitterHandler" + authLine}},
      {auth, 5, false, {"(null)" + authLine}},
      {auth, 0, false, {"(null)" + authLine}},
      {auth, kHuge, false, {"(null)" + authLine}},
      {info, 1, false, {}},
      {info, 2, false, {"ZRTencentHandler" + infoLine}},
      {info, 9, false, {"(null)" + infoLine}},
      {link, 1, true, {}},
      {link, 2, false, {"ZRTencentHandler" + linkLine}},
      {link, 8, false, {"(null)" + linkLine}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // A fresh capture for each row keeps the lines of earlier rows out of the comparison.
    platform::ConsoleCapture lines = platform::Console::capture();
    EXPECT_EQ(rows[i].call(rows[i].platform), rows[i].answer) << "row " << i;
    EXPECT_EQ(lines.lines(), rows[i].lines) << "row " << i;
  }
  // Tencent's refused authorisation is logged because the handler was reached. Its missing profile
  // and link-up operations leave no entry.
  EXPECT_EQ(*handlers.log, (Lines{"ZRWeChatHandler register [][][][]", "ZRTencentHandler register [][][][]",
                                  "ZRWeChatHandler auth mode 0", "ZRTencentHandler auth mode 0",
                                  "ZRWeChatHandler userInfo id-1", "ZRWeChatHandler linkup gh_123 ticket 1"}));
}

// The kind and the block are checked first and refused silently. Only then is the handler looked
// up, and a missing one prints its line.
TEST_F(ZRSocialShareHandlerTest, SharesAreCheckedForKindAndBlockBeforeTheHandler) {
  handlers.add("ZRWeChatHandler");
  // Unlike the requests above, a share to a registered handler without the operation is refused
  // without a line.
  handlers.add("ZRTencentHandler", Behaviour{.share = std::nullopt});
  handlers.add("ZRTwitterHandler");
  hub->registerPlatform(1);
  hub->registerPlatform(2);
  handlers.log->clear();
  auto content = std::make_shared<TextContent>();
  ShareStates heard;
  auto share = [&](uint64_t platform, uint64_t scene, uint64_t kind, ZRShareHandler block) {
    return hub->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(platform, nullptr, scene, kind, content,
                                                                                std::move(block));
  };
  struct Row {
    const char* what;
    uint64_t platform;
    uint64_t kind;
    bool withBlock;
    bool answer;
    Lines lines;
  };
  // Platform 9 with kind 3 shows the order of the checks: if the lookup came first, the "(null)"
  // line would be printed. Kinds 0 and 1 pass the check, while 3 and 2^63 do not.
  const Row rows[] = {
      {"kind 3", 1, 3, true, false, {}},
      {"kind 2^63", 1, kHuge, true, false, {}},
      {"no block", 1, 0, false, false, {}},
      {"unregistered Twitter", 7, 1, true, false, {"ZRTwitterHandler 必须实现registerPlatform方法"}},
      {"absent class", 8, 1, true, false, {"(null) 必须实现registerPlatform方法"}},
      {"platform 0", 0, 1, true, false, {"(null) 必须实现registerPlatform方法"}},
      {"handler without the operation", 2, 1, true, false, {}},
      {"kind 3 before the missing handler", 9, 3, true, false, {}},
      {"to the handler", 1, 0, true, true, {}},
  };
  for (const Row& row : rows) {
    platform::ConsoleCapture lines = platform::Console::capture();
    EXPECT_EQ(share(row.platform, 1, row.kind, row.withBlock ? heard.block() : nullptr), row.answer) << row.what;
    EXPECT_EQ(lines.lines(), row.lines) << row.what;
  }
  // Of the nine rows only the last reaches the handler, with scene and kind unchanged.
  EXPECT_EQ(*handlers.log, Lines{"ZRWeChatHandler share scene 1 kind 0"});
  EXPECT_EQ(handlers.latest("ZRWeChatHandler")->content, content);
  // The hub reports nothing to the block when it refuses, so a caller learns of the refusal from
  // the answer alone.
  EXPECT_TRUE(heard.states.empty());
}

// The name must be free at the start, so classes added by earlier tests have to be gone by then.
TEST(HandlerClassRegistryTest, ANameIsRegisteredOnceAndNeedsAMaker) {
  auto& registry = social::HandlerClassRegistry::shared();
  auto maker = []() -> std::shared_ptr<ZRSocialHandlerProtocol> { return nullptr; };
  ASSERT_TRUE(registry.registerClass({"ZRWeChatHandler", maker, [] { return true; }}).ok());
  // This entry would answer NO to the installed question. The YES expected below can therefore
  // only come from the first entry.
  base::Status again = registry.registerClass({"ZRWeChatHandler", maker, [] { return false; }});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message, "the handler class ZRWeChatHandler is registered already");
  EXPECT_FALSE(registry.registerClass({"", maker, {}}).ok());
  EXPECT_FALSE(registry.registerClass({"ZRSinaHandler", nullptr, {}}).ok());
  // The refused entry without a maker must not be left behind under its name.
  EXPECT_FALSE(registry.classNamed("ZRSinaHandler"));
  // The first registration stands.
  EXPECT_TRUE(Hub::isInstalledPlatform(1));
  // A class whose maker makes nothing stores nothing.
  Hub::sharedInstance()->registerPlatform(1);
  EXPECT_EQ(Hub::sharedInstance()->handlerWithPlatForm(1), nullptr);
}

// A missing rawObject prints as "(null)". One that is set prints its address, which changes from
// run to run, so the second check compares only the start of the text: rfind from position 0 gives
// 0 exactly when the text begins that way.
TEST(ZRAuthItemTest, DescribesItsValues) {
  ZRAuthItem item{"code-1", "open-1"};
  EXPECT_EQ(item.description(), "thirdToken:code-1\nthirdId:open-1\nrawObject:(null)");
  item.rawObject = std::make_shared<int>(7);
  EXPECT_EQ(item.description().rfind("thirdToken:code-1\nthirdId:open-1\nrawObject:<object 0x", 0), 0u);
}

}  // namespace
