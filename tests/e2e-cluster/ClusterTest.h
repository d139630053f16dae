// The fixture of the shared-mode tests: a rig of its own per test, skipped only when redis-server is
// missing or the server has no shared mode to test.
#pragma once
#include <gtest/gtest.h>

#include "tests/e2e-cluster/ClusterRig.h"

namespace clustere2e {

inline const std::string SessionA = std::string(32, 'a') + "0123", SessionB(64, 'b'), SessionC(40, 'c'),
                         SessionD(48, 'd'), SessionE(56, 'e'), SessionF(60, 'f');

class ClusterTest : public ::testing::Test {
 protected:
  void StartRig(const std::vector<std::string>& flags) {
    std::string why;
    switch (rig.Start(flags, why)) {
      case ClusterRig::Outcome::Up:
        return;
      case ClusterRig::Outcome::NoRedis:
        GTEST_SKIP() << why;
      case ClusterRig::Outcome::NoClusterMode:
        GTEST_SKIP() << "glyph-server has no shared mode on this build: " << why;
      case ClusterRig::Outcome::Failed:
        FAIL() << why;
    }
  }
  ClusterRig rig;
};

// Starts the test's rig; a test that could not have one (skipped or failed) ends here.
#define START_RIG(...)   \
  StartRig(__VA_ARGS__); \
  if (IsSkipped() || HasFatalFailure()) return

}  // namespace clustere2e
