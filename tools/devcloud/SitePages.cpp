/*
 * Builds the web pages of the development cloud as HTML strings and attaches them to their paths.
 * Small helpers wrap each body in one common frame, so the pages share a style sheet and a picture
 * address. Pages with fixed text are built once during install and handed to the page service. The
 * help centre, the documents and the pictures are routes answered per request, because the path or
 * the lang header decides what they show. The mall's entry page is left to its caller, since it
 * contains a points total.
 */
#include "devcloud/SitePages.h"

#include <iterator>
#include <string_view>

#include "devcloud/DevCloud.h"
#include "devcloud/DiscoveryService.h"
#include "devcloud/WebPageService.h"

namespace devcloud {

namespace {

// Size passed for every picture served under the image path, whatever its name. The style sheet
// then scales a page's top picture to the full width.
constexpr int kPictureWidth = 343;
constexpr int kPictureHeight = 137;
// Start of the links that carry a command, such as share, run or exit, instead of the address of a
// page.
constexpr const char* kBridge = "bracelet://za.zev.iv.adivor/";

// Sizes are for a phone 320 to 375 points wide: one column, a wide picture
// on top, pale cards for lists.
constexpr const char* kStyleSheet = R"css(
body { margin: 0; font-family: sans-serif; font-size: 15px; line-height: 1.5; color: #333333; background: #ffffff; }
.hero { background: #f5f5f5; text-align: center; }
.hero img { width: 100%; }
.page { padding: 4px 16px 24px 16px; }
h1 { font-size: 22px; line-height: 1.3; color: #222222; margin: 12px 0 8px 0; }
h2 { font-size: 17px; line-height: 1.3; color: #ff7521; margin: 20px 0 6px 0; }
p { margin: 6px 0; }
.lead { color: #666666; }
.note { color: #999999; font-size: 13px; }
a { color: #2499c2; text-decoration: none; }
ul.links { list-style-type: none; padding: 0; margin: 4px 0; }
/* A card is its link, but for the item's pixel above and below, which keeps the cards' margins apart. */
ul.links li { padding: 1px 0; margin: 6px 0; background: #f5f7fa; border-radius: 6px; }
ul.links a { display: block; padding: 9px 12px; }
ol li { margin: 4px 0; }
table.rules { border-collapse: collapse; width: 100%; margin: 8px 0; }
table.rules td, table.rules th { border: 1px solid #dddddd; padding: 6px 8px; font-size: 14px; }
table.rules th { background: #f5f7fa; text-align: left; }
.button { display: inline-block; padding: 8px 18px; margin: 6px 6px 6px 0; background: #ff7521; color: #ffffff;
  border-radius: 4px; }
.price { color: #ff7521; font-size: 20px; font-weight: bold; }
.items td { vertical-align: top; padding: 4px; width: 50%; }
)css";

// Joins its parts as they are, without escaping, so head and body must be finished HTML and a
// title must hold no markup characters. The head part follows the style sheet link; the mall pages
// use it for their share tag.
std::string page(const std::string& title, const std::string& head, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
         title + "</title><link rel=\"stylesheet\" href=\"" + SitePages::kStyleSheetPath + "\">" + head +
         "</head><body>" + body + "</body></html>";
}

// Makes the full-width block that opens most pages. The name is given without folder or ending,
// which imagePath adds.
std::string picture(const std::string& name) {
  return "<div class=\"hero\"><img src=\"" + SitePages::imagePath(name) + "\" alt=\"\"></div>";
}

// The query must arrive already encoded, because it is appended as it is. bridge("run") ends in
// "run" without a question mark, and bridge("exit") likewise.
std::string bridge(const std::string& command, const std::string& query = "") {
  return std::string(kBridge) + command + (query.empty() ? "" : "?" + query);
}

// Takes the text by value and moves it into the reply, so a freshly built page is not copied
// again.
Reply html(std::string body) {
  Reply reply;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = std::move(body);
  return reply;
}

// --- the help centre, in two languages

struct HelpTopic {
  // Serves twice: as the last part of the topic's address and, after "help-", as the name of its
  // picture.
  const char* slug;
  const char* title;
  const char* heading;
  // Each topic needs exactly four steps. helpTopic prints every slot, and a slot left out would be
  // a null pointer added to a string.
  const char* steps[4];
};

// The whole help centre in one language. Both languages must list the same topics in the same
// order, because the routes take their slugs from the Chinese text and then pick the topic by its
// index in either.
struct HelpCentre {
  const char* title;
  const char* heading;
  const char* lead;
  const char* sections[4][2];  // heading, paragraph
  const char* back;
  // The index matters twice: topicsOf in helpCentre assigns topics to sections by it, and install
  // binds each topic's route to it.
  HelpTopic topics[4];
};

// The language used unless a request asks for English; its slugs also define the topic routes.
const HelpCentre kChinese = {
    "帮助中心",
    "常见问题",
    "手环的绑定、佩戴、同步和充电，常见的问题都在这里。",
    {{"开始使用", "第一次使用时，先在“设备”页绑定手环，再按说明戴好。"},
     {"数据同步", "打开应用时，手环会自动同步最近的步数和睡眠。"},
     {"电池与充电", "电量低于 10% 时，手环会震动提醒。"},
     {"联系我们", "仍有问题？在“我的”页面选择“意见反馈”告诉我们。"}},
    "返回帮助中心",
    {{"binding",
      "如何绑定手环",
      "绑定手环的步骤",
      {"打开手机的蓝牙。", "在“设备”页点击“添加设备”。", "把手环靠近手机，轻点手环屏幕。", "看到“绑定成功”即可。"}},
     {"wearing",
      "手环应该怎么戴",
      "佩戴手环的方法",
      {"戴在手腕骨后约一指的位置。", "松紧以能伸进一根手指为宜。", "睡觉时也请戴着，才能记录睡眠。",
       "运动后擦干手环和腕带。"}},
     {"sync",
      "同步失败怎么办",
      "同步失败时请这样做",
      {"确认手机的蓝牙已经打开。", "让手环离手机近一些，一米以内最好。", "下拉首页重新同步。",
       "仍不成功时，重启手机的蓝牙再试。"}},
     {"charging",
      "如何给手环充电",
      "给手环充电",
      {"把充电夹对准手环背面的触点。", "接上任意 USB 电源。", "充满约需两小时。", "充电时屏幕会显示电量。"}}},
};

// Has to mirror kChinese topic by topic. Swapping two entries here would show the wrong English
// text under an address, since the routes go by position.
const HelpCentre kEnglish = {
    "Help centre",
    "Questions and answers",
    "Binding, wearing, syncing and charging your band: the usual questions are answered here.",
    {{"Getting started", "The first time, bind your band on the Devices page, then wear it as shown."},
     {"Syncing", "When you open the app, the band syncs its latest steps and sleep by itself."},
     {"Battery and charging", "Below 10 % of charge the band vibrates to remind you."},
     {"Contact us", "Still stuck? Choose Feedback on the Me page and tell us."}},
    "Back to the help centre",
    {{"binding",
      "How do I bind my band?",
      "Binding your band",
      {"Turn on the phone's Bluetooth.", "Tap Add device on the Devices page.",
       "Hold the band near the phone and touch its screen.", "Done when it says bound."}},
     {"wearing",
      "How should I wear it?",
      "Wearing your band",
      {"A finger's width behind the wrist bone.", "Loose enough for one finger under the strap.",
       "Keep it on at night so that your sleep is recorded.", "Dry band and strap after sport."}},
     {"sync",
      "What if syncing fails?",
      "When syncing fails",
      {"Check that the phone's Bluetooth is on.", "Bring the band closer, within a metre.",
       "Pull down on the home page to sync again.", "Still failing: turn Bluetooth off and on, then try again."}},
     {"charging",
      "How do I charge it?",
      "Charging your band",
      {"Clip the charger onto the contacts on the back.", "Plug it into any USB power.",
       "A full charge takes about two hours.", "The screen shows the charge meanwhile."}}},
};

// Only the exact header value "en" selects English; a missing header or one like "en_US" gets
// Chinese. The reference points to a constant that lives as long as the program, so callers can
// keep it.
const HelpCentre& helpFor(const Request& request) {
  return request.header("lang").value_or("") == "en" ? kEnglish : kChinese;
}

// Puts the sections in order and, below each, links to its topics, whose addresses match the
// routes that install adds from the same slugs.
std::string helpCentre(const HelpCentre& h) {
  std::string body =
      picture("help-band") + "<div class=\"page\"><h1>" + h.heading + "</h1><p class=\"lead\">" + h.lead + "</p>";
  // Each section lists the topics that belong to it: two, one, one, none.
  const int topicsOf[4][2] = {{0, 1}, {2, -1}, {3, -1}, {-1, -1}};
  for (int s = 0; s < 4; ++s) {
    body += std::string("<h2>") + h.sections[s][0] + "</h2><p>" + h.sections[s][1] + "</p>";
    // A section without topics gets no list at all. This looks at the first slot only, so a
    // section with a single topic must have it there.
    if (topicsOf[s][0] < 0) continue;
    body += "<ul class=\"links\">";
    for (int t : topicsOf[s]) {
      // Skips the -1 that fills the second slot of a section with one topic.
      if (t < 0) continue;
      // Starting with a std::string makes the following + join text; two plain literals or char
      // pointers cannot be added.
      body += std::string("<li><a href=\"") + SitePages::kHelpCenterPath + "/" + h.topics[t].slug + "\">" +
              h.topics[t].title + "</a></li>";
    }
    body += "</ul>";
  }
  // The closing tag belongs to the page block opened together with the picture.
  return page(h.title, "", body + "</div>");
}

// One topic's page: picture, heading, steps and a link back to the centre. The topic must come
// from the same language as h, which supplies the text of the back link.
std::string helpTopic(const HelpCentre& h, const HelpTopic& topic) {
  std::string body =
      picture(std::string("help-") + topic.slug) + "<div class=\"page\"><h1>" + topic.heading + "</h1><ol>";
  // The steps carry no numbers of their own, because the ordered list adds them.
  for (const char* step : topic.steps) body += std::string("<li>") + step + "</li>";
  body += std::string("</ol><ul class=\"links\"><li><a href=\"") + SitePages::kHelpCenterPath + "\">" + h.back +
          "</a></li></ul></div>";
  return page(topic.title, "", body);
}

// --- the points mall's items

struct MallItem {
  // Goes into the addresses of the item page, the exchanged page and the picture, so it must be
  // unique.
  int number;
  const char* name;
  int price;
  const char* text;
};

// Numbers must run from 1 without gaps. mallItem finds the following item by counting modulo 3, so
// a fourth item needs that 3 changed as well.
constexpr MallItem kItems[] = {
    {1, "运动腕带", 300, "亲肤硅胶腕带，六种颜色可选。"},
    {2, "跑步毛巾", 120, "速干面料，跑步时挂在腕上。"},
    {3, "手环充电夹", 80, "备用充电夹，出门带一个。"},
};

// Builds an item's page with its exchange button, a link to the next item and one back to the
// mall.
std::string mallItem(const MallItem& item) {
  const std::string path = "/web/mall/item-" + std::to_string(item.number);
  // Four parts separated by "|": page path, picture path, name and a price line such as "300
  // 积分兑换". A name must therefore contain no "|", and no double quote either, since the text ends
  // up inside an HTML attribute.
  const std::string share = path + "|" + SitePages::imagePath("mall-item-" + std::to_string(item.number)) + "|" +
                            item.name + "|" + std::to_string(item.price) + " 积分兑换";
  // The next item is number % 3 + 1, so 1 leads to 2, 2 to 3 and 3 back to 1. The links carry
  // marks such as ?dbnewopen, while install registers the same paths without them.
  const std::string body =
      picture("mall-item-" + std::to_string(item.number)) + "<div class=\"page\"><h1>" + item.name +
      "</h1><p class=\"price\">" + std::to_string(item.price) + " 积分</p><p>" + item.text +
      "</p><p><a class=\"button\" href=\"/web/mall/exchanged-" + std::to_string(item.number) +
      "?dbnewopen\">立即兑换</a></p>"
      "<ul class=\"links\"><li><a href=\"/web/mall/item-" +
      std::to_string(item.number % 3 + 1) +
      "?dbnewopen\">看看下一件</a></li><li><a href=\"/web/mall/?dbbackroot\">回到商城首页</a></li></ul></div>";
  return page(item.name, "<meta id=\"duiba-share-url\" content=\"" + share + "\">", body);
}

// Fixed text made at install: it states the item's price as the points spent and shows no balance.
std::string mallExchanged(const MallItem& item) {
  // The mall's pages lie under its translucent bar: each starts with its picture.
  const std::string body = picture("mall-item-" + std::to_string(item.number)) +
                           "<div class=\"page\"><h1>兑换成功</h1><p>" + std::string(item.name) + "已兑换，花费 " +
                           std::to_string(item.price) +
                           " 积分。</p><ul class=\"links\"><li><a href=\"/web/mall/?dbbackroot\">回到商城首页</a></li>"
                           "</ul></div>";
  return page("兑换成功", "", body);
}

// --- the discovery tab's pages and the campaign

std::string campaign() {
  // Title and content are percent-encoded because they are Chinese text within a query, where a
  // stray "&" or "=" would also split them. The page path has neither character and goes in as it
  // is.
  const std::string share =
      bridge("share", "title=" + percentEncode("春季10公里挑战") +
                          "&url=/web/discover/campaign-301&content=" + percentEncode("一起跑完10公里"));
  // Mixes two kinds of links: starting a run, sharing, changing the title and leaving are bridge
  // commands, while the rules are an ordinary page.
  const std::string body =
      picture("campaign-301") +
      "<div class=\"page\"><h1>春季10公里挑战</h1><p class=\"lead\">活动四周内累计跑满10公里即可领取完赛奖牌。</p>"
      "<h2>参加方法</h2><ol><li>点击下面的“开始跑步”。</li><li>每次跑步都会计入总里程。</li>"
      "<li>满10公里后回到这里领取奖牌。</li></ol>"
      "<p><a class=\"button\" href=\"" +
      bridge("run") + "\">开始跑步</a><a class=\"button\" href=\"" + share +
      "\">分享活动</a></p><ul class=\"links\"><li><a href=\"/web/discover/campaign-301/rules\">活动规则</a></li>"
      "<li><a href=\"" +
      bridge("set_title_content", "title=" + percentEncode("春季挑战")) +
      "\">把标题改为“春季挑战”</a></li><li><a href=\"" + bridge("exit") + "\">离开活动页</a></li></ul></div>";
  return page("春季10公里挑战", "", body);
}

// Has no picture on top. Its first link is a bridge command with action=goback for the back
// button, the second a plain link to the campaign page.
std::string campaignRules() {
  const std::string body =
      "<div class=\"page\"><h1>活动规则</h1>"
      "<table class=\"rules\"><tr><th>项目</th><th>说明</th></tr>"
      "<tr><td>时间</td><td>活动开始起四周</td></tr>"
      "<tr><td>里程</td><td>应用记录的跑步累计满10公里</td></tr>"
      "<tr><td>奖励</td><td>完赛奖牌一枚，另得100积分</td></tr></table>"
      "<p class=\"note\">返回键先回到上一页：</p><ul class=\"links\"><li><a href=\"" +
      bridge("set_back_button", "action=goback") +
      "\">返回键回到活动页</a></li>"
      "<li><a href=\"/web/discover/campaign-301\">回到活动</a></li></ul></div>";
  return page("活动规则", "", body);
}

// Common layout for the pages with one paragraph and one onward link. The name only selects the
// picture; the page's own address is given separately in install, and the two have to be kept in
// step by hand.
std::string discoveryPage(const std::string& name, const std::string& title, const std::string& text,
                          const std::string& linkPath, const std::string& linkText) {
  const std::string body = picture(name) + "<div class=\"page\"><h1>" + title + "</h1><p>" + text +
                           "</p><ul class=\"links\"><li><a href=\"" + linkPath + "\">" + linkText +
                           "</a></li></ul></div>";
  return page(title, "", body);
}

// Agreeing opens the grant page, while declining is a bridge command and has no page of its own.
std::string servicePage() {
  const std::string body =
      picture("service-201") +
      "<div class=\"page\"><h1>山野路线</h1><p>授权后，山野路线可以读取你的跑步记录，为你推荐附近的越野路线。</p>"
      "<p><a class=\"button\" href=\"/web/discover/service-201/grant?third_party_id=undefined\">同意授权</a></p>"
      "<ul class=\"links\"><li><a href=\"" +
      bridge("set_right_button", "visible=false") + "\">暂不授权</a></li></ul></div>";
  return page("山野路线", "", body);
}

std::string serviceGranted() {
  const std::string body =
      "<div class=\"page\"><h1>正在授权</h1><p>授权完成后，页面会自动刷新。</p>"
      "<ul class=\"links\"><li><a href=\"/web/discover/service-201\">回到山野路线</a></li></ul></div>";
  return page("正在授权", "", body);
}

// Links to the strap shop and to the help topic on binding; that second address depends on the
// slug "binding" in the help texts.
std::string bandShop() {
  const std::string body =
      picture("zentrix-band") +
      "<div class=\"page\"><h1>手环</h1><p class=\"price\">¥ 149</p>"
      "<p>计步、睡眠、来电提醒和闹钟，一次充电用二十天。</p>"
      "<table class=\"rules\"><tr><th>屏幕</th><td>0.42 英寸 OLED</td></tr><tr><th>续航</th><td>约20天</td></tr>"
      "<tr><th>防水</th><td>5 ATM</td></tr></table>"
      "<ul class=\"links\"><li><a href=\"/web/discover/shop-501\">看看腕带</a></li>"
      "<li><a href=\"/web/helpcenter/binding\">如何绑定手环</a></li></ul></div>";
  return page("手环", "", body);
}

// --- documents

std::string agreement(bool english) {
  const std::string title = english ? "User agreement" : "用户协议";
  const std::string body =
      english ? "<div class=\"page\"><h1>User agreement</h1><p class=\"note\">Development copy.</p>"
                "<h2>1. The account</h2><p>You keep your password to yourself and tell us when it was lost.</p>"
                "<h2>2. The service</h2><p>We keep the service running and announce changes in advance.</p>"
                "<h2>3. Your data</h2><p>How we handle your data is set out in the "
                "<a href=\"/res/doc/privacy/en.html\">privacy policy</a>.</p></div>"
              : "<div class=\"page\"><h1>用户协议</h1><p class=\"note\">开发用文本。</p>"
                "<h2>一、账号</h2><p>请妥善保管密码，丢失时及时告诉我们。</p>"
                "<h2>二、服务</h2><p>我们保持服务稳定运行，变更会提前公告。</p>"
                "<h2>三、你的数据</h2><p>我们如何处理你的数据，请见<a "
                "href=\"/res/doc/privacy/cn.html\">隐私政策</a>。</p></div>";
  return page(title, "", body);
}

// The caller supplies the address of the agreement, because two routes serve this text and they
// link to it differently.
std::string privacy(bool english, const std::string& agreementPath) {
  const std::string title = english ? "Privacy policy" : "隐私政策";
  const std::string body =
      english
          ? "<div class=\"page\"><h1>Privacy policy</h1><p class=\"note\">Development copy.</p>"
            "<h2>What we collect</h2><ul><li>Your profile: name, height and weight.</li>"
            "<li>What the band records: steps, sleep and heart rate.</li></ul>"
            "<h2>What we do with it</h2><p>We show it to you and keep it in step between your devices.</p>"
            "<p>See also the <a href=\"" +
                agreementPath + "\">user agreement</a>.</p></div>"
          : "<div class=\"page\"><h1>隐私政策</h1><p class=\"note\">开发用文本。</p>"
            "<h2>我们收集什么</h2><ul><li>你的资料：昵称、身高和体重。</li><li>手环记录的步数、睡眠和心率。</li></ul>"
            "<h2>我们怎么用</h2><p>展示给你看，并在你的设备之间保持一致。</p>"
            "<p>另见<a href=\"" +
                agreementPath + "\">用户协议</a>。</p></div>";
  return page(title, "", body);
}

// "/res/doc/eula/cn.html": the locale, when the path ends so.
std::string localeOf(const std::string& path, std::string_view prefix) {
  // Five is the length of ".html", and the path must be longer than prefix and ending together, so
  // ".html" alone gives no locale. This check also keeps the subtraction below from going under
  // zero. For "/res/doc/eula/cn.html" the rest is "cn.html" and the result "cn".
  if (path.rfind(prefix, 0) != 0 || path.size() <= prefix.size() + 5) return "";
  const std::string rest = path.substr(prefix.size());
  return rest.substr(rest.size() - 5) == ".html" ? rest.substr(0, rest.size() - 5) : "";
}

}  // namespace

// Must agree with the image route in install, which answers this folder and requires this ending.
std::string SitePages::imagePath(const std::string& name) { return "/web/images/" + name + ".png"; }

// Called with the current points total, so the page is made anew for each call and install does
// not register it.
std::string SitePages::mallEntryPage(const std::string& title, const std::string& slogan, int64_t total) {
  // The same four-part form as an item's share text, with the slogan in the place of the price
  // line.
  const std::string share = "/web/mall/share|" + imagePath("mall") + "|" + title + "|" + slogan;
  std::string items = "<table class=\"items\"><tr>";
  for (size_t i = 0; i < std::size(kItems); ++i) {
    const MallItem& item = kItems[i];
    // Starts a new row before every second item except the first, which would otherwise leave an
    // empty row. With three items, index 2 opens a second row holding one cell.
    if (i > 0 && i % 2 == 0) items += "</tr><tr>";
    // 150 by 60 is 2.5 to 1, close to the 343 by 137 of the served picture, so the small version
    // is hardly distorted.
    items += "<td><a href=\"/web/mall/item-" + std::to_string(item.number) + "?dbnewopen\"><img src=\"" +
             imagePath("mall-item-" + std::to_string(item.number)) + "\" width=\"150\" height=\"60\" alt=\"\"><br>" +
             item.name + "</a><br>" + std::to_string(item.price) + " 积分</td>";
  }
  items += "</tr></table>";
  const std::string body = picture("mall") + "<div class=\"page\"><h1>" + title + "</h1><p class=\"lead\">" + slogan +
                           "</p><p>我的积分</p><p class=\"price\" id=\"total\">" + std::to_string(total) + "</p>" +
                           items + "</div>";
  return page(title, "<meta id=\"duiba-share-url\" content=\"" + share + "\">", body);
}

// Adds the routes and pages once at start. Handlers capture nothing from the parameters, and the
// page service receives finished strings.
void SitePages::install(DevCloud& cloud, WebPageService& pages) {
  cloud.addRoute("GET", kStyleSheetPath, [](const Request&) {
    Reply reply;
    reply.contentType = "text/css; charset=utf-8";
    reply.body = kStyleSheet;
    return reply;
  });
  cloud.addPrefixRoute("GET", "/web/images/", [](const Request& request) {
    const std::string suffix = ".png";
    // Twelve is the length of "/web/images/", so a path of 16 characters or fewer has no name
    // before ".png" and is refused. Testing the length first keeps the subtraction in the second
    // test from wrapping around.
    if (request.path.size() <= suffix.size() + 12 ||
        request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return Reply::json(404, {{"message", "no picture " + request.path}});
    }
    Reply reply;
    reply.contentType = "image/png";
    // The name is not compared with a list: a path that passes the test above is handed on whole
    // and answered as a PNG.
    reply.body = DiscoveryService::picture(request.path, kPictureWidth, kPictureHeight);
    return reply;
  });

  // A route rather than a stored page, because the language is chosen from each request's header.
  cloud.addRoute("GET", kHelpCenterPath, [](const Request& request) { return html(helpCentre(helpFor(request))); });
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value, since the loop variable is gone by the time a request comes
    // in. One route per topic serves both languages.
    cloud.addRoute("GET", std::string(kHelpCenterPath) + "/" + kChinese.topics[t].slug, [t](const Request& request) {
      const HelpCentre& h = helpFor(request);
      return html(helpTopic(h, h.topics[t]));
    });
  }

  // Every item gets both pages here, so the links between items and the exchange buttons find
  // their targets.
  for (const MallItem& item : kItems) {
    pages.setPage("/web/mall/item-" + std::to_string(item.number), mallItem(item));
    pages.setPage("/web/mall/exchanged-" + std::to_string(item.number), mallExchanged(item));
  }
  pages.setPage("/web/discover/campaign-301", campaign());
  pages.setPage("/web/discover/campaign-301/rules", campaignRules());
  pages.setPage("/web/discover/service-201", servicePage());
  pages.setPage("/web/discover/service-201/grant", serviceGranted());
  // The two banner pages point at each other, so renaming one address means changing the link in
  // the other.
  pages.setPage(
      "/web/discover/banner-101",
      discoveryPage("banner-101", "晨跑周", "连续七天在早上跑步，养成晨跑的习惯。每完成一天，手环都会为你记下。",
                    "/web/discover/banner-102", "再看看：七晚睡得更好"));
  pages.setPage("/web/discover/banner-102",
                discoveryPage("banner-102", "七晚睡得更好", "睡前一小时放下手机，手环会比较你这七晚的深睡时长。",
                              "/web/discover/banner-101", "再看看：晨跑周"));
  pages.setPage("/web/discover/shop-501",
                discoveryPage("shop-501", "腕带商店", "新款腕带六种颜色，和手环一起换个心情。",
                              "/web/shop/zentrix-band", "看看手环"));
  pages.setPage("/web/shop/zentrix-band", bandShop());

  cloud.addPrefixRoute("GET", "/res/doc/eula/", [](const Request& request) {
    const std::string locale = localeOf(request.path, "/res/doc/eula/");
    // A path without a name or without ".html" at the end gets a 404; the locale itself is not
    // checked against a list.
    if (locale.empty()) return Reply::json(404, {{"message", "no document " + request.path}});
    // Only "en" gives the English text, so a locale such as "fr" is answered in Chinese.
    return html(agreement(locale == "en"));
  });
  cloud.addPrefixRoute("GET", "/res/doc/privacy/", [](const Request& request) {
    const std::string locale = localeOf(request.path, "/res/doc/privacy/");
    if (locale.empty()) return Reply::json(404, {{"message", "no document " + request.path}});
    // Keeps the reader in the locale of the path: privacy/en.html links to eula/en.html.
    return html(privacy(locale == "en", "/res/doc/eula/" + locale + ".html"));
  });
  // This path carries no locale, so the lang header picks the language. The answer is the privacy
  // page as HTML, not JSON.
  cloud.addRoute("GET", "/v1/agreement.json", [](const Request& request) {
    return html(privacy(request.header("lang").value_or("") == "en", "/res/doc/eula/cn.html"));
  });
}

}  // namespace devcloud
