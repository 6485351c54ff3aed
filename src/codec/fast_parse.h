// The fast parse of the implode encoder: the cheapest sequence of literals and matches among the
// candidates of the chain search, a few lengths of each match weighed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/implode.h"
#include "codec/implode_candidates.h"

namespace zemrak::implode_encoder {

// For each position from begin up to end, the first step of the cheapest way found from there to
// end (steps) and its bits (cost), both by position from begin; cost is 0 at end and after it.
// found holds the candidates of those positions (and ends at end).
void FastParse(std::span<const std::uint8_t> data, bool ascii, unsigned dictionary_bits,
               const Candidates& found, std::size_t begin, std::size_t end,
               ParseArray<std::uint32_t>& cost, ParseArray<ImplodeStep>& steps);

}  // namespace zemrak::implode_encoder
