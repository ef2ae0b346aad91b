#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "platform/ui/TableView.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Label;
}

// What a bind-state reply means, for a record that says `connected` now.
struct KVWeChatBindReply {
  // The first refresh that finds the user bound: the success events.
  bool newlyBound = false;
  // The bind state to apply; none leaves the record as it is.
  struct State {
    std::string nickName;    // empty: not connected
    std::string headImgUrl;  // an http or https address, else empty
    bool operator==(const State&) const = default;
  };
  std::optional<State> apply;

  // A dictionary whose "bind" is the number 1 is a binding: its nickname and
  // head-image address are applied unless either is null; a nickname that is
  // not text counts as empty, and so does a head-image address that is not an
  // http(s) address. Any other dictionary empties the state. Data that is not
  // a dictionary changes nothing.
  static KVWeChatBindReply read(const base::json& data, bool connected);
};

// The connected-apps screen: WeChat, bound to the makers' official account by
// jumping into WeChat with a binding ticket (and unbound after a
// confirmation), and an information page about the health store. The bind
// state is the shared connection record's, refreshed from the binding
// service each time the screen is about to show and each time the application
// becomes active while the screen exists. Main thread.
class KVThirdAppViewController : public KVBaseViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate,
                                 public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVThirdAppViewController, KVBaseViewController)
  static constexpr double kRowHeight = 49;
  static constexpr double kTwoLineRowHeight = 64;
  static constexpr double kTicketSpinnerDelay = 2;
  static constexpr const char* kWeChatBindEvent = "1100005";
  static constexpr const char* kTableId = "thirdapp.table";

  KVThirdAppViewController();
  ~KVThirdAppViewController() override;

  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<platform::ui::Label>& navigationLabel() const { return navigationLabel_; }
  const std::shared_ptr<platform::ui::View>& footerContainerView() const { return footerContainerView_; }

  bool hasConnectedWeChat() const;
  void getWeChatUserInfo();
  // The flag is not used: the nickname alone decides the connected state.
  void updateWeChatUserBindStateNickNameHeadImgUrl(bool state, const std::optional<std::string>& nickName,
                                                   const std::optional<std::string>& headImgUrl);
  void cancelWeChatConnection();
  void buttonBackTapped();

  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void tapWeChat();
  void requestTicket();

  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::Label> navigationLabel_;
  std::shared_ptr<platform::ui::View> footerContainerView_;
};
