// sonimox-cli render: a Subsong into a WAV file, byte for byte as the tracker's Render to Disk.
#pragma once

#include <string>

#include "engine/engine.h"
#include "files/render_file.h"

namespace sonimox::cli {

// Renders Subsong `subsong` (numbered from 1) of engine.song into `outPath`, as the tracker does
// right after the audio output started with that Subsong selected: it becomes the current
// Subsong with its channel count in use, the channels are reset, the random source is seeded
// with 1 and a fresh mixer starts; then the render command runs. `subsong` must exist.
RenderFileResult RenderSubsongForCli(PlaybackEngine& engine, int subsong, int seconds,
                                     const std::string& outPath, const RenderProgress& progress = {});

}  // namespace sonimox::cli
