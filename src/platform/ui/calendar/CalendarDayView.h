#pragma once

#include <memory>

#include "base/Date.h"
#include "platform/ui/View.h"

namespace platform::ui {

class CalendarManager;

// One day of a calendar page. The calendar makes its day views with the
// manager's maker, sets their manager, whether they belong to another month
// than their page's and their date, in that order; a screen's subclass
// draws the day and hands itself to the manager's delegate relay when it
// reloads (prepareDayView) and when it is touched (didTouch). A touch that
// lifts inside the view is a touch of the day; one the calendar's drag
// takes is not. Main thread.
class CalendarDayView : public View {
 public:
  UI_VIEW_CLASS(CalendarDayView, View)
  using View::View;

  std::weak_ptr<CalendarManager> manager;
  bool isFromAnotherMonth = false;

  base::Date date() const { return date_; }
  // Stores the date and reloads the view.
  void setDate(base::Date date);
  // Draws the day afresh; the base hands the view to the delegate relay to
  // be prepared.
  virtual void reload();
  // Hands the view to the delegate relay as touched.
  virtual void didTouch();

  void touchesEnded(const std::vector<Touch>& touches) override;

 private:
  base::Date date_;
};

}  // namespace platform::ui
