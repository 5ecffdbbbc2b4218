// Render to Disk into a WAV file: the engine's render command written through the atomic writer,
// so that a failed or cancelled render never replaces an existing file. The song editor (after its
// dialog) and the command-line tool both render through here.
#pragma once

#include <string>

#include "engine/render.h"
#include "files/atomic_file.h"
#include "model/user_message.h"

namespace sonimox {

enum class RenderFileResult { ok, badLength, cannotCreate, writeFailed, cancelled };

// Creates the file's temporary beside `path` and, once it exists, tells `progress` (0, chunks) so
// that a caller can show its wait box only when there is something to wait for; then runs
// RenderCommand on the current Subsong (progress after each chunk; false cancels) and renames the
// file over `path` when every byte was written. Otherwise an existing file at `path` is left as
// it was and nothing else appears. On cannotCreate and writeFailed `failure` (when given) names
// the file and the system's error.
RenderFileResult RenderToWavFile(PlaybackEngine& engine, MixerState& mixer, const std::string& path,
                                 int seconds, const RenderProgress& progress = {},
                                 WriteFailure* failure = nullptr);

// The tracker's message for a failed render ("Bummer"); empty for ok and cancelled. It names the
// file and the reason when `failure` does.
UserMessage RenderFileMessage(RenderFileResult result, const WriteFailure& failure = {});

}  // namespace sonimox
