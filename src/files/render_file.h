// Render to Disk into a WAV file: the render command's engine work written through a temporary
// file, so that a failed or cancelled render never replaces an existing file.
#pragma once

#include <string>

#include "engine/render.h"

namespace sonimox {

enum class RenderFileResult { ok, badLength, cannotCreate, writeFailed, cancelled };

// RenderCommand on the current Subsong into `path`. The file appears only when every byte was
// written; otherwise an existing file at `path` is left as it was.
RenderFileResult RenderToWavFile(PlaybackEngine& engine, MixerState& mixer, const std::string& path,
                                 int seconds, const RenderProgress& progress = {});

// The tracker's message for a failed render ("Bummer" box); empty for ok and cancelled.
const char* RenderFileMessage(RenderFileResult result);

}  // namespace sonimox
