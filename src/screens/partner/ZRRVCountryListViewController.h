#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "screens/partner/ZRRVBaseViewController.h"

// Hears the country the user chose.
class ZRRVCountryListViewControllerDelegate {
 public:
  virtual ~ZRRVCountryListViewControllerDelegate() = default;
  virtual void countryListViewControllerDidSelectedCountryNameCode(const std::string& name,
                                                                   const std::string& code) = 0;
};

// A country entry: "ZRRVCountryNameKey" and "ZRRVCountryAreaCodeKey".
struct ZRRVCountry {
  std::string name;
  std::string code;  // with its "+"
  bool operator==(const ZRRVCountry&) const = default;
};

// Countries and regions with their dialling codes, built into the program:
// the 7 common entries under "常用", then 233 in groups A to Z without X, with
// a letter index. A choice reports name and code to the delegate, then the
// list pops. Rows 36 points high; back button. Views from the interface
// file "ZRRVCountryListViewController". Main thread.
class ZRRVCountryListViewController : public ZRRVBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(ZRRVCountryListViewController, ZRRVBaseViewController)
  static constexpr const char* kNibName = "ZRRVCountryListViewController";
  static constexpr const char* kTableId = "zrrv.country.table";
  static constexpr const char* kCellIdentifier = "UITableViewCell";
  static constexpr double kRowHeight = 36;
  static constexpr double kHeaderHeight = 20;
  static constexpr const char* kNameKey = "ZRRVCountryNameKey";
  static constexpr const char* kAreaCodeKey = "ZRRVCountryAreaCodeKey";

  ZRRVCountryListViewController() : ZRRVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  // "" then A to W, Y, Z.
  static const std::vector<std::string>& sectionIndexTitles();
  // The stored texts, name(code).
  static const std::vector<std::string>& commonCountryTexts();
  static const std::vector<std::string>& allCountryTexts();
  // Split at the last "(": the code inside the parentheses, the name before
  // it without trailing blanks; a text without "(" is a name alone.
  static ZRRVCountry processOriginCountryString(const std::string& text);

  std::weak_ptr<ZRRVCountryListViewControllerDelegate> delegate;
  std::weak_ptr<platform::ui::TableView> myTableView;
  const std::vector<ZRRVCountry>& commonCountryArray() const { return commonCountryArray_; }
  const std::vector<std::vector<ZRRVCountry>>& otherCountryArray() const { return otherCountryArray_; }

  bool leftBarAction() const override { return true; }
  void viewDidLoad() override;

  // Data source and delegate.
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(platform::ui::TableView& tableView) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                     size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

 private:
  const ZRRVCountry* countryAt(const platform::ui::IndexPath& path) const;

  std::vector<ZRRVCountry> commonCountryArray_;
  std::vector<std::vector<ZRRVCountry>> otherCountryArray_;
};
