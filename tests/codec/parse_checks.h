// Checks shared by the tests of the implode encoder's parses: what a parse's arrays must hold
// whatever its candidates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/implode_candidates.h"
#include "step_bits.h"

namespace zemrak::test_support {

// At every position the step is one the data allows there (a literal, a pair within a pair's
// reach, a longer match within the dictionary), and the cost is the step's bits plus the cost
// where it lands: following the steps from the first position takes exactly cost[0] bits.
inline void ExpectCostsOfRealSteps(const std::vector<std::uint8_t>& data, const Mode& mode,
                                   const implode_encoder::ParseArray<std::uint32_t>& cost,
                                   const implode_encoder::ParseArray<ImplodeStep>& steps) {
  ASSERT_GE(cost.size(), data.size() + 1);
  EXPECT_EQ(cost[data.size()], 0u);
  for (std::size_t pos = 0; pos < data.size(); ++pos) {
    const ImplodeStep step = steps[pos];
    ASSERT_GE(step.length, 1) << "at " << pos;
    ASSERT_LE(pos + step.length, data.size()) << "at " << pos;
    if (step.length > 1) {
      ASSERT_GE(step.distance, 1) << "at " << pos;
      ASSERT_LE(step.distance, std::min<std::size_t>(
                                   pos, step.length == 2 ? implode_format::kShortMatchReach
                                                         : mode.dictionary_bytes))
          << "at " << pos;
      ASSERT_GE(CommonLength(data, pos, step.distance), step.length) << "at " << pos;
    }
    ASSERT_EQ(cost[pos], StepBits(step, data[pos], mode) + cost[pos + step.length])
        << "at " << pos;
  }
}

}  // namespace zemrak::test_support
