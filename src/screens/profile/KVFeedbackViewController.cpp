/*
 * Builds a three-row form, checks the contact typed into it and sends the feedback over the app's
 * own upload or a helpdesk request. loadView creates the views and rows that the other methods use
 * without null checks, and viewDidLoad fills in the texts and connects the delegates. Each edit
 * reports to the owner whether both texts are filled. A submission runs from commit through
 * sendFeedbackWithDict to one of the two senders, and both end in endSubmission, which takes down
 * the spinner. The helpdesk transport is shared by all forms and guarded by a mutex.
 */
#include "screens/profile/KVFeedbackViewController.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Base64.h"
#include "base/Format.h"
#include "base/JsonParse.h"
#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "cloud/user/KVProfileNetworkTask.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVUserInfo.h"
#include "platform/BundleInfo.h"
#include "platform/Reachability.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/common/KVNicknameCell.h"
#include "screens/profile/detail/MeRows.h"
#include "social/ZRStat.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {

constexpr double kMargin = 16;
constexpr double kHeadingHeight = 36;
constexpr double kQuestionHeight = 140;
constexpr double kContactHeight = 44;
constexpr double kLogRowHeight = 72;
constexpr double kCheckSide = 24;
constexpr double kTextFontSize = 15;

// Plain range comparisons keep the test independent of the locale, and bytes of a multi-byte UTF-8
// character fall outside the ranges whether char is signed or not.
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isLocalCharacter(char c) {
  return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainCharacter(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '-'; }

// "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}" as a whole: one "@"
// (neither part may hold one); after it, domain characters whose last dot
// has at least one character before it and 2 to 4 letters after it.
bool isEmailAddress(std::string_view text) {
  const size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  for (size_t i = 0; i < at; ++i) {
    if (!isLocalCharacter(text[i])) return false;
  }
  const std::string_view domain = text.substr(at + 1);
  for (char c : domain) {
    if (!isDomainCharacter(c)) return false;
  }
  // An empty domain has no dot and stops here, and so does ".com", whose only dot is at 0.
  // "b.c.info" splits at its last dot, 3, leaving "info" with 4 letters, which passes; "b." leaves
  // an empty ending and "b.museum" one of 6 letters, so both fail.
  const size_t dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view last = domain.substr(dot + 1);
  if (last.size() < 2 || last.size() > 4) return false;
  for (char c : last) {
    if (!isAsciiLetter(c)) return false;
  }
  return true;
}

bool isDigitRun(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isAsciiDigit(c)) return false;
  }
  return true;
}

// A missing key and an empty value both come back as "", so callers need only one test.
std::string setting(const char* key) { return platform::BundleInfo::stringForKey(key).value_or(""); }

struct TransportSlot {
  std::mutex mutex;  // guards transport
  std::shared_ptr<platform::net::HttpTransport> transport;
};

TransportSlot& transportSlot() {
  // The static is initialised once, even when first calls race. The hook comes back into
  // transportSlot through setHelpdeskTransport, so it must not run until this initialisation has
  // finished.
  static auto* slot =
      base::withResetHook(new TransportSlot, [] { KVFeedbackViewController::setHelpdeskTransport(nullptr); });
  return *slot;
}

// Creation happens under the lock, so concurrent first callers get the same transport. The caller
// receives its own shared_ptr, which keeps the transport valid even if setHelpdeskTransport
// replaces it meanwhile.
std::shared_ptr<platform::net::HttpTransport> helpdeskTransport() {
  TransportSlot& slot = transportSlot();
  std::lock_guard lock(slot.mutex);
  if (!slot.transport) {
    platform::net::CurlHttpTransport::Settings settings;
    settings.label = "net.helpdesk";
    slot.transport = std::make_shared<platform::net::CurlHttpTransport>(std::move(settings));
  }
  return slot.transport;
}

std::shared_ptr<platform::ui::Label> fixedLabel(double size, const platform::ui::Color& color) {
  auto label = platform::ui::Label::create();
  label->setFont(KVAppFonts::systemFontOfSize(size));
  label->setTextColor(color);
  return label;
}

std::shared_ptr<platform::ui::TextView> textView(const char* identifier) {
  auto view = platform::ui::TextView::create();
  view->setFont(KVAppFonts::systemFontOfSize(kTextFontSize));
  view->setTextColor(KVAppColor::kvDarkTextColor());
  view->setAccessibilityIdentifier(identifier);
  return view;
}

}  // namespace

