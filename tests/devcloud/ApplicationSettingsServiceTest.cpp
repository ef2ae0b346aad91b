/*
 * Asks a running cloud for stored settings over HTTP, through an old and a new path that give the
 * same entries in different wrappings. The old path puts them under "data" beside a "code" and
 * reports refusals in that code; the new one answers the bare object and refuses by HTTP status.
 * Both want the app token of the session opened in SetUp.
 */
#include "devcloud/ApplicationSettingsService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

class ApplicationSettingsServiceTest : public CloudTest {
 protected:
  void SetUp() override {
    // The base class starts the cloud, which the requests need for their address.
    CloudTest::SetUp();
    service = ApplicationSettingsService::install(cloud);
    login = cloud.accounts().createIdSession(IdProfile{"wechat", "alice", "Alice", ""});
    service->setEntry("korva.zentrix.tarlin.suggestion.step", "[1]");
    service->setEntry("korva.zentrix.tarlin.suggestion.sleep", "[2]");
    service->setEntry("korva.zentrix.tarlin.suggestion", "[3]");
    // Shares only the leading part of the name with the others, so a Range query for the
    // suggestion name must leave it out.
    service->setEntry("korva.zentrix.tarlin.model.step", "[4]");
  }
  HttpAnswer get(const std::string& path, const Fields& query, bool token = true) {
    std::vector<std::string> headers;
    if (token) headers.push_back("apptoken: " + login.appToken.token);
    return send({"GET", url(path) + "?" + encodeForm(query), headers, std::nullopt});
  }

  std::shared_ptr<ApplicationSettingsService> service;
  IdLogin login;
};

TEST_F(ApplicationSettingsServiceTest, RangeAnswersEveryEntryUnderTheNameOtherModesTheOneEntry) {
  struct Case {
    const char* mode;
    base::json entries;
  };
  // The nested braces build JSON objects, since each inner pair starts with a string. The values
  // stay strings, "[3]" and not an array holding 3. "SINGLE" shows that the spelling of the mode
  // does not matter here.
  const Case cases[] = {
      {"Range",
       {{"korva.zentrix.tarlin.suggestion", "[3]"},
        {"korva.zentrix.tarlin.suggestion.sleep", "[2]"},
        {"korva.zentrix.tarlin.suggestion.step", "[1]"}}},
      {"Single", {{"korva.zentrix.tarlin.suggestion", "[3]"}}},
      {"SINGLE", {{"korva.zentrix.tarlin.suggestion", "[3]"}}},
  };
  for (const Case& c : cases) {
    HttpAnswer old =
        get(ApplicationSettingsService::kPath,
            {{"settingentryname", "korva.zentrix.tarlin.suggestion"}, {"mode", c.mode}, {"countryDependent", "1"}});
    ASSERT_EQ(old.status, 200) << c.mode;
    base::json envelope = base::json::parse(old.body);
    EXPECT_EQ(envelope["code"], 1) << c.mode;
    EXPECT_EQ(envelope["data"], c.entries) << c.mode;
    HttpAnswer plain = get(ApplicationSettingsService::kNewPath,
                           {{"settingName", "korva.zentrix.tarlin.suggestion"}, {"mode", c.mode}});
    ASSERT_EQ(plain.status, 200) << c.mode;
    EXPECT_EQ(base::json::parse(plain.body), c.entries) << c.mode;
  }
}

TEST_F(ApplicationSettingsServiceTest, AMissingTokenOrNameIsRefused) {
  HttpAnswer noToken = get(ApplicationSettingsService::kPath, {{"settingentryname", "x"}, {"mode", "Range"}}, false);
  EXPECT_EQ(base::json::parse(noToken.body)["code"], 0);
  EXPECT_EQ(get(ApplicationSettingsService::kNewPath, {{"settingName", "x"}}, false).status, 401);
  EXPECT_EQ(base::json::parse(get(ApplicationSettingsService::kPath, {{"mode", "Range"}}).body)["code"], 2);
  EXPECT_EQ(get(ApplicationSettingsService::kNewPath, {{"mode", "Range"}}).status, 400);
  // The .step and .sleep entries are still stored, so the empty object shows that a request
  // without a mode looks up the exact name only, and that an unknown name is no error.
  service->removeEntry("korva.zentrix.tarlin.suggestion");
  EXPECT_EQ(base::json::parse(
                get(ApplicationSettingsService::kNewPath, {{"settingName", "korva.zentrix.tarlin.suggestion"}}).body),
            base::json::object());
}

}  // namespace
}  // namespace tarlin::test
