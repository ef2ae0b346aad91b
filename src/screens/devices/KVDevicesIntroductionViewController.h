#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "screens/devices/KVDevicesIntroductionCell.h"
#include "screens/devices/KVMyDevicesCellModel.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
}

// Describes the band in one row (picture, name and description, the row's
// height measured from its texts) and links to the band's product page in
// the online shop. Created plainly; views from the interface file
// "KVDevicesIntroductionViewController". Main thread only.
class KVDevicesIntroductionViewController : public KVBaseViewController,
                                            public platform::ui::TableViewDataSource,
                                            public platform::ui::TableViewDelegate,
                                            public KVDevicesIntroductionCellDelegate {
 public:
  UI_CONTROLLER_CLASS(KVDevicesIntroductionViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVDevicesIntroductionViewController";
  static constexpr const char* kCellIdentifier = "DevicesIntroductionCell";
  static constexpr const char* kShippedProductPage = "https://shop.korva.example/zentrix-band";
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kNavigationId = "introduction.navigation";
  static constexpr const char* kTitleId = "introduction.title";
  static constexpr const char* kBackId = "introduction.back";
  static constexpr const char* kTableId = "introduction.table";
  static constexpr const char* kBottomButtonId = "introduction.bottomButton";

  // The band's product page: configuration of the start-up (the development
  // cloud's page in development), the shipped shop's address otherwise.
  static void setProductPageAddress(std::string address);
  static std::string productPageAddress();

  KVDevicesIntroductionViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  const std::vector<KVMyDevicesCellModelFactory::Section>& dataSource() const { return dataSource_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void back();
  void bottomButtonAction();
  void konwButtonClicked(int64_t index) override;

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::Button> bottomButton, backButton;
  std::shared_ptr<platform::ui::View> navigationContainer;

 private:
  std::vector<KVMyDevicesCellModelFactory::Section> dataSource_;
};
