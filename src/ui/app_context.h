// Everything the tracker's screens share: the Song, the engine, the editors' state, the settings,
// the shell's screen bookkeeping, the keyboard state, the help bar and the outside services.
// One instance, owned by TrackerApp and handed to every screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QString>

#include "edit/session.h"
#include "midi/midi_input_source.h"
#include "midi/midi_module.h"
#include "ui/file_folders.h"
#include "ui/help_bar.h"
#include "ui/keyboard.h"

namespace sonimox {

class AutosaveRun;
class EditorScreen;
class Prompts;

inline constexpr int32_t kDefaultAutosaveMinutes = 2;
inline constexpr int32_t kMaxAutosaveMinutes = 120;
// The memory the undo history may keep, in MB.
inline constexpr int32_t kDefaultUndoMegabytes = int32_t(kDefaultUndoBudget >> 20);
inline constexpr int32_t kMinUndoMegabytes = 16;
inline constexpr int32_t kMaxUndoMegabytes = 4096;

// The persistent settings ("latency", "polymode", "annoyoffflg", "nopopupflg", "autosave" and
// "undomemory").
struct Settings {
  int32_t latencyBytes = 27648;
  int32_t polyphonicKeyboard = 0;
  int32_t helpBarDisabled = 0;
  int32_t popupHelpDisabled = 0;
  int32_t autosaveMinutes = kDefaultAutosaveMinutes;  // 0: no autosave
  int32_t undoMegabytes = kDefaultUndoMegabytes;
};
// The undo history's budget the settings give.
inline size_t UndoBudgetBytes(const Settings& settings) {
  return size_t(settings.undoMegabytes) << 20;
}

inline constexpr int32_t kLatencyShort = 6960;
inline constexpr int32_t kLatencyMedium = 27648;
inline constexpr int32_t kLatencyLong = 55296;

enum ScreenId : int32_t {
  kEndProgram = -1,
  kSongEditor = 0,
  kPatternEditor = 1,
  kInstrumentEditor = 2,
  kSampleEditor = 3,
  kMidiModule = 4,
};
inline constexpr int kScreenCount = 5;

// A window rectangle shared by all screens; left -1 means no screen has been placed yet.
struct ScreenRect {
  int32_t left = -1, top = -1, right = -1, bottom = -1;
  bool operator==(const ScreenRect&) const = default;
};

struct ShellState {
  int32_t nextScreen = kSongEditor;
  int32_t previousScreen = kSongEditor;
  ScreenRect screenRect;
  int16_t splashPending = 1;
  int32_t largeFonts = 0;
  int16_t dialogUnitHeight = 16;
  // A song or module named on the command line: the first screen opens it once it shows.
  std::string startFile;
};

// What is told that MIDI events were queued: the screen that takes MIDI.
class MidiTarget {
 public:
  virtual ~MidiTarget() = default;
  // Called on the user-interface thread (the screens' WM_USER+2).
  virtual void MidiEventsQueued() = 0;
};

struct AppContext {
  AppContext();
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The Song, its engine, the editors' state, the door every change goes through and the sound
  // output (the SDL sound device).
  Session session;
  Settings settings;
  ShellState shell;
  KeyboardState keyboard;
  HelpBar helpBar;
  // The MIDI queue, devices and module settings.
  MidiState midi;
  MidiTarget* midiWindow = nullptr;  // the screen notified of queued MIDI events

  // The folder each kind of file dialog opens in, kept in the settings.
  FileFolders fileFolders;
  std::unique_ptr<Prompts> prompts;
  std::unique_ptr<MidiInputSource> midiInputs;
  // The autosave of unsaved changes, from start-up to shutdown, in this folder (the user's state
  // folder; empty: no autosave).
  QString autosaveFolder;
  std::unique_ptr<AutosaveRun> autosave;
  // Set when a termination signal arrived: the program is ending, nothing is asked any more.
  bool terminating = false;

  // The engine lock as the user-interface thread holds it across a screen change: taken by a
  // hand-over (or the screen loop), released when the next screen has finished opening.
  void HoldEngineLock();
  // Releases one hold; does nothing when the UI thread holds none.
  void ReleaseEngineLock();
  int engineLockHolds() const { return lockHolds_; }

  // Opens the MIDI inputs (midiInputs). Their notification, on the driver's thread, only posts:
  // the user-interface thread then hands the queued events to midiWindow, if there is one. Returns
  // the message to show (caption "Midi error"), empty when there is none.
  UserMessage OpenMidiInputs();

  // StartAudio with the current latency; a non-zero result is shown (caption "bummer...").
  int StartAudioReporting(class QWidget* parent);
  // The audio restart with the current latency and channels in use: with the lock held, StopAudio,
  // optionally ResetChannels, StartAudio; a non-zero result is shown.
  int RestartAudio(class QWidget* parent, bool resetChannels);
  // Shows the sound output's warning for a non-zero start code (caption "bummer...").
  void ReportSoundResult(class QWidget* parent, int code);

 private:
  int lockHolds_ = 0;
  // Receives the MIDI notifications on the user-interface thread; a notification still queued when
  // the context goes is dropped with it.
  std::unique_ptr<class QObject> midiPost_;
};

}  // namespace sonimox
