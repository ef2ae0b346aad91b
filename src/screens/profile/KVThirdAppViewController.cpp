/*
 * Shows the connected-apps table and connects or disconnects the WeChat account. The bind state
 * lives in the shared connections info rather than in the screen, and rows, row heights and taps
 * all read it from there. Each time the screen appears or the app becomes active, it fetches the
 * state, reduces the reply to a decision, stores the result and reloads the table. Connecting only
 * sends the user into WeChat, so its outcome is learned from a later fetch; disconnecting clears
 * the stored state as soon as the server confirms.
 */
#include "screens/profile/KVThirdAppViewController.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/profile/KVHealthKitViewController.h"
#include "screens/profile/KVThirdAppCell.h"
#include "screens/profile/KVThirdAppCellModel.h"
#include "screens/profile/KVThirdPlatformConnectionTask.h"
#include "screens/profile/KVThirdPlatformConnectionsInfo.h"
#include "screens/profile/detail/KVUSForm.h"
#include "screens/profile/detail/TitleBar.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"

using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {

constexpr double kTopInset = -4;
constexpr const char* kHidden = "<hidden>";

bool isWebAddress(const std::string& text) {
  auto startsWith = [&text](std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

// The reply as the console may show it: the nickname and the address hidden.
base::json maskedForLog(const base::json& data) {
  if (!data.is_object()) return data;
  base::json masked = data;
  for (const char* key : {"nickname", "headimgurl"}) {
    // A null stays visible as null, since the reply reader treats null differently from a text and
    // the log should show which one arrived. The masking works on a copy, so the caller's data
    // keeps its real values.
    if (masked.contains(key) && !masked.at(key).is_null()) masked[key] = kHidden;
  }
  return masked;
}

// A missing key and a value that isn't a string both give an empty string, so callers need no type
// check and no exception is thrown for a wrong type.
std::string textOf(const base::json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void showNotice(const char* titleKey) {
  // No delegate is passed, so closing this notice doesn't reach the screen's button handler, which
  // would take button 1 as a confirmed disconnect.
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(base::localized(titleKey), "", {},
                                                                              base::localized("public_Iknow"))
      ->show();
}

}  // namespace

KVWeChatBindReply KVWeChatBindReply::read(const base::json& data, bool connected) {
  KVWeChatBindReply reply;
  if (!data.is_object()) return reply;
  const auto bind = data.find("bind");
  // Reading the number as a double accepts both 1 and 1.0. A boolean true or the text "1" isn't a
  // JSON number and counts as not bound.
  const bool bound = bind != data.end() && bind->is_number() && bind->get<double>() == 1;
  if (!bound) {
    // Not bound is a real answer, so a default state is set to be applied; leaving it unset would
    // keep the old account on display.
    reply.apply = State{};
    return reply;
  }
  reply.newlyBound = !connected;
  const auto nickname = data.find("nickname");
  const auto address = data.find("headimgurl");
  // An explicit null means there is nothing to store, so the saved nickname and address stay as
  // they are. A missing key is different: the state is still applied, with that field at its
  // default.
  if ((nickname != data.end() && nickname->is_null()) || (address != data.end() && address->is_null())) return reply;
  State state;
  if (nickname != data.end() && nickname->is_string()) state.nickName = nickname->get<std::string>();
  if (address != data.end() && address->is_string() && isWebAddress(address->get<std::string>())) {
    state.headImgUrl = address->get<std::string>();
  }
  reply.apply = state;
  return reply;
}

KVThirdAppViewController::KVThirdAppViewController() = default;

KVThirdAppViewController::~KVThirdAppViewController() {
  // The observer was registered with this raw pointer as its key, so it has to be removed before
  // the address becomes invalid.
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

void KVThirdAppViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto bar = screens::profile::detail::titleBar(screen.size.width);
  navigationLabel_ = bar.title;
  // The button belongs to the view tree that the screen owns; a strong reference in its action
  // would make a cycle and the screen would never be freed.
  auto weak = weakSelfAs<KVThirdAppViewController>();
  bar.back->addAction([weak] {
    if (auto self = weak.lock()) self->buttonBackTapped();
  });
  const double top = screens::profile::detail::kTitleBarHeight;
  tableView_ = platform::ui::TableView::create(Rect::make(0, top, screen.size.width, screen.size.height - top));
  tableView_->setAccessibilityIdentifier(kTableId);
  // A gap above the rows.
  tableView_->setTableHeaderView(platform::ui::View::create(Rect::make(0, 0, screen.size.width, 20)));
  footerContainerView_ = platform::ui::View::create(Rect::make(0, 0, screen.size.width, 0));
  tableView_->setTableFooterView(footerContainerView_);
  root->addSubview(tableView_);
  // Added after the table so that the bar is drawn in front of it.
  root->addSubview(bar.bar);
  setView(root);
}

void KVThirdAppViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  navigationLabel_->setText(base::localized("thirdApp_in"));
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  tableView_->registerCellForReuseIdentifier(KVThirdAppCell::kReuseIdentifier, [](const std::string& id) {
    return platform::ui::TableViewCell::make<KVThirdAppCell>(platform::ui::TableViewCellStyle::plain, id);
  });
  tableView_->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView_->setContentInset(platform::ui::EdgeInsets{kTopInset, 0, 0, 0});
  tableView_->scrollIndicatorInsets = platform::ui::EdgeInsets{kTopInset, 0, 0, 0};
  auto self = selfAs<KVThirdAppViewController>();
  tableView_->dataSource = self;
  tableView_->delegate = self;
  auto weak = weakSelfAs<KVThirdAppViewController>();
  // Returning from WeChat makes the app active again without the screen appearing anew, so this is
  // where a finished connection is noticed. The weak reference matters: a strong one held by the
  // notification center would keep the screen alive, and the destructor that removes the observer
  // would never run.
  base::NotificationCenter::defaultCenter().addObserver(this, platform::ui::kApplicationDidBecomeActiveNotification,
                                                        [weak](const base::Notification&) {
                                                          if (auto screen = weak.lock()) screen->getWeChatUserInfo();
                                                        });
  KVThirdPlatformConnectionsInfo::reLoad();
}

void KVThirdAppViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
  getWeChatUserInfo();
}

bool KVThirdAppViewController::hasConnectedWeChat() const {
  return KVThirdPlatformConnectionsInfo::sharedInstance()->isWeChatConnection();
}

// The completion keeps the screen until it ran.
void KVThirdAppViewController::getWeChatUserInfo() {
  auto self = selfAs<KVThirdAppViewController>();
  (void)KVThirdPlatformConnectionTask().getWeChatUserInfoWithCompeletion(
      [self](bool success, const std::optional<std::string>& message, const base::json& data, int64_t) {
        // A failed fetch is only logged; the stored state and the rows stay as they were.
        if (!success) {
          platform::Console::write(base::stringWithFormat("getWeChatUserMsg:[%@]", message.value_or("")));
          return;
        }
        platform::Console::write(base::stringWithFormat("getWeChatUserInfoObj:[%@]", maskedForLog(data)));
        // The stored state is read when the reply arrives and before the update below replaces it.
        // With the order reversed, a fresh binding could look like an old one and the success
        // events would be missed.
        const KVWeChatBindReply reply = KVWeChatBindReply::read(data, self->hasConnectedWeChat());
        if (reply.newlyBound) {
          ZRStat::logCountEventID("MeConnectWeChatSuccess");
          TLEnergyEventManager::eventFinished(kWeChatBindEvent);
        }
        if (reply.apply) {
          self->updateWeChatUserBindStateNickNameHeadImgUrl(!reply.apply->nickName.empty(), reply.apply->nickName,
                                                            reply.apply->headImgUrl);
        }
      });
}

void KVThirdAppViewController::updateWeChatUserBindStateNickNameHeadImgUrl(
    bool, const std::optional<std::string>& nickName, const std::optional<std::string>& headImgUrl) {
  KVThirdPlatformConnectionsInfo::sharedInstance()->setWechatHeadImgURL(headImgUrl.value_or(""));
  KVThirdPlatformConnectionsInfo::updateNickNamePlatform(nickName, KVThirdPlatformTypeWeChat);
  // Reloading comes after both values are stored, because the row heights and the cells read them
  // back from the shared info.
  tableView_->reloadData();
}

void KVThirdAppViewController::buttonBackTapped() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

size_t KVThirdAppViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return KVThirdAppCellModelFactory::sharedInstance()->thirdAppCellModels().front().size();
}

