// Load Sample's change of the Song: new frames for one Instrument, every sharer kept inside them.
#include "edit/sample_load.h"

#include <utility>

#include "edit/help_ids.h"
#include "edit/report_helpers.h"
#include "edit/sample_sharing.h"

namespace sonimox {

EditReport LoadSampleFrames(SongDoor& door, int instrument, std::vector<int16_t> frames, std::string name,
                            const AskYesNo& ask) {
  Song& song = door.song;
  if (instrument < 0 || instrument >= song.InstrumentCount()) return {};
  // The step keeps the frames the new ones replace.
  const UndoPlan plan = PlanUndo(door, song.Instr(instrument).sampleData.size() * sizeof(int16_t), ask);
  if (plan == UndoPlan::cancel) return {};
  EditStep step(door, "Load sample");
  if (plan == UndoPlan::withoutUndo) step.WithoutUndo();
  step.ReplaceSample(instrument, std::move(frames));
  step.AllSamplePlayback();
  step.InstrumentMember<&Instrument::sampleName>(instrument);
  Instrument& in = song.Instr(instrument);
  SetFixedString(in.sampleName, name);
  in.sharedSample = 0;
  in.startPoint = in.loopPoint = 0;
  in.endPoint = in.SampleFrames();
  in.loopFlg = in.bidirLoopFlg = 0;
  // Instruments that share this sample keep their points; the new frames may be fewer.
  ValidateSamplePoints(song);
  ResetChannels(door.engine);
  step.Commit();
  if (instrument == song.currentInstrument) ShowWholeSample(door.editor, in.SampleFrames());
  return reports::Done(kHelpSampleLoaded);
}

}  // namespace sonimox
