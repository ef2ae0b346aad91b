#pragma once

#include <cstdint>
#include <string>

namespace devcloud {

class DevCloud;
class WebPageService;

// The web pages of the development cloud for every road of the application
// that opens one, linked to each other and, where the pages drive the
// application, to the command bridge's addresses and the points mall's
// command words. Every page links the shared style sheet and its pictures
// are drawn PNGs, so a page load fetches both.
//
//   GET /web/site.css                      the pages' style sheet
//   GET /web/images/<name>.png             a picture drawn from the name (343 x 137)
//   GET /web/helpcenter[/<topic>]          the help centre and its topics binding, wearing,
//                                          sync and charging, in Chinese, or in English when
//                                          the "lang" header is "en"
//   GET /web/mall/item-<n>, exchanged-<n>  the points mall's item pages 1 to 3, with the share
//                                          element the mall reads, and their exchange
//                                          pages; their links carry the mall's command words
//   GET /web/discover/banner-101|102, shop-501, service-201[/grant]
//                                          the discovery tab's banner, shop and service pages
//                                          (the service's grant and withdrawal signals as links)
//   GET /web/discover/campaign-301[/rules] the campaign and its rules: bridge commands (title,
//                                          share, run, back button, exit) as links
//   GET /web/shop/zentrix-band             the band's product page
//   GET /res/doc/eula/<locale>.html, /res/doc/privacy/<locale>.html
//                                          the partner's user agreement and privacy policy
//                                          (on the partner's test hosts over HTTPS)
//   GET /v1/agreement.json                 the application's privacy page, as HTML
//
// The points mall's entry page itself is CreditService's
// ("users/{id}/credit/login": the user's total and the items).
class SitePages {
 public:
  static constexpr const char* kStyleSheetPath = "/web/site.css";
  static constexpr const char* kHelpCenterPath = "/web/helpcenter";

  // Adds the routes and pages as built-in behaviour of `cloud`.
  static void install(DevCloud& cloud, WebPageService& pages);

  // A picture's path under "/web/images/".
  static std::string imagePath(const std::string& name);
  // The points mall's entry page with the user's credit total.
  static std::string mallEntryPage(const std::string& title, const std::string& slogan, int64_t total);
};

}  // namespace devcloud
