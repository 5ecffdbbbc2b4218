// A session: one Song with everything that works on it — the playback engine, the editors' shared
// state, the door every change goes through (with its undo history and the saved/unsaved count)
// and the sound output the engine plays through. The tracker holds one; the command-line tool, the
// tests and the soak make their own. It needs no display, sound device or MIDI system: whoever
// owns it chooses the output.
#pragma once

#include <functional>
#include <memory>

#include "edit/editor_state.h"
#include "edit/song_door.h"
#include "engine/engine.h"
#include "engine/sound_output.h"
#include "model/song.h"

namespace sonimox {

class Session {
 public:
  // Makes the sound output for the session's engine; without one the session plays through an
  // EngineOnlySoundOutput (nothing is heard, starting always works).
  using MakeOutput = std::function<std::unique_ptr<SoundOutput>(PlaybackEngine&)>;

  // Starts as the tracker starts: a new Song (ReplaceWithNewSong), no sound output running.
  explicit Session(const MakeOutput& makeOutput = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Song song;
  PlaybackEngine engine{song};
  EditorState editor;

 private:
  std::unique_ptr<SoundOutput> output_;

 public:
  // Every change of the Song goes through here; it keeps the undo history.
  SongDoor door;

  SoundOutput& sound() { return *output_; }
  const SoundOutput& sound() const { return *output_; }

  // The saved/unsaved state: whether the Song has changes since it was last saved or loaded.
  bool Unsaved() const { return door.changeCount != 0; }
  // The Song was written to a song file: nothing is unsaved.
  void MarkSaved() { door.MarkSaved(); }
  // The Song holds work that is in no song file (an autosave restored into it).
  void MarkUnsaved() { door.MarkUnsaved(); }
};

}  // namespace sonimox
