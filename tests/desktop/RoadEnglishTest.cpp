// The first start and the home road in English on the 4-inch phone: the
// same roads as in Chinese, with the English words and the narrower screen.
#include "Road.h"

namespace desktoptest {

TEST_F(Road, FirstStartInEnglish) { walkFirstStart(kEnglishOn4Inch); }

TEST_F(Road, HomeInEnglish) { walkHome(kEnglishOn4Inch); }

}  // namespace desktoptest
