// Render to Disk into a WAV file through a temporary file.
#include "files/render_file.h"

#include "files/atomic_file.h"

namespace sonimox {

// The length is checked before the temporary file is created, so an out-of-range length touches
// nothing on disk. The sink passes each rendered chunk to the temporary file. Only the ok status
// commits it; every other outcome returns without committing.
RenderFileResult RenderToWavFile(PlaybackEngine& engine, MixerState& mixer, const std::string& path,
                                 int seconds, const RenderProgress& progress) {
  if (seconds < kMinRenderSeconds || seconds > kMaxRenderSeconds) return RenderFileResult::badLength;
  AtomicFileWriter file(path);
  if (!file.Open()) return RenderFileResult::cannotCreate;
  const WavSink sink = [&file](const uint8_t* data, size_t size) { return file.Write(data, size); };
  switch (RenderCommand(engine, mixer, seconds, sink, progress)) {
    case RenderStatus::ok:
      // Commit can still fail after every chunk was written; that case is also reported as
      // writeFailed.
      return file.Commit() ? RenderFileResult::ok : RenderFileResult::writeFailed;
    case RenderStatus::badLength:
      return RenderFileResult::badLength;
    case RenderStatus::cancelled:
      return RenderFileResult::cancelled;
    case RenderStatus::writeFailed:
      break;
  }
  return RenderFileResult::writeFailed;
}

// Returns an empty string for ok and cancelled, so a caller can show a message only when the
// string is non-empty.
const char* RenderFileMessage(RenderFileResult result) {
  switch (result) {
    case RenderFileResult::cannotCreate:
      return "Couldn't save sample.\nCheck if the filename or filelocation is valid";
    case RenderFileResult::writeFailed:
      return "Couldn't save sample.\nCheck if there's still enough diskspace left and try again";
    case RenderFileResult::badLength:
      return "The render length must be 1 to 3600 seconds";
    case RenderFileResult::ok:
    case RenderFileResult::cancelled:
      break;
  }
  return "";
}

}  // namespace sonimox