// The rows' heights: a question with its heading, a contact with its
// heading, the log option.
class KVFeedbackViewController::RowHeights final : public platform::ui::TableViewDelegate {
 public:
  // Gives 36 + 140 = 176 for the question, 36 + 44 = 80 for the contact and 72 for the log row.
  // buildRows sizes its cells from the same sums in the same order, so a change to one must be
  // made in the other.
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&, const IndexPath& path) override {
    switch (path.row) {
      case 0:
        return kHeadingHeight + kQuestionHeight;
      case 1:
        return kHeadingHeight + kContactHeight;
      default:
        return kLogRowHeight;
    }
  }
};

KVFeedbackViewController::KVFeedbackViewController() = default;
KVFeedbackViewController::~KVFeedbackViewController() = default;

// The text is taken as it stands, so callers trim it first: "12345" passes, " 12345" does not.
// "+12345" fails too, being neither all digits nor an address. The size check comes first and
// bounds the scans that follow.
bool KVFeedbackViewController::contactIsValid(const std::string& contact) {
  if (contact.empty() || contact.size() > kMaxContactBytes) return false;
  return isDigitRun(contact) || isEmailAddress(contact);
}

std::string KVFeedbackViewController::commentWithQuestionContact(const std::string& question,
                                                                 const std::string& contact) {
  auto profile = KVUserInfo::defaultUserInfo();
  // The version code comes before the short version: "120" and "3.1" would give "120_3.1".
  const std::string appVersion =
      base::stringWithFormat("%@_%@", KVNetworkCommon::appPlistKVVersionCode(), KVNetworkCommon::appShortVersion());
  // The eight arguments fill the placeholders strictly by position, so a field added to or moved
  // in the text needs the same change in the list. The labels stay Chinese in every interface
  // language.
  return base::stringWithFormat("%@  uid:%@,联系方式:%@,昵称:%@,系统版本:iOS %@,手机型号:%@,App版本:%@,固件版本:%@",
                                question, profile->getUserId(), contact, profile->getUserNickName(),
                                KVNetworkCommon::appSystemVersion(), KVBaseNetworkTask::appPlatform(), appVersion,
                                KVBandInfo::defaultBandInfo()->prettyBandFirmwareVersion());
}

// The question travels twice, as the title or subject and again at the head of the comment. The
// brace depth matters: a list whose elements are all pairs starting with a string becomes a JSON
// object, which is how KF5 gets its comment as an object while Zendesk gets a plain string.
base::json KVFeedbackViewController::getFeedBackDictWithQuestionContact(const std::string& question,
                                                                        const std::string& contact) {
  const std::string comment = commentWithQuestionContact(question, contact);
  if (KVAPPLanguage::isSimplifiedChinese()) {
    return base::json{{"request", {{"title", question}, {"comment", {{"content", comment}}}}}};
  }
  return base::json{{"ticket", {{"subject", question}, {"comment", comment}}}};
}

std::optional<platform::net::HttpRequest> KVFeedbackViewController::helpdeskRequestWithQuestionContact(
    const std::string& question, const std::string& contact) {
  // This one flag selects host, account, secret, user form and path together, so the credentials
  // of one helpdesk never go to the other. The body makes its own language test in
  // getFeedBackDictWithQuestionContact, and the two tests have to agree.
  const bool kf5 = KVAPPLanguage::isSimplifiedChinese();
  const std::string host = setting(kf5 ? kKF5HostSetting : kZendeskHostSetting);
  const std::string email = setting(kf5 ? kKF5EmailSetting : kZendeskEmailSetting);
  const std::string secret = setting(kf5 ? kKF5TokenSetting : kZendeskPasswordSetting);
  if (host.empty() || email.empty() || secret.empty()) return std::nullopt;
  const std::string user = kf5 ? base::stringWithFormat("%@/token", email) : email;
  platform::net::HttpRequest request;
  request.method = "POST";
  request.url = "https://" + host + (kf5 ? kKF5Path : kZendeskPath);
  request.headers = {{"Content-Type", "application/json"},
                     {"Authorization", "Basic " + base::base64Encode(user + ":" + secret)}};
  // Serialising through the JSON library escapes quotes and line breaks in the user's text, so
  // they cannot break the body.
  request.body = getFeedBackDictWithQuestionContact(question, contact).dump();
  return request;
}

void KVFeedbackViewController::setHelpdeskTransport(std::shared_ptr<platform::net::HttpTransport> transport) {
  TransportSlot& slot = transportSlot();
  std::lock_guard lock(slot.mutex);
  // The slot's hold on the previous transport is dropped while the mutex is locked, so a
  // transport's destructor must not call back into this slot.
  slot.transport = std::move(transport);
}

void KVFeedbackViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView_ = platform::ui::TableView::create(Rect::make(0, 0, screen.size.width, screen.size.height));
  tableView_->setAccessibilityIdentifier(kTableId);
  tableView_->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView_->setTableFooterView(platform::ui::View::create());
  root->addSubview(tableView_);
  // The rows have to exist before viewDidLoad, which sets texts and delegates on the views made
  // here.
  buildRows(screen.size.width);
  setView(root);
}

// Makes the three cells once and stores them in rows_, with the controls kept as members too.
// Labels are left without text until viewDidLoad. On a screen 375 wide, the inner width is 375 - 2
// * 16 = 343.
void KVFeedbackViewController::buildRows(double width) {
  auto row = [](double height, double width) {
    auto cell =
        platform::ui::TableViewCell::make<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::plain, "");
    cell->setFrame(Rect::make(0, 0, width, height));
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
    cell->contentView()->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
    return cell;
  };
  const double inner = width - 2 * kMargin;
  auto heading = [&](double y) {
    auto label = fixedLabel(13, KVAppColor::kvLightGrayTextColor());
    label->setFrame(Rect::make(kMargin, y, inner, kHeadingHeight));
    return label;
  };
  // A white band across the row, the text view inside it lined up with the headings.
  auto band = [&](const std::shared_ptr<platform::ui::TableViewCell>& cell,
                  const std::shared_ptr<platform::ui::TextView>& text, double height) {
    auto backing = platform::ui::View::create(Rect::make(0, kHeadingHeight, width, height));
    backing->setBackgroundColor(platform::ui::Color::white());
    // The text view adds kLinePadding before its text, so the frame starts that much left of the
    // margin and the text itself begins at 16, under the heading.
    const double inset = kMargin - platform::ui::TextView::kLinePadding;
    text->setFrame(Rect::make(inset, 0, width - 2 * inset, height));
    backing->addSubview(text);
    cell->contentView()->addSubview(backing);
  };
  // The question with its placeholder over it.
  auto question = row(kHeadingHeight + kQuestionHeight, width);
  problemLabel_ = heading(0);
  textViewQuestion_ = textView(kQuestionId);
  question->contentView()->addSubview(problemLabel_);
  band(question, textViewQuestion_, kQuestionHeight);
  labelQuestion_ = fixedLabel(kTextFontSize, KVAppColor::kvDisabledLightGrayTextColor());
  // The placeholder sits at the text view's own padding and inset, where the first typed character
  // will appear.
  labelQuestion_->setFrame(
      Rect::make(platform::ui::TextView::kLinePadding, platform::ui::TextView::kVerticalInset, inner, 20));
  // Without this the label could take the tap meant to start editing in the text view beneath it.
  labelQuestion_->setUserInteractionEnabled(false);
  textViewQuestion_->addSubview(labelQuestion_);

  auto contact = row(kHeadingHeight + kContactHeight, width);
  contextTitleLabel_ = heading(0);
  textViewContact_ = textView(kContactId);
  contact->contentView()->addSubview(contextTitleLabel_);
  band(contact, textViewContact_, kContactHeight);
  labelContact_ = fixedLabel(kTextFontSize, KVAppColor::kvDisabledLightGrayTextColor());
  labelContact_->setFrame(
      Rect::make(platform::ui::TextView::kLinePadding, platform::ui::TextView::kVerticalInset, inner, 20));
  labelContact_->setUserInteractionEnabled(false);
  textViewContact_->addSubview(labelContact_);

  auto log = row(kLogRowHeight, width);
  checkedBtn_ = platform::ui::Button::create(Rect::make(kMargin, 16, kCheckSide, kCheckSide));
  checkedBtn_->setAccessibilityIdentifier(kCheckId);
  checkedBtn_->setImage(screens::profile::detail::imageNamed("feedback_check_off"), platform::ui::ControlState::normal);
  checkedBtn_->setImage(screens::profile::detail::imageNamed("feedback_check_on"),
                        platform::ui::ControlState::selected);
  // The controller holds the button and the button holds this action, so a strong capture would be
  // a cycle.
  auto weak = weakSelfAs<KVFeedbackViewController>();
  checkedBtn_->addAction([weak] {
    if (auto self = weak.lock()) self->checkedBtnClick();
  });
  // The texts start 12 points right of the check button, at 16 + 24 + 12 = 52; at a width of 375
  // that leaves them 375 - 52 - 16 = 307.
  const double textLeft = kMargin + kCheckSide + 12;
  updateLogLabel_ = fixedLabel(15, KVAppColor::kvDarkTextColor());
  updateLogLabel_->setFrame(Rect::make(textLeft, 14, width - textLeft - kMargin, 28));
  updateDetailLabel_ = fixedLabel(12, KVAppColor::kvLightGrayTextColor());
  updateDetailLabel_->setNumberOfLines(2);
  updateDetailLabel_->setFrame(Rect::make(textLeft, 40, width - textLeft - kMargin, 30));
  log->contentView()->addSubview(checkedBtn_);
  log->contentView()->addSubview(updateLogLabel_);
  log->contentView()->addSubview(updateDetailLabel_);
  // The order is the row index used by RowHeights and tableViewCellForRowAtIndexPath: 0 question,
  // 1 contact, 2 log.
  rows_ = {question, contact, log};
}

void KVFeedbackViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  problemLabel_->setText(base::localized("feedBack_quesDetail"));
  labelQuestion_->setText(base::localized("feedBack_quesRemind"));
  contextTitleLabel_->setText(base::localized("feedBack_phoneNum"));
  labelContact_->setText(base::localized("feedBack_phoneText"));
  updateLogLabel_->setText(base::localized("feedBack_updateLog"));
  updateDetailLabel_->setText(base::localized("feedBack_updateRemind"));
  auto self = selfAs<KVFeedbackViewController>();
  for (const auto& view : {textViewQuestion_, textViewContact_}) {
    view->returnKeyType = platform::ui::ReturnKeyType::send;
    view->delegate = self;
  }
  // The member keeps the height delegate alive as long as the controller, whatever kind of
  // reference the table holds.
  rowHeights_ = std::make_shared<RowHeights>();
  tableView_->dataSource = self;
  tableView_->delegate = rowHeights_;
  tableTap_ = platform::ui::TapGestureRecognizer::create();
  // A recognised tap must not cancel the touch for the views under it; the recogniser is only
  // there to end editing.
  tableTap_->cancelsTouchesInView = false;
  tableTap_->delegate = self;
  auto weak = weakSelfAs<KVFeedbackViewController>();
  tableTap_->addAction([weak](platform::ui::GestureRecognizer&) {
    if (auto form = weak.lock()) form->tapTableView();
  });
  tableView_->addGestureRecognizer(tableTap_);
}

void KVFeedbackViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, animated);
}

size_t KVFeedbackViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return rows_.size();
}

// Returns the same stored cell each time instead of a recycled one, so typed text and the check
// mark survive scrolling. The row must be below the count given by tableViewNumberOfRowsInSection.
std::shared_ptr<platform::ui::TableViewCell> KVFeedbackViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath& path) {
  return rows_[path.row];
}

std::string KVFeedbackViewController::trimmedQuestion() const {
  return KVNicknameCell::trimmed(textViewQuestion_->text());
}
std::string KVFeedbackViewController::trimmedContact() const {
  return KVNicknameCell::trimmed(textViewContact_->text());
}

// Both fields are read again whichever one changed, since the button depends on the pair.
// Placeholders follow the raw text and the button the trimmed one: two typed spaces hide the
// placeholder but leave the button disabled.
void KVFeedbackViewController::textViewDidChange(platform::ui::TextView&) {
  labelQuestion_->setHidden(!textViewQuestion_->text().empty());
  labelContact_->setHidden(!textViewContact_->text().empty());
  changeCommitButton(!trimmedQuestion().empty() && !trimmedContact().empty());
}

std::optional<bool> KVFeedbackViewController::textViewShouldChangeTextInRangeReplacementText(
    platform::ui::TextView&, const platform::ui::TextRange&, const std::string& text) {
  // The Send key arrives as a lone line break; returning false keeps it out of the text. Pasted
  // text such as "a\nb" is not equal to it and goes in unchanged.
  if (text != "\n") return true;
  commitButtonTouch();
  return false;
}

// Climbs from the touched view through its parents, because the touch may land on a view nested
// inside a control. If the touched view is already gone the loop does not run and the tap is
// accepted. Refusing a text view's taps keeps tapTableView from ending the editing that the same
// tap begins.
bool KVFeedbackViewController::gestureRecognizerShouldReceiveTouch(platform::ui::GestureRecognizer&,
                                                                   const platform::ui::Touch& touch) {
  // Taps on a text view or the check button are theirs.
  for (auto view = touch.view.lock(); view; view = view->superview()) {
    if (view == textViewQuestion_ || view == textViewContact_ || view == checkedBtn_) return false;
  }
  return true;
}

