// sonimox-cli render: a Subsong into a WAV or FLAC file, byte for byte as the tracker's Render to
// Disk, until the song ends or for a number of seconds, optionally with one file per channel.
#pragma once

#include <string>

#include "edit/render_to_file.h"
#include "edit/song_door.h"

namespace sonimox::cli {

// Renders Subsong `subsong` (numbered from 1) of the door's Song into `outPath`, as the tracker
// does right after the audio output started with that Subsong selected: it is chosen as the
// Subsong list chooses it (current, its channel count in use), the channels are reset, the random
// source is seeded with 1 and a fresh mixer starts; then the render command runs, with stems into
// `stemsDir` when it is not empty. `subsong` must exist. `plan` (when given) receives the mix's plan.
RenderFileResult RenderSubsongForCli(SongDoor& door, int subsong, const RenderLength& length,
                                     const std::string& outPath, const std::string& stemsDir = {},
                                     const RenderProgress& progress = {}, WriteFailure* failure = nullptr,
                                     RenderPlan* plan = nullptr);
inline RenderFileResult RenderSubsongForCli(SongDoor& door, int subsong, int seconds,
                                            const std::string& outPath) {
  return RenderSubsongForCli(door, subsong, RenderLength::Seconds(seconds), outPath);
}

}  // namespace sonimox::cli
