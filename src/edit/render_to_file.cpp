// Render to Disk through the atomic writer.
#include "edit/render_to_file.h"

#include "files/atomic_file.h"

namespace sonimox {

namespace {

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

}  // namespace

RenderFileResult RenderToWavFile(PlaybackEngine& engine, MixerState& mixer, const std::string& path,
                                 int seconds, const RenderProgress& progress, WriteFailure* failure) {
  if (seconds < kMinRenderSeconds || seconds > kMaxRenderSeconds) return RenderFileResult::badLength;
  AtomicFileWriter file(path);
  auto failed = [&](RenderFileResult result) {
    NoteWriteFailure(failure, path, file.Error());
    return result;
  };
  if (const FileWriteResult opened = file.Open(); opened != FileWriteResult::ok)
    return failed(FromWrite(opened));
  const int chunks = 2 * seconds;
  if (progress && !progress(0, chunks)) return RenderFileResult::cancelled;
  const WavSink sink = [&file](const uint8_t* data, size_t size) { return file.Write(data, size); };
  switch (RenderCommand(engine, mixer, seconds, sink, progress)) {
    case RenderStatus::ok:
      if (const FileWriteResult committed = file.Commit(); committed != FileWriteResult::ok)
        return failed(FromWrite(committed));
      return RenderFileResult::ok;
    case RenderStatus::badLength:
      return RenderFileResult::badLength;
    case RenderStatus::cancelled:
      return RenderFileResult::cancelled;
    case RenderStatus::writeFailed:
      break;
  }
  file.Discard();
  return failed(RenderFileResult::writeFailed);
}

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
    case RenderFileResult::ok:
    case RenderFileResult::cancelled:
      break;
  }
  return {};
}

}  // namespace sonimox
