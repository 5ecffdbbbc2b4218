// Render to Disk into a file: the engine's render written through the atomic writer, so that a
// failed or cancelled render never replaces an existing file. WAV (the canonical 44-byte header)
// or, for a name ending in ".flac", FLAC with the same samples; optionally one file per channel
// beside the mix (stems). The song editor (after its dialog) and the command-line tool both
// render through here.
#pragma once

#include <string>
#include <vector>

#include "engine/render.h"
#include "files/atomic_file.h"
#include "model/user_message.h"

namespace sonimox {

enum class RenderFileResult {
  ok,
  badLength,
  cannotCreate,
  writeFailed,
  cancelled,
  noStart,       // until the end: play cannot start
  loopNotFound,  // until the end: the loop position cannot be found
  neverEnds,     // until the end: the end position is never reached
};

enum class AudioFileFormat { wav, flac };
// FLAC for a name ending in ".flac" (in any case), WAV otherwise.
AudioFileFormat AudioFormatFor(const std::string& path);

// Plans the render of the current Subsong (until the end: its length from the sequencer; a song
// that never ends gives its result and no file), creates the file's temporary beside `path` and,
// once it exists, tells `progress` (0, chunks) so that a caller can show its wait box only when
// there is something to wait for; then renders as the render command does (echo lines cleared
// and channels reset before and after; progress after each chunk; false cancels) and renames the
// file over `path` when every byte was written. Otherwise an existing file at `path` is left as
// it was and nothing else appears. On cannotCreate and writeFailed `failure` (when given) names
// the file and the system's error. `plan` (when given) receives the plan.
RenderFileResult RenderToFile(PlaybackEngine& engine, MixerState& mixer, const std::string& path,
                              const RenderLength& length, const RenderProgress& progress = {},
                              WriteFailure* failure = nullptr, RenderPlan* plan = nullptr);
// A render of `seconds` into a WAV (or FLAC) file.
inline RenderFileResult RenderToWavFile(PlaybackEngine& engine, MixerState& mixer, const std::string& path,
                                        int seconds, const RenderProgress& progress = {},
                                        WriteFailure* failure = nullptr) {
  return RenderToFile(engine, mixer, path, RenderLength::Seconds(seconds), progress, failure);
}

// The channels of Subsong `subsong` that get a stem: those in use, not muted, whose layout holds
// a note from the start position on.
std::vector<int> StemChannels(const Song& song, int subsong);
// "NN-name.wav" (or ".flac"): the channel numbered from 1 in two digits and the name of the
// Instrument of its first note, made safe for a file name ("channel" when it has none).
std::string StemFileName(const Song& song, int subsong, int channel, AudioFileFormat format);

// The folder the song editor puts the stems of `path` in: "NAME-stems" beside it, for NAME.wav.
std::string StemsFolderFor(const std::string& path);

// The mix into `path` as RenderToFile does, then into the folder `stemsDir` (made when missing) a
// stem for each of StemChannels: the same render with every other channel muted, starting from
// the engine and mixer as the mix started. Each file is complete or absent; the first failure
// ends the command and is named in `failure`. `stems` (when given) receives the stems' paths.
RenderFileResult RenderWithStems(PlaybackEngine& engine, MixerState& mixer, const std::string& path,
                                 const std::string& stemsDir, const RenderLength& length,
                                 const RenderProgress& progress = {}, WriteFailure* failure = nullptr,
                                 std::vector<std::string>* stems = nullptr);

// The tracker's message for a failed render ("Bummer"); empty for ok and cancelled. It names the
// file and the reason when `failure` does.
UserMessage RenderFileMessage(RenderFileResult result, const WriteFailure& failure = {});

}  // namespace sonimox
