// Device metrics at the boundaries of the size adjustment, the status bar and the border rows.
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "frame/VexelUtil.h"

namespace {

// Runs each described screen through GetDimensions and then InitSizes, and compares the globals
// they leave behind with the values in its row. The window size, diagonal and API level are
// globals too, so a row sets them before the two calls. Rows sit on both sides of each threshold,
// such as 5.49 and 5.5 inches or 1001 and 1000 pixels, so a changed comparison shows up in the row
// named by the trace.
TEST(AppMetrics, DimensionsAndSizesByScreen) {
  struct Row {
    const char* name;
    int w, h;
    float inches;
    int api;
    // The expected scaleFull is the shorter side over 1536: 1200 / 1536 = 0.78125. Dividing by
    // adjust gives scale, so at 5.5 inches it is 0.78125 / 1.15. The status height is 92 *
    // scaleFull, here 71.875, but 0 in the API 18 row.
    float scaleFull, adjust, scale, status, big, medium, small;
    // Portrait needs a height above the width, so the square screen counts as landscape.
    bool portrait;
  } rows[] = {
      {"phone 1080x1920 5.0", 1080, 1920, 5.0f, 19, 0.703125f, 1.0f, 0.703125f, 64.6875f, 7, 6, 2.5f, true},
      {"same phone, API 18", 1080, 1920, 5.0f, 18, 0.703125f, 1.0f, 0.703125f, 0, 7, 6, 2.5f, true},
      {"tablet 1536x2048 9.7", 1536, 2048, 9.7f, 21, 1.0f, 1.3f, 1.0f / 1.3f, 92, 7, 6, 2.5f, true},
      {"exactly 8 inches", 1536, 2048, 8.0f, 21, 1.0f, 1.3f, 1.0f / 1.3f, 92, 7, 6, 2.5f, true},
      {"exactly 5.5 inches", 1200, 1920, 5.5f, 21, 0.78125f, 1.15f, 0.78125f / 1.15f, 71.875f, 7, 6, 2.5f, true},
      {"just under 5.5", 1200, 1920, 5.49f, 21, 0.78125f, 1.0f, 0.78125f, 71.875f, 7, 6, 2.5f, true},
      {"1001 wide", 1001, 1600, 5.0f, 21, 1001 / 1536.0f, 1.0f, 1001 / 1536.0f, 92 * 1001 / 1536.0f, 7, 6, 2.5f, true},
      {"exactly 1000 wide", 1000, 1600, 5.0f, 21, 1000 / 1536.0f, 1.0f, 1000 / 1536.0f, 92 * 1000 / 1536.0f, 5, 4, 1.5f,
       true},
      {"501 wide", 501, 900, 5.0f, 21, 501 / 1536.0f, 1.0f, 501 / 1536.0f, 92 * 501 / 1536.0f, 5, 4, 1.5f, true},
      {"exactly 500 wide", 500, 900, 5.0f, 21, 500 / 1536.0f, 1.0f, 500 / 1536.0f, 92 * 500 / 1536.0f, 4, 3, 1, true},
      {"landscape", 1920, 1080, 5.0f, 21, 0.703125f, 1.0f, 0.703125f, 64.6875f, 7, 6, 2.5f, false},
      {"square", 800, 800, 5.0f, 21, 800 / 1536.0f, 1.0f, 800 / 1536.0f, 92 * 800 / 1536.0f, 5, 4, 1.5f, false},
  };
  // These globals outlive the test, so their values are put back after the loop.
  const float savedSize = DeviceSize;
  const int savedApi = AndroidSDK;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SizeAdjust = 1.0f;  // as loaded: only a larger screen raises it
    DeviceSize = r.inches;
    AndroidSDK = r.api;
    eng::Director::getInstance()->setWindowSize(r.w, r.h);
    VexelUtil::GetDimensions();
    VexelUtil::InitSizes();
    EXPECT_FLOAT_EQ(Width, r.w);
    EXPECT_FLOAT_EQ(Height, r.h);
    EXPECT_FLOAT_EQ(DimensionSmall, std::min(r.w, r.h));
    EXPECT_FLOAT_EQ(DimensionBig, std::max(r.w, r.h));
    EXPECT_EQ(IsPortrait, r.portrait);
    EXPECT_FLOAT_EQ(MyScaleFull, r.scaleFull);
    EXPECT_FLOAT_EQ(SizeAdjust, r.adjust);
    EXPECT_FLOAT_EQ(MyScale, r.scale);
    EXPECT_FLOAT_EQ(HeightStatus, r.status);
    EXPECT_FLOAT_EQ(BorderBig, r.big);
    EXPECT_FLOAT_EQ(BorderMedium, r.medium);
    EXPECT_FLOAT_EQ(BorderSmall, r.small);
  }
  DeviceSize = savedSize;
  AndroidSDK = savedApi;
  eng::Director::getInstance()->reset();
}

}  // namespace
