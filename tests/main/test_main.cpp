// The tests' entry: the programs they start keep their settings and files in a home of the build's
// (ZEMRAK_TEST_HOME), never in the tester's own; a test of those places sets its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// GoogleTest marks the tests of a suite whose set-up failed as skipped, and CTest counts a test
// whose output says "skipped" as no failure. This printer says such a test failed instead, and
// passes every other event on to GoogleTest's own printer.
class SuiteSetUpFailures : public ::testing::EmptyTestEventListener {
 public:
  explicit SuiteSetUpFailures(::testing::TestEventListener* printer) : printer_(printer) {}

  void OnTestProgramStart(const ::testing::UnitTest& u) override { printer_->OnTestProgramStart(u); }
  void OnTestIterationStart(const ::testing::UnitTest& u, int i) override {
    printer_->OnTestIterationStart(u, i);
  }
  void OnEnvironmentsSetUpStart(const ::testing::UnitTest& u) override {
    printer_->OnEnvironmentsSetUpStart(u);
  }
  void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& u) override {
    printer_->OnEnvironmentsSetUpEnd(u);
  }
  void OnTestSuiteStart(const ::testing::TestSuite& s) override { printer_->OnTestSuiteStart(s); }
  void OnTestStart(const ::testing::TestInfo& t) override { printer_->OnTestStart(t); }
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    printer_->OnTestPartResult(r);
  }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    if (test.result()->Skipped() && suite != nullptr && suite->ad_hoc_test_result().Failed()) {
      std::printf("[  FAILED  ] %s.%s: the suite's set-up failed, so the test did not run\n",
                  test.test_suite_name(), test.name());
      std::fflush(stdout);
      ++not_run_;
      return;
    }
    printer_->OnTestEnd(test);
  }
  void OnTestSuiteEnd(const ::testing::TestSuite& s) override { printer_->OnTestSuiteEnd(s); }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest& u) override {
    printer_->OnEnvironmentsTearDownStart(u);
  }
  void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& u) override {
    printer_->OnEnvironmentsTearDownEnd(u);
  }
  void OnTestIterationEnd(const ::testing::UnitTest& u, int i) override {
    if (not_run_ > 0) {
      // GoogleTest's summary would list those tests as skipped.
      std::printf("[  FAILED  ] %d tests did not run because their suite's set-up failed; %d other "
                  "tests failed, %d passed\n",
                  not_run_, u.failed_test_count(), u.successful_test_count());
      std::fflush(stdout);
      return;
    }
    printer_->OnTestIterationEnd(u, i);
  }
  void OnTestProgramEnd(const ::testing::UnitTest& u) override { printer_->OnTestProgramEnd(u); }

 private:
  std::unique_ptr<::testing::TestEventListener> printer_;
  int not_run_ = 0;  // tests of a suite whose set-up failed
};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path home = ZEMRAK_TEST_HOME;
  for (const char* name : {"config", "data"}) std::filesystem::create_directories(home / name);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  if (::testing::TestEventListener* printer = listeners.default_result_printer()) {
    listeners.Release(printer);
    listeners.Append(new SuiteSetUpFailures(printer));
  }
  return RUN_ALL_TESTS();
}
