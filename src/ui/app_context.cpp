// The shared context: the engine lock held across screen changes and the audio restart.
#include "ui/app_context.h"

#include <QWidget>

#include "platform/sdl_sound_output.h"
#include "ui/autosave_keeper.h"
#include "ui/keyboard.h"
#include "ui/prompts.h"

namespace sonimox {

AppContext::AppContext()
    : audio(std::make_unique<SdlSoundOutput>(engine)),
      door(engine, editor, *audio),
      midiInputs(std::make_unique<NoMidiInputs>()),
      autosaveFolder(AutosaveFolder()) {}

AppContext::~AppContext() {
  RemoveKeyboardFilter(*this);
  while (lockHolds_ > 0) ReleaseEngineLock();
}

void AppContext::HoldEngineLock() {
  engine.lock.lock();
  ++lockHolds_;
}

void AppContext::ReleaseEngineLock() {
  if (lockHolds_ == 0) return;
  --lockHolds_;
  engine.lock.unlock();
}

int AppContext::StartAudioReporting(QWidget* parent) {
  audio->SetLatency(settings.latencyBytes);
  const int code = audio->Start();
  ReportSoundResult(parent, code);
  return code;
}

int AppContext::RestartAudio(QWidget* parent, bool resetChannels) {
  audio->SetLatency(settings.latencyBytes);
  const int code = RestartSound(*audio, engine, engine.channelsInUse, resetChannels);
  ReportSoundResult(parent, code);
  return code;
}

void AppContext::ReportSoundResult(QWidget* parent, int code) {
  if (code != 0 && prompts)
    prompts->Message(parent, QString::fromStdString(audio->ErrorText(code)), QString::fromLatin1(kSoundCaption),
                     PromptIcon::Warning);
}

}  // namespace sonimox
