#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// Told by a section header of the training centre.
class KVTrainingCenterHeaderSelectDelegate {
 public:
  virtual ~KVTrainingCenterHeaderSelectDelegate() = default;
  // Open the list of all the user's trainings.
  virtual void trainingCenterHeaderYourTraining() = 0;
  // Explain the BMI.
  virtual void trainingCenterHeaderBMIClick() = 0;
};

// A section header of the training centre: the title, and by type the
// count of the user's trainings with its link (type 1; "共 %ld 个训练" and
// the link from 4 trainings on), the user's BMI with its explanation button
// (type 2), or the title alone (type 3). Setting the type it has changes
// nothing; another type but 1 to 3 only is stored. The header button calls
// the delegate for type 1 only, the BMI button for type 2 only. Its parts
// come from the interface file "KVTrainingCenterHeadView". Main thread.
class KVTrainingCenterHeadView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVTrainingCenterHeadView, View)
  static constexpr const char* kNibName = "KVTrainingCenterHeadView";
  static constexpr const char* kIdentifier = "KVTrainingCenterHeadView";
  static constexpr double kHeight = 50;
  static constexpr int64_t kCountLinkFrom = 4;

  using View::View;
  static std::shared_ptr<KVTrainingCenterHeadView> initWithReuseIdentifier(const std::string& reuseIdentifier,
                                                                           double width = 320);
  static std::shared_ptr<platform::ui::View> buildLayout();

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }

  int64_t headViewType() const { return headViewType_; }
  void setHeadViewType(int64_t type);
  const std::string& titleText() const { return titleText_; }
  void setTitleText(const std::string& text);
  int64_t traningCount() const { return traningCount_; }
  void setTraningCount(int64_t count);
  const std::string& bmiString() const { return bmiString_; }
  void setBmiString(const std::string& text);

  std::weak_ptr<KVTrainingCenterHeaderSelectDelegate> selectDelegate;

  // The two buttons' actions.
  void headerSelectClick();
  void bmiButtonClick();

  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::View> trainingRightView;
  std::weak_ptr<platform::ui::Label> trainingLabel;
  std::weak_ptr<platform::ui::View> bmiView;
  std::weak_ptr<platform::ui::Label> bmiTitleLabel;
  std::weak_ptr<platform::ui::Button> bmiButton;
  std::weak_ptr<platform::ui::Button> headerSelectButton;

 protected:
  void layoutSubviews() override;

 private:
  std::string reuseIdentifier_;
  std::shared_ptr<platform::ui::View> contentView_;
  int64_t headViewType_ = 0;
  std::string titleText_;
  int64_t traningCount_ = 0;
  std::string bmiString_;
};

// A strip with a one-pixel line along its top and its bottom edge, in the
// training centre's line colour. Main thread.
class KVTrainingCenterTopBottomLineView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVTrainingCenterTopBottomLineView, View)
  static std::shared_ptr<KVTrainingCenterTopBottomLineView> initWithFrame(const platform::ui::Rect& frame);

  const std::shared_ptr<platform::ui::View>& topLine() const { return top_; }
  const std::shared_ptr<platform::ui::View>& bottomLine() const { return bottom_; }

 private:
  using View::View;
  void addTopBottomLineView();

  std::shared_ptr<platform::ui::View> top_;
  std::shared_ptr<platform::ui::View> bottom_;
};
