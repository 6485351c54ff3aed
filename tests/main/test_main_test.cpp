// The tests' entry as CTest sees it: a suite whose set-up fails is a failure, not a skip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "support/run_process.h"

namespace zemrak {
namespace {

// Its set-up fails only when the run asks for it, so that the normal run never sees it.
class BrokenSetUpOnRequest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("ZEMRAK_TEST_BREAK_SET_UP") != nullptr) FAIL() << "set-up broken on request";
  }
};

TEST_F(BrokenSetUpOnRequest, Runs) { SUCCEED(); }

TEST(TestEntry, ATestWhoseSuiteSetUpFailedIsReportedAsFailedNotSkipped) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  const auto run = test_support::RunProcess(self, {"--gtest_filter=BrokenSetUpOnRequest.*"}, ".",
                                            "", {"ZEMRAK_TEST_BREAK_SET_UP=1"});
  EXPECT_NE(run.exit_code, 0);
  // CTest's skip pattern for discovered tests.
  EXPECT_EQ(run.out.find("[  SKIPPED ]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[  FAILED  ] BrokenSetUpOnRequest.Runs: the suite's set-up failed"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace zemrak
