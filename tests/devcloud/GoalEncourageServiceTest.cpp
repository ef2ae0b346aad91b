/*
 * Checks that a picture set on the service under a name is served over HTTP at the address
 * imageUrl gives, and that the address answers 404 before the picture is set and after it is
 * removed.
 */
#include "devcloud/GoalEncourageService.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "CloudFixture.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

class GoalEncourageServiceTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    service = GoalEncourageService::install(cloud);
  }
  std::shared_ptr<GoalEncourageService> service;
};

TEST_F(GoalEncourageServiceTest, PicturesAreServedUnderTheirNameUntilRemoved) {
  EXPECT_EQ(service->imageUrl("rice.png"), cloud.baseUrl() + "/goalencourage/images/rice.png");
  EXPECT_EQ(send({"GET", service->imageUrl("rice.png"), {}, std::nullopt}).status, 404) << "nothing set yet";
  service->setImage("rice.png", "PNG bytes");
  HttpAnswer image = send({"GET", service->imageUrl("rice.png"), {}, std::nullopt});
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.body, "PNG bytes");
  // setImage was given no content type above, so the service has to supply this one itself.
  EXPECT_EQ(image.header("Content-Type"), "image/png");
  service->removeImage("rice.png");
  EXPECT_EQ(send({"GET", service->imageUrl("rice.png"), {}, std::nullopt}).status, 404);
}

}  // namespace
}  // namespace tarlin::test
