// Decoding sample files through libsndfile and converting their rate through libsoxr.
#include "files/sample_decode.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "files/wav_file.h"

namespace sonimox {

namespace {

// libsndfile reads the file image in memory through these.
struct ImageSource {
  // The image is borrowed, not owned, and must outlive the SNDFILE. pos is the single cursor
  // shared by read, seek and tell.
  const uint8_t* data;
  sf_count_t size;
  sf_count_t pos = 0;
};

sf_count_t ImageLength(void* user) {
  return static_cast<ImageSource*>(user)->size;
}

// SEEK_SET takes the offset as it is, SEEK_CUR adds pos and SEEK_END adds size. A target outside
// 0..size returns -1 and leaves pos unchanged. For example, with size 100 and pos 90, SEEK_CUR +20
// gives 110, which is refused.
sf_count_t ImageSeek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<ImageSource*>(user);
  sf_count_t to = offset;
  if (whence == SEEK_CUR) to += s->pos;
  if (whence == SEEK_END) to += s->size;
  if (to < 0 || to > s->size) return -1;
  s->pos = to;
  return s->pos;
}

sf_count_t ImageRead(void* buffer, sf_count_t count, void* user) {
  auto* s = static_cast<ImageSource*>(user);
  // Limits the read to the bytes left and treats a negative count as zero. For example, size 100,
  // pos 96 and count 10 copies 4 bytes. At the end it returns 0, which libsndfile takes as end of
  // data.
  const sf_count_t n = std::clamp<sf_count_t>(s->size - s->pos, 0, std::max<sf_count_t>(count, 0));
  std::memcpy(buffer, s->data + s->pos, size_t(n));
  s->pos += n;
  return n;
}

// The image is only ever opened for reading, so a write reports zero bytes taken.
sf_count_t ImageWrite(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t ImageTell(void* user) {
  return static_cast<ImageSource*>(user)->pos;
}

// Lets the unique_ptr call sf_close on every return path of DecodeSampleImage.
struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

// What a file's format says about it, for the help bar: its container unless a WAV, the channels,
// the rate and the sample width.
std::string FormText(const SF_INFO& info) {
  std::string container;
  // WAV and WAVEX get no container prefix. Types not listed ask libsndfile for the format's name
  // and stay unnamed when it has none.
  switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
      break;
    case SF_FORMAT_AIFF:
      container = "AIFF ";
      break;
    case SF_FORMAT_FLAC:
      container = "FLAC ";
      break;
    case SF_FORMAT_OGG:
      container = "Ogg ";
      break;
    case SF_FORMAT_MPEG:
      container = "MPEG ";
      break;
    default: {
      SF_FORMAT_INFO f{};
      f.format = info.format & SF_FORMAT_TYPEMASK;
      if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &f, sizeof f) == 0 && f.name)
        container = std::string(f.name) + " ";
    }
  }
  const char* width = "";
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      width = " 8-bit";
      break;
    case SF_FORMAT_PCM_16:
      width = " 16-bit";
      break;
    case SF_FORMAT_PCM_24:
      width = " 24-bit";
      break;
    case SF_FORMAT_PCM_32:
      width = " 32-bit";
      break;
    case SF_FORMAT_FLOAT:
      width = " 32-bit float";
      break;
    case SF_FORMAT_DOUBLE:
      width = " 64-bit float";
      break;
    case SF_FORMAT_VORBIS:
      width = " Vorbis";
      break;
    case SF_FORMAT_OPUS:
      width = " Opus";
      break;
    default:
      break;
  }
  // For example, a 48000 Hz stereo FLAC with 16-bit samples gives "FLAC stereo 48000 Hz 16-bit".
  return container + ChannelsText(info.channels) + " " + std::to_string(info.samplerate) + " Hz" + width;
}

}  // namespace

std::string ChannelsText(int channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return "stereo";
  return std::to_string(channels) + "-channel";
}

// NaN becomes silence. Other values are scaled by 32768 and rounded with nearbyint, then clipped:
// 0.5 gives 16384, 1.0 gives 32768 and is clipped to 32767, and -1.0 gives -32768.
int16_t FrameOf(float value) {
  if (std::isnan(value)) return 0;
  const float scaled = std::nearbyint(value * 32768.0f);
  if (scaled <= -32768.0f) return INT16_MIN;
  if (scaled >= 32767.0f) return INT16_MAX;
  return static_cast<int16_t>(scaled);
}

