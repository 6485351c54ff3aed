// The sample issue's music, played by libopenmpt (a player nobody here wrote): it is an S3M
// module of synthesised instruments that lasts more than a minute and loops back to its start.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sample/built_sample.h"

namespace zemrak {
namespace {

struct ModuleDeleter {
  void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
using Module = std::unique_ptr<openmpt_module, ModuleDeleter>;

Module Load(const std::vector<std::uint8_t>& bytes) {
  return Module(openmpt_module_create_from_memory2(bytes.data(), bytes.size(),
                                                   openmpt_log_func_silent, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr));
}

std::string Metadata(openmpt_module* m, const char* key) {
  const char* value = openmpt_module_get_metadata(m, key);
  std::string result = value ? value : "";
  openmpt_free_string(value);
  return result;
}

class SampleMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sample_.error.empty()) << sample_.error;
    module_ = Load(sample_.music);
    ASSERT_NE(module_, nullptr) << "libopenmpt cannot read the module";
  }
  const test_support::BuiltSample& sample_ = test_support::TheBuiltSample();
  Module module_;
};

TEST_F(SampleMusicTest, IsAnS3mModuleOfSampledInstruments) {
  EXPECT_EQ(Metadata(module_.get(), "type"), "s3m");
  EXPECT_GE(openmpt_module_get_num_channels(module_.get()), 4);
  EXPECT_GE(openmpt_module_get_num_samples(module_.get()), 4);
  EXPECT_EQ(openmpt_module_get_num_subsongs(module_.get()), 1);
}

TEST_F(SampleMusicTest, LastsMoreThanAMinute) {
  const double seconds = openmpt_module_get_duration_seconds(module_.get());
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 180.0);
}

TEST_F(SampleMusicTest, MakesSoundAndLoopsBackToItsStart) {
  openmpt_module* m = module_.get();
  const double seconds = openmpt_module_get_duration_seconds(m);
  openmpt_module_set_repeat_count(m, -1);
  constexpr std::int32_t kRate = 8000;
  std::vector<std::int16_t> buffer(kRate);
  const auto loud = [&] {
    return std::count_if(buffer.begin(), buffer.end(),
                         [](std::int16_t s) { return s > 300 || s < -300; });
  };
  // The first second is not silence: a tenth of it at least is clearly heard.
  ASSERT_EQ(openmpt_module_read_mono(m, kRate, buffer.size(), buffer.data()), buffer.size());
  EXPECT_GT(loud(), kRate / 10) << "the first second is silence";
  // Played past its end, the tune goes on from its first order.
  openmpt_module_set_position_seconds(m, seconds - 0.5);
  ASSERT_EQ(openmpt_module_read_mono(m, kRate, buffer.size(), buffer.data()), buffer.size());
  EXPECT_EQ(openmpt_module_get_current_order(m), 0);
  EXPECT_LT(openmpt_module_get_current_row(m), 16);
  EXPECT_GT(loud(), kRate / 10) << "silence after the loop";
}

}  // namespace
}  // namespace zemrak
