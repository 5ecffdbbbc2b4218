// The sample editor's files: Load Sample (from the open dialog or a dropped file: WAV, AIFF, FLAC or
// Ogg Vorbis), Save Sample (a WAV), and Delete Sample.
#include <optional>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "edit/sample_load.h"
#include "edit/sample_ops.h"
#include "files/wav_file.h"
#include "ui/help_messages.h"
#include "ui/prompts.h"
#include "ui/sample_editor.h"
#include "ui/screen_parts.h"

namespace sonimox {

namespace {

// The first local sample file among the dragged URLs (the kinds Load Sample offers); empty when
// there is none.
QString DroppedSample(const QMimeData* data) {
  return FirstDroppedFile(data, [](const std::string& path) { return IsSampleFileName(path); });
}

// The open or save dialog of Load and Save Sample. (Keys typed into it are its own: a screen takes
// keys only while it is itself the active window.)
std::optional<QString> AskWaveFile(AppContext& ctx, QWidget* parent, bool save) {
  const QString filter = QString::fromLatin1(save ? kWavFileFilter : kSampleOpenFilter);
  const QString extension = QString::fromLatin1(kWavDefaultExtension);
  return save ? ctx.prompts->SaveFile(parent, filter, extension)
              : ctx.prompts->OpenFile(parent, filter, extension);
}

}  // namespace

void SampleEditor::LoadSampleCommand() {
  AppContext& ctx = context();
  // Held through the file dialog, as a load always is: the output stays silent meanwhile.
  FileCommandHold hold(ctx.session);
  const std::optional<QString> path = AskWaveFile(ctx, this, false);
  if (path)
    LoadSampleFrom(*path);
  else
    FocusKeyCatcher();
}

void SampleEditor::LoadSampleFrom(const QString& path) {
  AppContext& ctx = context();
  FileCommandHold hold(ctx.session);
  LoadedSample loaded;
  const int code = ReadSampleFile(path.toStdString(), loaded);
  if (code != kWavOk) {
    // Whatever went wrong, the Instrument keeps the sample it had.
    Warn(SampleLoadMessage(code, path.toStdString(), loaded.problem));
    FocusKeyCatcher();
    return;
  }
  const EditReport report = LoadSampleFrames(ctx.session.door, ctx.session.song.currentInstrument, std::move(loaded.frames),
                                             std::move(loaded.name), AskUser());
  AfterOperation(report);
  // A file in another form says what it was.
  if (report.changed && !loaded.form.empty()) ShowHelpText(HelpBarLines(SampleConvertedText(loaded.form)));
}

void SampleEditor::SaveSampleCommand() {
  AppContext& ctx = context();
  {
    FileCommandHold hold(ctx.session);
    const std::optional<QString> path = AskWaveFile(ctx, this, true);
    if (path) {
      WriteFailure failure;
      const int code = SaveSampleFile(ctx.session.song, ctx.session.song.currentInstrument, path->toStdString(), &failure);
      if (code != kWavOk) Warn(WavResultMessage(code, failure));
    }
  }
  FocusKeyCatcher();  // the help bar stays as it was
}

void SampleEditor::DeleteSampleCommand() {
  AfterOperation(DeleteSample(context().session.door, AskUser()));
}

// A sample file loads a sample; a song or a module goes to every screen's drop.
void SampleEditor::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedSample(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    EditorScreen::dragEnterEvent(event);
}

void SampleEditor::dropEvent(QDropEvent* event) {
  const QString path = DroppedSample(event->mimeData());
  if (path.isEmpty()) return EditorScreen::dropEvent(event);
  event->acceptProposedAction();
  LoadSampleFrom(path);
}

}  // namespace sonimox