bool ConvertTo44100(const std::vector<float>& in, double rate, std::vector<float>& out) {
  out.clear();
  if (in.empty()) return true;
  // The output length is estimated from the rate ratio and rounded up. For example, 48000 frames
  // at 48000 Hz give 44100. The 16 extra slots leave room past the estimate, and the result is
  // trimmed to what soxr actually produced.
  const double frames = std::ceil(double(in.size()) * 44100.0 / rate);
  try {
    out.resize(size_t(frames) + 16);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);  // one thread: the same frames every time
  size_t done = 0;
  const soxr_error_t error = soxr_oneshot(rate, 44100.0, 1, in.data(), in.size(), nullptr, out.data(),
                                          out.size(), &done, &io, &quality, &runtime);
  // On a converter error, `out` is left empty.
  if (error) {
    out.clear();
    return false;
  }
  out.resize(done);
  return true;
}

// Clears all three outputs first, so every refusal returns with no frames and no stale form text.
int DecodeSampleImage(const uint8_t* image, size_t length, DecodedSample& out) {
  out.frames.clear();
  out.form.clear();
  out.problem.clear();
  ImageSource source{image, sf_count_t(length)};
  SF_VIRTUAL_IO io{ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &source));
  if (!file) {
    out.problem = sf_strerror(nullptr);
    return kWavNotReadable;
  }
  // Refuses a zero channel count or rate before the code below divides by both.
  if (info.channels < 1 || info.samplerate < 1) {
    out.problem = "it names no channels or no sample rate";
    return kWavNotReadable;
  }
  out.form = FormText(info);
  // At most this many frames of the file fit into the longest sample once converted.
  const double perFrame = 44100.0 / info.samplerate;
  // The input frame limit shrinks as conversion stretches the sound. At 22050 Hz, perFrame is 2,
  // so only half of kMaxSampleFrames input frames are allowed.
  const int64_t maxInput = int64_t(double(kMaxSampleFrames) / perFrame);

  std::vector<float> mono;
  try {
    // Reserves only when the header gives a plausible frame count. A huge or unknown count
    // reserves nothing, and the vector grows as blocks are read instead.
    if (info.frames > 0 && info.frames <= maxInput) mono.reserve(size_t(info.frames));
    constexpr sf_count_t kBlock = 4096;
    std::vector<float> block(size_t(kBlock) * size_t(info.channels));
    const float share = 1.0f / float(info.channels);
    for (;;) {
      const sf_count_t got = sf_readf_float(file.get(), block.data(), kBlock);
      if (got <= 0) break;
      // Checked before the block is appended, so `mono` never grows past maxInput. With integer
      // division the message reads 405 minutes.
      if (int64_t(mono.size()) + got > maxInput) {
        out.problem = "it is longer than the longest sample Sonimox holds (" +
                      std::to_string(kMaxSampleFrames / 44100 / 60) + " minutes)";
        return kWavNotReadable;
      }
      for (sf_count_t k = 0; k < got; ++k) {
        const float* frame = block.data() + size_t(k) * size_t(info.channels);
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += frame[c];
        // Channels are averaged, and mono is taken as it is. For example, a stereo frame of 0.5
        // and -0.1 becomes 0.2.
        mono.push_back(info.channels == 1 ? sum : sum * share);
      }
    }
    // The read loop stops on 0 or less both at the end and on an error; sf_error tells the two
    // apart.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
      out.problem = sf_strerror(file.get());
      return kWavNotReadable;
    }
    if (mono.empty()) {
      out.problem = "it holds no sound";
      return kWavNotReadable;
    }
    if (info.samplerate != 44100) {
      std::vector<float> converted;
      // Any converter failure, including a refused rate, is reported as out of memory.
      if (!ConvertTo44100(mono, info.samplerate, converted)) return kWavOutOfMemory;
      mono.swap(converted);
    }
    // Allocated inside the try so that a failure maps to kWavOutOfMemory. The transform that
    // follows allocates nothing.
    out.frames.resize(mono.size());
  } catch (const std::bad_alloc&) {
    out.frames.clear();
    return kWavOutOfMemory;
  }
  std::transform(mono.begin(), mono.end(), out.frames.begin(), FrameOf);
  return kWavOk;
}

}  // namespace sonimox
