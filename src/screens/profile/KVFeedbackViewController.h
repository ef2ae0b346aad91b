#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "platform/net/HttpTypes.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::net {
class HttpTransport;
}
namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The owner of the feedback form: told whether the form may be submitted.
class KVFeedBackDelegate {
 public:
  virtual ~KVFeedBackDelegate() = default;
  virtual void changeCommitButtonEnable(bool enabled) = 0;
};

// The feedback form: a question and a way to be contacted (an e-mail address
// or a run of digits), and whether the application's log goes along. A
// submission takes one of three roads: with the log, the app server's
// feedback upload; without it, a ticket at the KF5 helpdesk (simplified
// Chinese interface) or at the Zendesk helpdesk (every other language), each
// a JSON POST with basic authentication. Success closes the page; a failure
// keeps both texts for another try. The Send key of either text view submits.
//
// The helpdesk accounts are settings of the information dictionary (the six
// keys below), empty in the repository; a road whose settings are not all
// given fails at once and sends nothing. No credential and no Authorization
// header is ever written to a log. Main thread.
class KVFeedbackViewController : public KVBaseViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TextViewDelegate,
                                 public platform::ui::GestureRecognizerDelegate {
 public:
  UI_CONTROLLER_CLASS(KVFeedbackViewController, KVBaseViewController)
  static constexpr const char* kKF5HostSetting = "KVKF5Host";
  static constexpr const char* kKF5EmailSetting = "KVKF5Email";
  static constexpr const char* kKF5TokenSetting = "KVKF5Token";
  static constexpr const char* kZendeskHostSetting = "KVZendeskHost";
  static constexpr const char* kZendeskEmailSetting = "KVZendeskEmail";
  static constexpr const char* kZendeskPasswordSetting = "KVZendeskPassword";
  static constexpr const char* kKF5Path = "/apiv2/requests.json";
  static constexpr const char* kZendeskPath = "/api/v2/tickets.json";
  // The longest contact taken: an e-mail address's limit, for digits too.
  static constexpr size_t kMaxContactBytes = 254;
  static constexpr const char* kQuestionId = "feedback.question";
  static constexpr const char* kContactId = "feedback.contact";
  static constexpr const char* kCheckId = "feedback.check";
  static constexpr const char* kTableId = "feedback.table";

  KVFeedbackViewController();
  ~KVFeedbackViewController() override;

  std::weak_ptr<KVFeedBackDelegate> delegate;

  const std::shared_ptr<platform::ui::TextView>& textViewQuestion() const { return textViewQuestion_; }
  const std::shared_ptr<platform::ui::Label>& labelQuestion() const { return labelQuestion_; }
  const std::shared_ptr<platform::ui::TextView>& textViewContact() const { return textViewContact_; }
  const std::shared_ptr<platform::ui::Label>& labelContact() const { return labelContact_; }
  const std::shared_ptr<platform::ui::Button>& checkedBtn() const { return checkedBtn_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

  // The whole trimmed text is an e-mail address whose last domain part has 2
  // to 4 letters, or one or more ASCII digits; ASCII only, at most
  // kMaxContactBytes. Linear in the length.
  static bool contactIsValid(const std::string& contact);
  // "%@  uid:%@,联系方式:%@,昵称:%@,系统版本:iOS %@,手机型号:%@,App版本:%@,固件版本:%@".
  static std::string commentWithQuestionContact(const std::string& question, const std::string& contact);
  // The KF5 form ({"request": {"title", "comment": {"content"}}}) with a
  // simplified-Chinese interface, else the Zendesk one ({"ticket":
  // {"subject", "comment"}}).
  static base::json getFeedBackDictWithQuestionContact(const std::string& question, const std::string& contact);
  // The helpdesk request of the interface language: POST https://<host><path>
  // with the form as JSON and basic authentication ("<e-mail>/token" and the
  // token for KF5, the e-mail and the password for Zendesk); none while any
  // of the road's settings is empty.
  static std::optional<platform::net::HttpRequest> helpdeskRequestWithQuestionContact(const std::string& question,
                                                                                      const std::string& contact);
  // The session the helpdesk requests go through (null: one trusting the
  // system's authorities, made on first use; forgotten between tests).
  static void setHelpdeskTransport(std::shared_ptr<platform::net::HttpTransport> transport);

  // Actions.
  void commitButtonTouch();
  void commit();
  void checkedBtnClick();
  void tapTableView();
  // Ends editing in both text views.
  void endEditing();
  void changeCommitButton(bool enabled);
  // The texts trimmed of white space and line breaks at both ends.
  std::string trimmedQuestion() const;
  std::string trimmedContact() const;

  // Text views.
  void textViewDidChange(platform::ui::TextView& view) override;
  std::optional<bool> textViewShouldChangeTextInRangeReplacementText(platform::ui::TextView& view,
                                                                     const platform::ui::TextRange& range,
                                                                     const std::string& text) override;
  bool gestureRecognizerShouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                           const platform::ui::Touch& touch) override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  class RowHeights;
  void sendFeedbackWithDict();
  void sendFeedbackToHelpdesk(const std::string& question, const std::string& contact);
  void endSubmission(bool success);
  void buildRows(double width);

  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<RowHeights> rowHeights_;
  std::vector<std::shared_ptr<platform::ui::TableViewCell>> rows_;
  std::shared_ptr<platform::ui::TextView> textViewQuestion_;
  std::shared_ptr<platform::ui::Label> labelQuestion_;
  std::shared_ptr<platform::ui::TextView> textViewContact_;
  std::shared_ptr<platform::ui::Label> labelContact_;
  std::shared_ptr<platform::ui::Button> checkedBtn_;
  std::shared_ptr<platform::ui::Label> problemLabel_;
  std::shared_ptr<platform::ui::Label> contextTitleLabel_;
  std::shared_ptr<platform::ui::Label> updateLogLabel_;
  std::shared_ptr<platform::ui::Label> updateDetailLabel_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tableTap_;
};