std::optional<double> KVThirdAppViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const IndexPath& path) {
  const bool english = KVAPPLanguage::getCurrentAppLanguage() != KVAppLanguageCodeSimplifiedChinese;
  // Row 0 is taken to be WeChat, which holds through the order in the factory, whereas the other
  // methods check the row's kind. The taller row is used only when there is an account to name and
  // the language puts the nickname on a second line.
  return path.row == 0 && hasConnectedWeChat() && english ? kTwoLineRowHeight : kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> KVThirdAppViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  const auto& rows = KVThirdAppCellModelFactory::sharedInstance()->thirdAppCellModels().front();
  // The unchecked cast holds because this identifier was registered in viewDidLoad with a maker
  // that returns this cell class.
  auto cell = std::static_pointer_cast<KVThirdAppCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVThirdAppCell::kReuseIdentifier, path));
  const KVThirdAppCellModelPtr& model = rows[path.row];
  // This edits the factory's own model, not a copy, so both branches set title and nickname;
  // otherwise a disconnected row would keep the old account's text.
  if (model->itemType == KVThirdAppItemTypeWeChat) {
    if (hasConnectedWeChat()) {
      model->nickName = KVThirdPlatformConnectionsInfo::nickNameWithPlatForm(KVThirdPlatformTypeWeChat).value_or("");
      model->itemName = base::localized("thirdAPP_disConnectWX");
    } else {
      model->nickName.clear();
      model->itemName = base::localized("thirdAPP_WX");
    }
  }
  cell->configureWithModel(model);
  cell->applyStyleAtIndexPathInDataSource(path, rows);
  return cell;
}

void KVThirdAppViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  const auto& rows = KVThirdAppCellModelFactory::sharedInstance()->thirdAppCellModels().front();
  if (path.row >= rows.size()) return;
  if (rows[path.row]->itemType == KVThirdAppItemTypeWeChat) {
    tapWeChat();
  } else if (rows[path.row]->itemType == KVThirdAppItemTypeAppleHealth) {
    presentViewController(std::make_shared<KVHealthKitViewController>(), true);
  }
}

// The checks run from cheapest to most final: WeChat installed, network reachable, then the stored
// state picks between asking to disconnect and starting a connection. The first two guard both
// paths, so disconnecting needs them as well.
void KVThirdAppViewController::tapWeChat() {
  ZRStat::logCountEventID("MeConnectWeChat");
  if (!social::ZRSocialShareHandler::isInstalledPlatform(ZRSocialPlatformWeChat)) {
    showNotice("thirdAPP_installWX");
    return;
  }
  if (!screens::profile::detail::networkReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  if (hasConnectedWeChat()) {
    // This alert does take the screen as its delegate; its one extra button arrives there as index
    // 1, and nothing is cancelled on the server until then.
    KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        base::localized("thirdAPP_disWX"), base::localized("thirdAPP_disWXRemind"), selfAs<KVThirdAppViewController>(),
        base::localized("public_cancel"), {base::localized("thirdAPP_disConnect")})
        ->show();
    return;
  }
  requestTicket();
}

// The completion refers to no screen: the jump into WeChat happens even when
// the screen is gone by then.
void KVThirdAppViewController::requestTicket() {
  // The spinner stays up through the request. A failure removes it before the notice is shown,
  // while a success starts the jump first and removes it after a delay, queued on the main queue.
  ZRProgressHUD::showHUDWithStatus(base::localized("thirdAPP_connectWX"));
  (void)KVThirdPlatformConnectionTask().getWeChatQRWithCompeletion(
      [](bool success, const std::optional<std::string>&, const base::json& data, int64_t) {
        if (!success) {
          ZRProgressHUD::dismiss();
          showNotice("thirdAPP_connectError");
          platform::Console::write("qrcodeFailed");
          return;
        }
        if (data.is_object()) {
          const std::string ticket = textOf(data, "ticket");
          const std::string toUserName = textOf(data, "toUserName");
          // The ticket is hidden in the log; only the receiving user name is written out.
          platform::Console::write(base::stringWithFormat("ticket:[%@] toUserName:[%@]", kHidden, toUserName));
          (void)social::ZRSocialShareHandler::sharedInstance()->linkupWithPlatformItem(
              ZRSocialPlatformWeChat, ZRLinkupItem::initWithUserNameExtMsgType(toUserName, ticket, 1));
        }
        platform::mainQueue().async([] {
          platform::Console::write("qrCodeSuccess");
          ZRProgressHUD::dismissWithDelay(kTicketSpinnerDelay);
        });
      });
}

void KVThirdAppViewController::alertViewClickedButtonAtIndex(KVAlertView&, long buttonIndex) {
  if (buttonIndex != 1) return;
  cancelWeChatConnection();
  // Counts the confirmed wish to disconnect, whatever the server answers; the success event is
  // counted separately in the completion.
  ZRStat::logCountEventID("MeRelieveWeChat");
}

void KVThirdAppViewController::cancelWeChatConnection() {
  ZRProgressHUD::showHUDWithStatus(base::localized("thirdAPP_disConnecting"));
  // Holding the screen strongly lets a successful reply clear the shared state even if the user
  // has already left the screen.
  auto self = selfAs<KVThirdAppViewController>();
  (void)KVThirdPlatformConnectionTask().getCancelWeChatBindWithCompeletion(
      [self](bool success, const std::optional<std::string>&, const base::json&, int64_t) {
        if (!success) {
          ZRProgressHUD::dismiss();
          showNotice("thirdAPP_disConnectError");
          return;
        }
        ZRProgressHUD::showSucessWithStatus(base::localized("thirdAPP_disConnectSuccess"));
        // Empty texts clear the stored account at once, without another fetch, and the reload
        // brings back the connect title. On failure this is skipped, so the row goes on showing
        // the account as connected.
        self->updateWeChatUserBindStateNickNameHeadImgUrl(false, std::string(), std::string());
        ZRStat::logCountEventID("MeRelieveWeChatSuccess");
      });
}
