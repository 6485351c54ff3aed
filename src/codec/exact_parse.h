// The exact parse of the implode encoder: the cheapest sequence of literals and matches among the
// candidates, every length of every match weighed.
#pragma once

#include <cstdint>
#include <span>

#include "codec/implode.h"
#include "codec/implode_candidates.h"

namespace zemrak::implode_encoder {

// For each position, the first step of the cheapest way from there to the end (steps) and its bits
// (cost), both for every position up to the input's size (cost 0 there).
void ExactParse(std::span<const std::uint8_t> data, bool ascii, unsigned dictionary_bits,
                const Candidates& found, ParseArray<std::uint32_t>& cost,
                ParseArray<ImplodeStep>& steps);

}  // namespace zemrak::implode_encoder
