#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "screens/common/KVCropPictureViewController.h"
#include "screens/run/TouchMoveView.h"
#include "ui/navigation/KVBaseViewController.h"

class KVLocalWatermarkView;
class KVRealPlace;

// Signs a square run photo with a watermark: one container per style offered
// (four under the simplified-Chinese interface, else three: style 3 is left
// out), a strip of white thumbnails to choose one, a drag frame that moves
// it over the photo (a newly chosen style starts at the bottom centre), an
// inversion of all containers at once with the brand label following, and
// the finish: the picture frame rendered at the screen's scale to the share
// screen and to the album. Back returns to the camera. From the interface
// file "KVMakeWatermarkViewController"; the camera and the photo crop hand in
// the photo, the run share info and the place text. Main thread.
class KVMakeWatermarkViewController : public KVBaseViewController,
                                      public KVMakeWatermarkInputs,
                                      public platform::ui::CollectionViewDataSource,
                                      public platform::ui::CollectionViewDelegateFlowLayout,
                                      public TouchMoveViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVMakeWatermarkViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVMakeWatermarkViewController";
  static constexpr const char* kBackId = "run.watermark.back";
  static constexpr const char* kTitleId = "run.watermark.title";
  static constexpr const char* kInvertId = "run.watermark.invert";
  static constexpr const char* kFinishId = "run.watermark.finish";
  static constexpr const char* kScrollId = "run.watermark.scroll";
  static constexpr const char* kContentId = "run.watermark.content";
  static constexpr const char* kPictureId = "run.watermark.picture";
  static constexpr const char* kPhotoId = "run.watermark.photo";
  static constexpr const char* kBrandId = "run.watermark.brand";
  static constexpr const char* kStripId = "run.watermark.strip";
  // The content's height, and the screen height below which it scrolls.
  static constexpr double kContentHeight = 539;
  static constexpr double kScrollingScreenHeight = 603;

  KVMakeWatermarkViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setShareInfo(const base::json& shareInfo) override;
  void setSquareImg(std::shared_ptr<const platform::graphics::Image> image) override { squareImg = std::move(image); }
  void setLocationStr(const std::string& location) override { locationStr = location; }
  const base::json& shareInfo() const;

  std::shared_ptr<const platform::graphics::Image> squareImg;
  std::string locationStr;
  std::shared_ptr<KVRealPlace> realPlace;
  int32_t markNum = 0;
  std::vector<std::shared_ptr<KVLocalWatermarkView>> markViewsAry;
  std::vector<std::shared_ptr<platform::ui::ImageView>> cellMarksAry;
  platform::ui::IndexPath lastCellIndex{0, 0};
  std::shared_ptr<KVLocalWatermarkView> localMarkView;
  std::shared_ptr<TouchMoveView> tmView;

  // Outlets, connected when the view loads.
  std::weak_ptr<platform::ui::Label> titleLbl, pelmarLbl;
  std::weak_ptr<platform::ui::Button> backBtn, convertColorBtn, finishedBtn;
  std::weak_ptr<platform::ui::ScrollView> scrollView;
  std::weak_ptr<platform::ui::View> contentView, pictureFrameView;
  std::weak_ptr<platform::ui::ImageView> photoImgView;
  std::weak_ptr<platform::ui::CollectionView> collectionView;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void onBackBtn();
  void onConvertColorBtn();
  void onFinishedBtn();
  void setUpMarkViews();
  void setUpCellImages();
  void addWaterMarkView();
  void reversePelmarLabelColor();
  // The view's bounds at the main screen's scale, clear where nothing is
  // drawn; null when it cannot be drawn.
  static std::shared_ptr<const platform::graphics::Image> imageFromView(platform::ui::View& view);
  // The side of a thumbnail: four of them and five gaps of 5 fill the width.
  static double thumbnailSide();

  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collection, size_t section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& collection, const platform::ui::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& collection,
                                              const platform::ui::IndexPath& path) override;
  std::optional<platform::ui::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& collection, const platform::ui::IndexPath& path) override;
  std::optional<platform::ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      platform::ui::CollectionView& collection, size_t section) override;
  std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
      platform::ui::CollectionView& collection, size_t section) override;

  void touchViewStartTouch() override;
  void touchViewEndTouch() override;

 private:
  // The strip's gaps and outer insets.
  double stripSpacing() const;
  void placeAtBottomCentre();

  std::shared_ptr<const base::json> shareInfo_;
};
