// Render to Disk through the atomic writer, as WAV or FLAC, with or without stems.
#include "edit/render_to_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "files/atomic_file.h"
#include "files/flac_file.h"

namespace sonimox {

namespace {

// Maps the writer's result; writeError, like any value not listed, becomes writeFailed.
RenderFileResult FromWrite(FileWriteResult result) {
  switch (result) {
    case FileWriteResult::ok:
      return RenderFileResult::ok;
    case FileWriteResult::cannotCreate:
      return RenderFileResult::cannotCreate;
    case FileWriteResult::writeError:
      break;
  }
  return RenderFileResult::writeFailed;
}

RenderFileResult FromRender(RenderStatus status) {
  switch (status) {
    case RenderStatus::ok:
      return RenderFileResult::ok;
    case RenderStatus::badLength:
      return RenderFileResult::badLength;
    case RenderStatus::cancelled:
      return RenderFileResult::cancelled;
    case RenderStatus::noStart:
      return RenderFileResult::noStart;
    case RenderStatus::loopNotFound:
      return RenderFileResult::loopNotFound;
    case RenderStatus::neverEnds:
      return RenderFileResult::neverEnds;
    case RenderStatus::writeFailed:
      break;
  }
  return RenderFileResult::writeFailed;
}

// Ceiling division of the song's frames into chunks, plus one chunk for a tail. With 4096-frame
// chunks, 10000 frames give 3 chunks, or 4 with a tail.
int Chunks(const RenderPlan& plan) {
  return int((plan.songFrames + kRenderChunkFrames - 1) / kRenderChunkFrames) + (plan.tail ? 1 : 0);
}

}  // namespace

AudioFileFormat AudioFormatFor(const std::string& path) {
  // The extension is lowercased first, so "a.FLAC" gives flac; a name with no extension gives wav.
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".flac" ? AudioFileFormat::flac : AudioFileFormat::wav;
}

RenderFileResult RenderToFile(PlaybackEngine& engine, MixerState& mixer, const std::string& path,
                              const RenderLength& length, const RenderProgress& progress,
                              WriteFailure* failure, RenderPlan* planOut) {
  // The lock is held for the whole render, planning included, so the engine cannot move between
  // the plan and the frames.
  EngineLock hold(engine.lock);
  const RenderPlan plan = PlanRender(engine, length);
  // The plan is handed out before its status is checked, so a caller sees the plan of a refused
  // render too.
  if (planOut) *planOut = plan;
  if (plan.status != RenderStatus::ok) return FromRender(plan.status);

  AtomicFileWriter file(path);
  // Records the path and the writer's own error before passing the result on.
  auto failed = [&](RenderFileResult result) {
    NoteWriteFailure(failure, path, file.Error());
    return result;
  };
  if (const FileWriteResult opened = file.Open(); opened != FileWriteResult::ok)
    return failed(FromWrite(opened));
  // Progress is asked only once the temporary exists; false returns cancelled without committing
  // anything.
  if (progress && !progress(0, Chunks(plan))) return RenderFileResult::cancelled;

  const AudioFileFormat format = AudioFormatFor(path);
  // The FLAC writer is built in both formats but opened only for FLAC; both sinks capture by
  // reference and are used only within this call.
  FlacWriter flac(file);
  bool started = true;
  FrameSink sink;
  if (format == AudioFileFormat::flac) {
    started = flac.Open();
    sink = [&flac](const int16_t* samples, size_t frames) { return flac.Write(samples, frames); };
  } else {
    // The header as planned; a render until the end rewrites its sizes once the tail is known.
    const auto header = WavHeaderForFrames(plan.songFrames);
    started = file.Write(header.data(), header.size());
    sink = [&file](const int16_t* samples, size_t frames) {
      return WriteWavSamples([&file](const uint8_t* data, size_t size) { return file.Write(data, size); },
                             samples, frames);
    };
  }

  RenderResult rendered;
  // A header that could not be written, or a FLAC stream that could not start, is treated like a
  // failed write and nothing is rendered.
  if (!started) {
    rendered.status = RenderStatus::writeFailed;
  } else {
    // Clearing before and after means each render starts from silent echo lines and channels and
    // leaves them silent.
    ClearEchoLines(mixer);
    ResetChannels(engine);
    rendered = RenderFrames(engine, mixer, plan, sink, progress);
    ClearEchoLines(mixer);
    ResetChannels(engine);
  }
  if (rendered.status == RenderStatus::ok) {
    bool finished = true;
    if (format == AudioFileFormat::flac) {
      finished = flac.Close();
    } else if (rendered.frames != plan.songFrames) {
      const auto header = WavHeaderForFrames(rendered.frames);
      finished = file.WriteAt(0, header.data(), header.size());
    }
    if (!finished) rendered.status = RenderStatus::writeFailed;
  }
  // Only ok commits. writeFailed discards and notes the failure, while cancelled and the length
  // statuses return their own result with no failure noted.
  switch (rendered.status) {
    case RenderStatus::ok:
      if (const FileWriteResult committed = file.Commit(); committed != FileWriteResult::ok)
        return failed(FromWrite(committed));
      return RenderFileResult::ok;
    case RenderStatus::writeFailed:
      break;
    default:
      return FromRender(rendered.status);
  }
  file.Discard();
  return failed(RenderFileResult::writeFailed);
}

std::vector<int> StemChannels(const Song& song, int subsong) {
  std::vector<int> channels;
  if (subsong < 0 || size_t(subsong) >= song.subsongs.size()) return channels;
  const Subsong& sub = song.subsongs[size_t(subsong)];
  // The start position in song rows, counted as bars times rows per pattern plus the row.
  const int start = sub.startBar * kPatternRows + sub.startRow;
  for (int c = 0; c < std::clamp(int(sub.channelCount), 0, kChannels); ++c) {
    if (sub.mute[size_t(c)] == 1) continue;
    bool notes = false;
    int row = 0;  // the entry's first row in the song
    for (const LayoutEntry& entry : sub.layout[size_t(c)]) {
      const int entryRows = std::max(int(entry.length), 0);
      // Scans entries overlapping the start, from the start's offset within the entry. An entry at
      // row 64 with start row 70 is scanned from its row 6; rows past one pattern are not scanned.
      if (row + entryRows > start && entry.pattern >= 0 && entry.pattern < song.PatternCount())
        for (int r = std::max(start - row, 0); r < std::min(entryRows, kPatternRows) && !notes; ++r)
          notes = song.Cell(entry.pattern, r).note != 0;
      row += entryRows;
      if (notes) break;
    }
    if (notes) channels.push_back(c);
  }
  return channels;
}

std::string StemFileName(const Song& song, int subsong, int channel, AudioFileFormat format) {
  std::string name;
  // subsong and channel are used unchecked and must be in range.
  const Subsong& sub = song.subsongs[size_t(subsong)];
  for (const LayoutEntry& entry : sub.layout[size_t(channel)]) {
    if (entry.pattern < 0 || entry.pattern >= song.PatternCount()) continue;
    for (int r = 0; r < std::min(int(entry.length), kPatternRows) && name.empty(); ++r) {
      const PatternCell& cell = song.Cell(entry.pattern, r);
      // Cell instruments count from 1, and an empty slot gives no name.
      if (cell.note != 0 && cell.instrument > 0 && cell.instrument <= int(song.instruments.size()) &&
          song.instruments[size_t(cell.instrument - 1)])
        name = FixedString(song.Instr(cell.instrument - 1).name);
    }
    if (!name.empty()) break;
  }
  // Letters, digits and a few marks stay; runs of anything else become one '_'.
  std::string safe;
  // Leading unkept characters are dropped and later runs become one '_': "Bass Drum #2" gives
  // "Bass_Drum_2".
  for (unsigned char ch : name) {
    const bool keep = std::isalnum(ch) || ch == '-' || ch == '.' || ch == '+';
    if (keep)
      safe += char(ch);
    else if (!safe.empty() && safe.back() != '_')
      safe += '_';
  }
  while (!safe.empty() && (safe.back() == '_' || safe.back() == '.')) safe.pop_back();
  while (!safe.empty() && safe.front() == '.') safe.erase(0, 1);
  if (safe.empty()) safe = "channel";
  char number[16];
  std::snprintf(number, sizeof number, "%02d-", channel + 1);
  // Channel 0 with that name gives "01-Bass_Drum_2.wav".
  return number + safe + (format == AudioFileFormat::flac ? ".flac" : ".wav");
}

std::string StemsFolderFor(const std::string& path) {
  const std::filesystem::path p(path);
  // "/x/song.wav" gives "/x/song-stems".
  return (p.parent_path() / (p.stem().string() + "-stems")).string();
}

RenderFileResult RenderWithStems(PlaybackEngine& engine, MixerState& mixer, const std::string& path,
                                 const std::string& stemsDir, const RenderLength& length,
                                 const RenderProgress& progress, WriteFailure* failure,
                                 std::vector<std::string>* stems) {
  EngineLock hold(engine.lock);
  const Song& song = engine.song;
  const std::vector<int> channels = StemChannels(song, song.currentSubsong);
  const int files = 1 + int(channels.size());
  // Each file's progress, one after another on one scale.
  int file = 0;
  // Maps each file's progress onto one scale over all files: with 3 files of 10 chunks, chunk 4 of
  // the second file reports 14 of 30. False from the caller cancels.
  const RenderProgress overall = [&](int done, int total) {
    return !progress || progress(file * total + done, files * total);
  };
  // Captures engine and mixer before the mix so that each stem restarts from that same state.
  const RenderStart start = RenderStart::Take(engine, mixer);
  RenderFileResult result =
      RenderToFile(engine, mixer, path, length, progress ? overall : RenderProgress{}, failure);
  if (result != RenderFileResult::ok) return result;

  std::error_code error;
  // An existing folder is not an error; any other failure is reported with the folder's path and
  // the system's error code.
  std::filesystem::create_directories(stemsDir, error);
  if (error) {
    NoteWriteFailure(failure, stemsDir, error.value());
    return RenderFileResult::cannotCreate;
  }
  const AudioFileFormat format = AudioFormatFor(path);
  for (int c : channels) {
    ++file;
    const std::string stem =
        (std::filesystem::path(stemsDir) / StemFileName(song, song.currentSubsong, c, format)).string();
    start.Restore(engine, mixer);
    // The solo channel is cleared right after each stem, before a failure returns, so the engine
    // is never left soloed.
    engine.soloChannel = c;
    result = RenderToFile(engine, mixer, stem, length, progress ? overall : RenderProgress{}, failure);
    engine.soloChannel = -1;
    if (result != RenderFileResult::ok) return result;
    if (stems) stems->push_back(stem);
  }
  return RenderFileResult::ok;
}

// Write failures name the file and reason through NamingFile when the failure holds them; ok and
// cancelled give an empty message.
UserMessage RenderFileMessage(RenderFileResult result, const WriteFailure& failure) {
  switch (result) {
    case RenderFileResult::cannotCreate:
      return NamingFile(Bummer("Couldn't save sample.\nCheck if the filename or filelocation is valid"),
                        failure);
    case RenderFileResult::writeFailed:
      return NamingFile(
          Bummer("Couldn't save sample.\nCheck if there's still enough diskspace left and try again"),
          failure);
    case RenderFileResult::badLength:
      return Bummer("The render length must be 1 to 3600 seconds");
    case RenderFileResult::noStart:
      return Bummer(
          "The song cannot be rendered to its end: its start position lies beyond the layout of a channel.");
    case RenderFileResult::loopNotFound:
      return Bummer(
          "The song cannot be rendered to its end: its loop position lies beyond the layout of a channel, so "
          "play stops there.");
    case RenderFileResult::neverEnds:
      return Bummer("The song cannot be rendered to its end: play never reaches its end position.");
    case RenderFileResult::ok:
    case RenderFileResult::cancelled:
      break;
  }
  return {};
}

}  // namespace sonimox
