/*
 * Plays a tracker module through libopenmpt into two float channels, then encodes them as an Ogg
 * Vorbis file in memory. Rendering finishes before encoding starts, so a module that fails to load
 * or gives no samples ends with nullopt and a reason in `problem`. After that, sample blocks
 * become Vorbis packets, packets are gathered into Ogg pages, and finished pages are appended to
 * the result.
 */
#include "web/web_music.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

namespace zemrak {
namespace {

// The encoder's state, released in the order libvorbis asks for.
struct VorbisEncoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  // True once dsp, block and stream are initialised; before that the destructor must not clear
  // them.
  bool ready = false;

  VorbisEncoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~VorbisEncoder() {
    if (ready) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

// Copies the page at once, because its pointers lead into the stream's own buffers, which later
// calls reuse.
void AppendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> RenderMusicOgg(std::span<const std::uint8_t> module,
                                                        std::string& problem) {
  std::vector<float> left, right;
  try {
    std::ostringstream log;
    openmpt::module player(module.data(), module.size(), log);
    player.set_repeat_count(0);
    constexpr std::size_t kChunk = 4096;
    std::vector<float> l(kChunk), r(kChunk);
    const std::size_t limit = std::size_t{kWebMusicRate} * kWebMusicMaxSeconds;
    // The limit is tested before each read, so the last chunk can overshoot it by up to 4095
    // frames.
    while (left.size() < limit) {
      const std::size_t got = player.read(kWebMusicRate, kChunk, l.data(), r.data());
      if (got == 0) break;
      left.insert(left.end(), l.begin(), l.begin() + static_cast<std::ptrdiff_t>(got));
      right.insert(right.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(got));
    }
  } catch (const std::exception&) {
    problem = "the module cannot be read";
    return std::nullopt;
  }
  if (left.empty()) {
    problem = "the module plays no sound";
    return std::nullopt;
  }

  VorbisEncoder e;
  if (vorbis_encode_init_vbr(&e.info, 2, kWebMusicRate, 0.4f) != 0) {
    problem = "it cannot be encoded";
    return std::nullopt;
  }
  vorbis_comment_add_tag(&e.comment, "TITLE", "Земрак");
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  ogg_stream_init(&e.stream, 0x5A6D7261);  // a fixed serial number: the same file every run
  e.ready = true;

  std::vector<std::uint8_t> out;
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comment, &code);
  ogg_stream_packetin(&e.stream, &header);
  ogg_stream_packetin(&e.stream, &comment);
  ogg_stream_packetin(&e.stream, &code);
  // Flushing forces the headers out even if the page is not full, as Vorbis audio must begin on a
  // fresh page.
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page) != 0) AppendPage(out, page);

  constexpr std::size_t kBlock = 1024;
  std::size_t done = 0;
  bool end = false;
  while (!end) {
    const std::size_t n = std::min(kBlock, left.size() - done);
    // Writing zero frames marks the end of input: 2500 frames go in as 1024, 1024, 452 and then 0.
    if (n == 0) {
      vorbis_analysis_wrote(&e.dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
      std::copy_n(left.data() + done, n, buffer[0]);
      std::copy_n(right.data() + done, n, buffer[1]);
      vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
      done += n;
    }
    // One write may complete no block or several, so each stage is drained before more samples go
    // in.
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
      vorbis_analysis(&e.block, nullptr);
      vorbis_bitrate_addblock(&e.block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&e.dsp, &packet) != 0) {
        ogg_stream_packetin(&e.stream, &packet);
        while (ogg_stream_pageout(&e.stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) end = true;
        }
      }
    }
    // Ends the loop even if no page carried the end-of-stream mark, after writing out what the
    // stream still holds.
    if (n == 0 && !end) {
      while (ogg_stream_flush(&e.stream, &page) != 0) AppendPage(out, page);
      end = true;
    }
  }
  return out;
}

}  // namespace zemrak
