// sonimox-cli render: a Subsong into a WAV file, byte for byte as the tracker's Render to Disk.
#pragma once

#include <string>

#include "edit/render_to_file.h"
#include "edit/song_door.h"

namespace sonimox::cli {

// Renders Subsong `subsong` (numbered from 1) of the door's Song into `outPath`, as the tracker
// does right after the audio output started with that Subsong selected: it is chosen as the
// Subsong list chooses it (current, its channel count in use), the channels are reset, the random
// source is seeded with 1 and a fresh mixer starts; then the render command runs. `subsong` must
// exist.
RenderFileResult RenderSubsongForCli(SongDoor& door, int subsong, int seconds, const std::string& outPath,
                                     const RenderProgress& progress = {}, WriteFailure* failure = nullptr);

}  // namespace sonimox::cli
