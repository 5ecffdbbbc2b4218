// The session: a new Song with its engine, editor state, door and sound output.
#include "edit/session.h"

#include "edit/replace_song.h"

namespace sonimox {

Session::Session(const MakeOutput& makeOutput)
    : output_(makeOutput ? makeOutput(engine) : std::make_unique<EngineOnlySoundOutput>()),
      door(engine, editor, *output_) {
  ReplaceWithNewSong(door);
}

// The output goes before the engine and the Song it may be rendering from (members end in reverse).
Session::~Session() = default;

}  // namespace sonimox