void KVFeedbackViewController::changeCommitButton(bool enabled) {
  // The owner is held weakly, so once it is gone the report is dropped.
  if (auto owner = delegate.lock()) owner->changeCommitButtonEnable(enabled);
}

// The button's selected state is the only record of the log choice; sendFeedbackWithDict reads it
// when sending.
void KVFeedbackViewController::checkedBtnClick() { checkedBtn_->setSelected(!checkedBtn_->isSelected()); }

void KVFeedbackViewController::tapTableView() { endEditing(); }

void KVFeedbackViewController::endEditing() {
  for (const auto& view : {textViewQuestion_, textViewContact_}) {
    if (view->isFirstResponder()) (void)view->resignFirstResponder();
  }
}

void KVFeedbackViewController::commitButtonTouch() { commit(); }

// Runs the checks in order and starts sending only when all have passed. The event is counted
// first, so refused attempts count as well. A bad contact returns before endEditing, leaving the
// field in edit for a correction.
void KVFeedbackViewController::commit() {
  ZRStat::logCountEventID("MeSubmitFeedback");
  if (!contactIsValid(trimmedContact())) {
    KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        base::localized("feedBack_phoneNumRemind"), "", {}, base::localized("public_Iknow"))
        ->show();
    return;
  }
  endEditing();
  const int status = platform::Reachability::sharedManager().networkReachabilityStatus();
  // Only the two reachable states let the submission go on; any other status is treated as
  // offline.
  if (status != platform::Reachability::kStatusReachableViaWWAN &&
      status != platform::Reachability::kStatusReachableViaWiFi) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  // The spinner must be up before sending starts: with helpdesk settings absent, endSubmission
  // runs inside the next call, and a spinner shown after it would stay.
  ZRProgressHUD::showHUDWithStatus(base::localized("feedBack_feedBacking"));
  sendFeedbackWithDict();
}

void KVFeedbackViewController::sendFeedbackWithDict() {
  const std::string question = trimmedQuestion();
  const std::string contact = trimmedContact();
  // The completions keep the page until they ran, so the spinner always ends.
  auto self = selfAs<KVFeedbackViewController>();
  // Ticking the log option picks the app's own upload and skips the helpdesk entirely, which is
  // why the flag passed below is a constant true.
  if (checkedBtn_->isSelected()) {
    std::make_shared<KVProfileNetworkTask>()->sendFeedbackWithQuestionContacLogFileCheckedCallback(
        question, contact, true, [self](bool success, const std::optional<std::string>&, const base::json&, int64_t) {
          self->endSubmission(success);
        });
    return;
  }
  sendFeedbackToHelpdesk(question, contact);
}

// KF5 or Zendesk by the interface language; what counts is a 2xx reply with a
// JSON body. The request, its body and its authorisation are never logged.
void KVFeedbackViewController::sendFeedbackToHelpdesk(const std::string& question, const std::string& contact) {
  std::optional<platform::net::HttpRequest> request = helpdeskRequestWithQuestionContact(question, contact);
  // No request could be built, so the submission ends here as a failure through the same path as a
  // refused one.
  if (!request) {
    endSubmission(false);
    return;
  }
  auto self = selfAs<KVFeedbackViewController>();
  auto task = helpdeskTransport()->dataTask(std::move(*request), [self](const platform::net::HttpResponse& response,
                                                                        const std::optional<base::Error>& error) {
    // A transport error rules out the reply before its status is looked at. A 200 carrying an HTML
    // page still counts as a failure, because its body does not parse as JSON.
    const bool accepted =
        !error && response.status >= 200 && response.status < 300 && !base::parseJson(response.body).is_discarded();
    self->endSubmission(accepted);
  });
  task->resume();
}

// Both senders finish here. The spinner goes first, so that neither the alert nor the success
// message appears along with it. On failure the method returns before the pop, which leaves the
// form open.
void KVFeedbackViewController::endSubmission(bool success) {
  ZRProgressHUD::dismiss();
  if (!success) {
    KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(base::localized("feedBack_commitError"),
                                                                                "", {}, base::localized("public_Iknow"))
        ->show();
    return;
  }
  ZRProgressHUD::showSucessWithStatus(base::localized("feedBack_commitSuccess"));
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
