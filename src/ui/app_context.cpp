// The shared context: the engine lock held across screen changes and the audio restart.
#include "ui/app_context.h"

#include <QObject>
#include <QWidget>

#include "platform/sdl_sound_output.h"
#include "ui/autosave_run.h"
#include "ui/keyboard.h"
#include "ui/prompts.h"

namespace sonimox {

// The session is given a factory that builds the SDL sound output for its engine.
AppContext::AppContext()
    : session([](PlaybackEngine& engine) { return std::make_unique<SdlSoundOutput>(engine); }),
      midiInputs(std::make_unique<NoMidiInputs>()),
      autosaveFolder(AutosaveFolder()) {}

AppContext::~AppContext() {
  midiInputs.reset();  // no notification comes from the driver's thread any more
  RemoveKeyboardFilter(keyboard);
  while (lockHolds_ > 0) ReleaseEngineLock();
}

// Each hold must be matched by one release. The count lets the destructor release any holds still
// open.
void AppContext::HoldEngineLock() {
  session.engine.lock.lock();
  ++lockHolds_;
}

void AppContext::ReleaseEngineLock() {
  // A release with no hold counted does nothing, rather than unlocking the lock.
  if (lockHolds_ == 0) return;
  --lockHolds_;
  session.engine.lock.unlock();
}

UserMessage AppContext::OpenMidiInputs() {
  // The post object is made once and reused by later opens.
  if (!midiPost_) midiPost_ = std::make_unique<QObject>();
  QObject* post = midiPost_.get();
  // The driver's thread only queues a call onto `post`'s thread. If `post` is destroyed first, Qt
  // drops the queued call.
  return midiInputs->Open(midi, [this, post] {
    QMetaObject::invokeMethod(
        post,
        [this] {
          // midiWindow is read when the call is delivered, so the events go to whichever screen is
          // current then, or to none.
          if (midiWindow) midiWindow->MidiEventsQueued();
        },
        Qt::QueuedConnection);
  });
}

int AppContext::StartAudioReporting(QWidget* parent) {
  // The latency is set before Start so that the start uses it.
  session.sound().SetLatency(settings.latencyBytes);
  const int code = session.sound().Start();
  ReportSoundResult(parent, code);
  return code;
}

int AppContext::RestartAudio(QWidget* parent, bool resetChannels) {
  session.sound().SetLatency(settings.latencyBytes);
  const int code = RestartSound(session.sound(), session.engine, session.engine.channelsInUse, resetChannels);
  ReportSoundResult(parent, code);
  return code;
}

void AppContext::ReportSoundResult(QWidget* parent, int code) {
  // Code 0 is success. Without prompts, nothing is shown.
  if (code != 0 && prompts) prompts->Message(parent, session.sound().StartMessage(code));
}

}  // namespace sonimox
