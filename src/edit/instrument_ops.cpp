// New, rename and delete Instrument, keeping pattern cells and sample sharing consistent.
#include "edit/instrument_ops.h"

#include <algorithm>
#include <memory>
#include <new>

#include "edit/report_helpers.h"
#include "edit/sample_sharing.h"

namespace sonimox {

namespace {

bool CurrentInstrumentExists(const Song& song) {
  return song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
}

}  // namespace

EditReport NewInstrument(SongDoor& door) {
  Song& song = door.song;
  EditStep step(door, "New instrument");
  try {
    step.InsertInstrument(song.InstrumentCount(), std::make_unique<Instrument>(InstrumentTemplate()));
  } catch (const std::bad_alloc&) {
    step.Cancel();
    return {};
  }
  song.currentInstrument = song.InstrumentCount() - 1;
  step.Commit();
  return reports::Done(kHelpInstrumentCreated);
}

EditReport RenameInstrument(SongDoor& door, std::string_view text) {
  Song& song = door.song;
  if (!CurrentInstrumentExists(song)) return {};
  EditStep step(door, "Rename instrument");
  step.InstrumentMember<&Instrument::name>(song.currentInstrument);
  SetFixedString(song.Instr(song.currentInstrument).name, text);
  step.Commit();
  EditReport r;
  r.changed = true;
  return r;
}

EditReport DeleteInstrument(SongDoor& door, const AskYesNo& ask) {
  // Held through the questions: the timer renders nothing while they are open.
  EngineLock lock(door.engine.lock);
  Song& song = door.song;
  const int count = song.InstrumentCount();
  if (!CurrentInstrumentExists(song)) return {};
  if (count == 1) return reports::Refusal("There should always be at least 1 instrument");

  const int index = song.currentInstrument;
  const int n = index + 1;  // its number in cells and in sharedSample
  const bool hasSample = song.Instr(index).HasSample();
  const bool shared = std::any_of(song.instruments.begin(), song.instruments.end(),
                                  [n](const auto& in) { return in->sharedSample == n; });
  if (hasSample && shared &&
      !ask({kConfirmCaption,
            "The sample data associated with this instrument is also used by other instruments.\n"
            "By deleting this instrument, you will affect other instruments as well.\n"
            "Continue anyway?",
            MessageIcon::warning}))
    return {};
  const bool used = std::any_of(song.patterns.begin(), song.patterns.end(),
                                [n](const PatternCell& cell) { return cell.instrument == n; });
  if (used && !ask({kConfirmCaption, "The instrument is still used in some of the patterns\nContinue anyway?",
                    MessageIcon::warning}))
    return {};

  // The step keeps the deleted Instrument, its sample with it.
  const UndoPlan plan =
      PlanUndo(door, sizeof(Instrument) + song.Instr(index).sampleData.size() * sizeof(int16_t), ask);
  if (plan == UndoPlan::cancel) return {};
  EditStep step(door, "Delete instrument");
  if (plan == UndoPlan::withoutUndo) step.WithoutUndo();
  step.AllCells();
  for (PatternCell& cell : song.patterns) {
    if (cell.instrument == n)
      cell.instrument = 0;
    else if (cell.instrument > n)
      --cell.instrument;
  }
  // Only an Instrument with sample data can be shared; clearing every reference to n also keeps a
  // stale one from naming the Instrument that moves into its place.
  step.AllSamplePlayback();
  for (auto& in : song.instruments) {
    if (in->sharedSample == n)
      in->sharedSample = 0;
    else if (in->sharedSample > n)
      --in->sharedSample;
  }
  step.RemoveInstrument(index);
  if (song.currentInstrument >= song.InstrumentCount()) song.currentInstrument = song.InstrumentCount() - 1;
  // Instruments that played the deleted sample now play their own (or none): bring their points inside it.
  step.AllSamplePlayback();
  ValidateSamplePoints(song);
  step.Commit();
  ResetChannels(door.engine);
  return reports::Done(kHelpInstrumentDeleted);
}

}  // namespace sonimox
