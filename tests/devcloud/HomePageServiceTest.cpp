/*
 * Reads the home page list and its pictures over HTTP after a test has set them on the service.
 * SetUp installs the service on the cloud and then creates a session whose app token list sends as
 * a header. The list needs that token, while the pictures are fetched without one.
 */
#include "devcloud/HomePageService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"
#include "devcloud/Envelope.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

class HomePageServiceTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    service = HomePageService::install(cloud);
    // The session is made directly in the account store, so these tests have an app token without
    // going through the sign-in requests.
    login = cloud.accounts().createIdSession(IdProfile{"wechat", "alice", "Alice", ""});
  }
  HttpAnswer list(bool token = true) {
    std::vector<std::string> headers;
    if (token) headers.push_back("apptoken: " + login.appToken.token);
    return send({"GET", url(std::string(HomePageService::kItemsPath) + "?w=750&h=1334"), headers, std::nullopt});
  }

  std::shared_ptr<HomePageService> service;
  IdLogin login;
};

TEST_F(HomePageServiceTest, TheListIsEmptyUntilSetAndNeedsAnAppToken) {
  HttpAnswer empty = list();
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(empty.json()["code"], 1);
  EXPECT_EQ(empty.json()["data"], base::json::array());

  const base::json items = base::json::array(
      {{{"id", 3}, {"bg_img_url", service->imageUrl("3.png")}, {"start_time", 100}, {"expire_time", 200}}});
  service->setItems(items);
  // The items come back just as they were set, the numeric id 3 included.
  EXPECT_EQ(list().json()["data"], items);
  // back() is the latest request the cloud recorded, so this has to follow the list call directly,
  // before another request is sent.
  const auto recorded = cloud.requests().back();
  EXPECT_EQ(recorded.param("w"), "750");
  EXPECT_EQ(recorded.param("h"), "1334");

  HttpAnswer refused = list(false);
  // The refusal is told in the reply body: code 0 instead of 1, with the reason inside data.
  EXPECT_EQ(refused.json()["code"], 0) << "no token: the ID error";
  EXPECT_EQ(refused.json()["data"]["error_code"], "0102");
}

TEST_F(HomePageServiceTest, PicturesAreServedUntilRemoved) {
  service->setImage("a.jpg", "JPEG", "image/jpeg");
  HttpAnswer image = send({"GET", service->imageUrl("a.jpg"), {}, std::nullopt});
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.body, "JPEG");
  EXPECT_EQ(image.header("Content-Type"), "image/jpeg");
  service->removeImage("a.jpg");
  EXPECT_EQ(send({"GET", service->imageUrl("a.jpg"), {}, std::nullopt}).status, 404);
  EXPECT_EQ(send({"GET", service->imageUrl("other"), {}, std::nullopt}).status, 404);
}

}  // namespace
}  // namespace tarlin::test
