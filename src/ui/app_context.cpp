// The shared context: the engine lock held across screen changes and the audio restart.
#include "ui/app_context.h"

#include <QWidget>

#include "ui/keyboard.h"
#include "ui/prompts.h"
#include "ui/sdl_sound_output.h"

namespace sonimox {

AppContext::AppContext()
    : audio(std::make_unique<SdlSoundOutput>(engine)), midiInputs(std::make_unique<NoMidiInputs>()) {}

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
  const int code = audio->Start(settings.latencyBytes);
  if (code != 0 && prompts)
    prompts->Message(parent, QString::fromStdString(audio->ErrorText(code)), QStringLiteral("bummer..."),
                     PromptIcon::Warning);
  return code;
}

int AppContext::RestartAudio(QWidget* parent, bool resetChannels) {
  EngineLock lock(engine.lock);
  audio->Stop();
  if (resetChannels) ResetChannels(engine);
  return StartAudioReporting(parent);
}

}  // namespace sonimox
