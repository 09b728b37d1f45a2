extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/timecode.h>
#include <libswscale/swscale.h>
}

#include <fmt/format.h>

#include <thread>

#include "prores/libav_movie.hpp"

namespace orvane::av {

namespace {

std::string av_text(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

std::string with_cause(std::string context, int err) { return context + ": " + av_text(err); }

// Passing null to av_buffer_create would select its default callback, which frees the data; these
// pixels belong to the caller.
void no_free(void*, std::uint8_t*) {}

// hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
int cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace

// Owns the FFmpeg objects of one movie. setup creates them step by step and may stop at any point;
// the destructor then releases whatever exists, which is why every pointer starts as null.
struct ProResMovie::Impl {
  ProResMovieSpec spec;
  AVFormatContext* oc = nullptr;
  AVCodecContext* enc = nullptr;
  // Belongs to oc and is freed with it.
  AVStream* st = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* pkt = nullptr;
  // One pool per plane, so frame memory is reused rather than allocated for every frame.
  AVBufferPool* pools[4] = {};
  int linesize[4] = {};
  int planes = 0;
  AVPixelFormat pix_fmt = AV_PIX_FMT_NONE;
  // True from a successful avio_open until finish closes the file. open also uses it to tell
  // whether a failed setup left a file to remove.
  bool file_open = false;
  // Set only when finish has succeeded completely; until then cancel deletes the file.
  bool done = false;

  ~Impl() {
    sws_freeContext(sws);
    av_packet_free(&pkt);
    avcodec_free_context(&enc);
    if (oc) {
      // The output must be closed before its context goes, as avformat_free_context does not close
      // it.
      if (file_open) avio_closep(&oc->pb);
      avformat_free_context(oc);
    }
    // A pool whose buffers are still in use is only marked here and goes away with the last of
    // them.
    for (auto*& p : pools) av_buffer_pool_uninit(&p);
  }

  Status setup();
  Result<AVFrame*> pooled_frame();
  Status drain(bool flushing);
};

Status ProResMovie::Impl::setup() {
  const AVCodec* codec = avcodec_find_encoder_by_name("prores_ks");
  if (!codec) return fail(fmt::format("AVFoundation does not offer {} on this computer", spec.name));
  const AVOutputFormat* mov = av_guess_format("mov", nullptr, nullptr);
  if (!mov) return fail("AVFoundation does not offer QuickTime movies on this computer");
  if (avformat_alloc_output_context2(&oc, mov, nullptr, spec.path.c_str()) < 0 || !oc)
    return fail("could not open the movie: " + spec.path.string());

  // Both formats hold 10 bits per sample: 4:4:4 with a fourth plane when alpha is wanted,
  // otherwise 4:2:2 in three planes.
  pix_fmt = spec.alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV422P10LE;
  enc = avcodec_alloc_context3(codec);
  st = avformat_new_stream(oc, nullptr);
  pkt = av_packet_alloc();
  if (!enc || !st || !pkt) return fail("AVFoundation would not take this ProRes track");
  const int num = static_cast<int>(spec.fps_num), den = static_cast<int>(spec.fps_den);
  enc->width = static_cast<int>(spec.width);
  enc->height = static_cast<int>(spec.height);
  enc->pix_fmt = pix_fmt;
  // One tick is 1/fps_num of a second and a frame lasts fps_den ticks. At 30000/1001 frame 2
  // starts at tick 2002, so no rounding builds up over a long movie.
  enc->time_base = AVRational{1, num};
  enc->framerate = AVRational{num, den};
  enc->color_primaries = AVCOL_PRI_BT709;
  enc->color_trc = AVCOL_TRC_BT709;
  enc->colorspace = AVCOL_SPC_BT709;
  enc->color_range = AVCOL_RANGE_MPEG;
  enc->sample_aspect_ratio = AVRational{1, 1};
  enc->thread_count = cores();
  // Must be set before the encoder opens: such a container wants the codec headers in the stream
  // parameters rather than in the packets.
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set_int(enc->priv_data, "profile", spec.profile, 0);
  if (spec.alpha) av_opt_set_int(enc->priv_data, "alpha_bits", 16, 0);
  if (int err = avcodec_open2(enc, codec, nullptr); err < 0)
    return fail(with_cause("AVFoundation would not take this ProRes track", err));
  // Copied after avcodec_open2, because opening can still fill in parameters such as the
  // extradata.
  if (int err = avcodec_parameters_from_context(st->codecpar, enc); err < 0)
    return fail(with_cause("AVFoundation would not take this ProRes track", err));
  st->time_base = AVRational{1, num};
  st->avg_frame_rate = AVRational{num, den};
  st->r_frame_rate = AVRational{num, den};

  if (spec.timecode) {
    AVTimecode tc;
    // Parsed only to check the text against the frame rate. A bad timecode fails here, before the
    // output file is opened; the muxer gets the original text through the stream's metadata.
    if (int err = av_timecode_init_from_string(&tc, AVRational{num, den}, spec.timecode->c_str(), nullptr); err < 0)
      return fail(fmt::format("could not describe the timecode ({})", err));
    av_dict_set(&st->metadata, "timecode", spec.timecode->c_str(), 0);
  }

  if (int err = avio_open(&oc->pb, spec.path.c_str(), AVIO_FLAG_WRITE); err < 0)
    return fail(with_cause("could not open the movie", err));
  file_open = true;
  AVDictionary* opts = nullptr;
  // Both timescales equal the frame rate's numerator, so a frame's length in the file is a whole
  // number of ticks: 1001 of 30000, for example.
  av_dict_set_int(&opts, "video_track_timescale", num, 0);
  av_dict_set_int(&opts, "movie_timescale", num, 0);
  av_dict_set(&opts, "movflags", "+write_colr", 0);
  int err = avformat_write_header(oc, &opts);
  // avformat_write_header leaves the options it did not use in the dictionary, so it is freed on
  // success and failure alike.
  av_dict_free(&opts);
  if (err < 0) return fail(with_cause("could not start the movie", err));

  // RGBA full range to Rec. 709 limited-range YUV, in slices on every core.
  sws = sws_alloc_context();
  if (!sws) return fail("could not start the movie: no colour converter");
  av_opt_set_int(sws, "srcw", enc->width, 0);
  av_opt_set_int(sws, "srch", enc->height, 0);
  av_opt_set_int(sws, "src_format", AV_PIX_FMT_RGBA, 0);
  av_opt_set_int(sws, "dstw", enc->width, 0);
  av_opt_set_int(sws, "dsth", enc->height, 0);
  av_opt_set_int(sws, "dst_format", pix_fmt, 0);
  av_opt_set_int(sws, "sws_flags", SWS_BICUBIC, 0);
  av_opt_set_int(sws, "threads", cores(), 0);
  if (int e = sws_init_context(sws, nullptr, nullptr); e < 0) return fail(with_cause("could not start the movie", e));
  // Source range 1 is full and destination range 0 limited: black 0 becomes luma 64 and white 255
  // becomes 940 in 10 bits. Brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed point, leave the
  // picture otherwise unchanged.
  sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                           1 << 16, 1 << 16);

  av_image_fill_linesizes(linesize, pix_fmt, enc->width);
  planes = av_pix_fmt_count_planes(pix_fmt);
  for (int p = 0; p < planes; ++p) {
    // Rows are padded to a multiple of 64 bytes: a 1366-pixel luma row takes 2732 bytes and gets
    // 2752.
    linesize[p] = FFALIGN(linesize[p], 64);
    // The full height is right for the chroma planes too, since neither format reduces chroma
    // vertically.
    pools[p] = av_buffer_pool_init(static_cast<std::size_t>(linesize[p]) * enc->height + 64, nullptr);
    if (!pools[p]) return fail("could not start the movie: out of memory");
  }
  return {};
}

// The caller owns the frame and must free it, which returns its planes to the pools. If a plane is
// missing, freeing the half-built frame gives back those already taken.
Result<AVFrame*> ProResMovie::Impl::pooled_frame() {
  AVFrame* f = av_frame_alloc();
  if (!f) return fail("out of memory");
  f->format = pix_fmt;
  f->width = enc->width;
  f->height = enc->height;
  f->color_primaries = AVCOL_PRI_BT709;
  f->color_trc = AVCOL_TRC_BT709;
  f->colorspace = AVCOL_SPC_BT709;
  f->color_range = AVCOL_RANGE_MPEG;
  for (int p = 0; p < planes; ++p) {
    f->buf[p] = av_buffer_pool_get(pools[p]);
    if (!f->buf[p]) {
      av_frame_free(&f);
      return fail("out of memory");
    }
    f->data[p] = f->buf[p]->data;
    f->linesize[p] = linesize[p];
  }
  return f;
}

// Writes out every packet the encoder has ready. EAGAIN (it wants more input) and EOF (it is fully
// flushed) are the normal ends; flushing only chooses the error text.
Status ProResMovie::Impl::drain(bool flushing) {
  for (;;) {
    int err = avcodec_receive_packet(enc, pkt);
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return {};
    if (err < 0) return fail(with_cause("the ProRes encoder failed", err));
    // Set before the rescale below, because fps_den counts ticks of the encoder's time base.
    if (pkt->duration == 0) pkt->duration = spec.fps_den;
    // The muxer may have changed the stream's time base while writing the header, so the times are
    // converted even though both were set alike.
    av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
    pkt->stream_index = st->index;
    // Takes over the packet's data and leaves pkt blank, so the same packet serves the next round.
    err = av_interleaved_write_frame(oc, pkt);
    if (err < 0) return fail(with_cause(flushing ? "could not finish the movie" : "the ProRes encoder failed", err));
  }
}

ProResMovie::ProResMovie(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Destroying a movie that was not finished deletes its file.
ProResMovie::~ProResMovie() { cancel(); }

Result<std::unique_ptr<ProResMovie>> ProResMovie::open(const ProResMovieSpec& spec) {
  auto impl = std::make_unique<Impl>();
  impl->spec = spec;
  if (auto s = impl->setup(); !s) {
    // Read before the reset, which destroys the flag and closes the file. A setup that failed
    // before opening the output removes nothing, so a file already at that path survives.
    bool created = impl->file_open;
    impl.reset();
    if (created) {
      std::error_code ec;
      std::filesystem::remove(spec.path, ec);
    }
    return fail(s.error());
  }
  return std::unique_ptr<ProResMovie>(new ProResMovie(std::move(impl)));
}

// Converts and encodes one frame; its time comes from index, not from the number of calls. Must
// not be called after cancel, which leaves impl_ null.
Status ProResMovie::append(std::span<const std::uint8_t> rgba, std::uint32_t index) {
  Impl& m = *impl_;
  const std::size_t stride = std::size_t{m.spec.width} * 4;
  // The size must match exactly, as the converter reads height rows of stride bytes: 1920x1080
  // needs 7680 * 1080 = 8294400.
  if (rgba.size() != stride * m.spec.height)
    return fail(
        fmt::format("could not hold frame {} ({} bytes for {}x{})", index, rgba.size(), m.spec.width, m.spec.height));

  AVFrame* src = av_frame_alloc();
  auto dst = m.pooled_frame();
  if (!src || !dst) {
    av_frame_free(&src);
    if (dst) av_frame_free(&*dst);
    return fail(fmt::format("could not get a pixel buffer (frame {})", index));
  }
  // The caller's bytes are borrowed, never copied: the buffer frees nothing.
  src->buf[0] =
      av_buffer_create(const_cast<std::uint8_t*>(rgba.data()), rgba.size(), no_free, nullptr, AV_BUFFER_FLAG_READONLY);
  src->data[0] = const_cast<std::uint8_t*>(rgba.data());
  src->linesize[0] = static_cast<int>(stride);
  src->format = AV_PIX_FMT_RGBA;
  src->width = static_cast<int>(m.spec.width);
  src->height = static_cast<int>(m.spec.height);
  src->color_range = AVCOL_RANGE_JPEG;
  // The conversion is complete when this returns, so the borrowed pixels are needed no longer than
  // this call.
  int err = src->buf[0] ? sws_scale_frame(m.sws, *dst, src) : AVERROR(ENOMEM);
  av_frame_free(&src);
  if (err < 0) {
    av_frame_free(&*dst);
    return fail(fmt::format("could not describe frame {} ({})", index, av_text(err)));
  }
  (*dst)->pts = static_cast<std::int64_t>(index) * m.spec.fps_den;
  // The encoder keeps its own reference, so this one is freed whatever the outcome. Each append
  // ends by draining, which leaves room for the next frame.
  err = avcodec_send_frame(m.enc, *dst);
  av_frame_free(&*dst);
  if (err < 0) return fail(with_cause(fmt::format("the ProRes encoder refused frame {}", index), err));
  return m.drain(false);
}

// Completes the movie in a fixed order: flush the encoder, write the trailer, close the file, then
// mark the timecode. A failure on the way leaves done false, so the file is removed on cancel or
// destruction.
Status ProResMovie::finish() {
  Impl& m = *impl_;
  if (int err = avcodec_send_frame(m.enc, nullptr); err < 0) return fail(with_cause("could not finish the movie", err));
  if (auto s = m.drain(true); !s) return s;
  if (int err = av_write_trailer(m.oc); err < 0) return fail(with_cause("could not finish the movie", err));
  // Cleared before the close, since avio_closep resets the pointer even when it reports an error
  // and the destructor must not close it again.
  m.file_open = false;
  if (int err = avio_closep(&m.oc->pb); err < 0) return fail(with_cause("could not finish the movie", err));
  if (m.spec.timecode) {
    // Works on the file by its path, so it has to come after the close.
    if (auto s = mark_timecode_24h(m.spec.path); !s) return fail("could not finish the movie: " + s.error());
  }
  m.done = true;
  return {};
}

// Deletes the file unless finish succeeded; a second call finds impl_ null and does nothing.
void ProResMovie::cancel() {
  if (!impl_) return;
  bool remove = !impl_->done;
  // The flag and the path are copied out first because the reset destroys them; the reset also
  // closes the file before it is removed.
  auto path = impl_->spec.path;
  impl_.reset();
  if (remove) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
}

}  // namespace orvane::av
