// New, rename and delete Instrument, keeping pattern cells and sample sharing consistent.
#include "edit/instrument_ops.h"

#include <algorithm>
#include <memory>

#include "edit/report_helpers.h"
#include "edit/sample_sharing.h"

namespace sonimox {

EditReport NewInstrument(PlaybackEngine& engine) {
  EngineLock lock(engine.lock);
  Song& song = engine.song;
  song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  song.currentInstrument = song.InstrumentCount() - 1;
  return reports::Done(90);
}

EditReport RenameInstrument(PlaybackEngine& engine, std::string_view text) {
  Song& song = engine.song;
  if (song.currentInstrument < 0 || size_t(song.currentInstrument) >= song.instruments.size()) return {};
  SetFixedString(song.Instr(song.currentInstrument).name, text);
  EditReport r;
  r.changed = true;
  return r;
}

EditReport DeleteInstrument(PlaybackEngine& engine, const AskYesNo& ask) {
  EngineLock lock(engine.lock);
  Song& song = engine.song;
  const int count = static_cast<int>(song.instruments.size());
  if (song.currentInstrument < 0 || song.currentInstrument >= count) return {};
  if (count == 1) return reports::Refusal("There should always be at least 1 instrument");

  const int index = song.currentInstrument;
  const int n = index + 1;  // its number in cells and in sharedSample
  const bool hasSample = song.Instr(index).HasSample();
  const bool shared = std::any_of(song.instruments.begin(), song.instruments.end(),
                                  [n](const auto& in) { return in->sharedSample == n; });
  if (hasSample && shared &&
      !ask({"Oh oh...",
            "The sample data associated with this instrument is also used by other instruments.\n"
            "By deleting this instrument, you will affect other instruments as well.\n"
            "Continue anyway?",
            MessageIcon::warning}))
    return {};
  const bool used = std::any_of(song.patterns.begin(), song.patterns.end(),
                                [n](const PatternCell& cell) { return cell.instrument == n; });
  if (used && !ask({"Oh oh...", "The instrument is still used in some of the patterns\nContinue anyway?",
                    MessageIcon::warning}))
    return {};

  for (PatternCell& cell : song.patterns) {
    if (cell.instrument == n)
      cell.instrument = 0;
    else if (cell.instrument > n)
      --cell.instrument;
  }
  // Only an Instrument with sample data can be shared; clearing every reference to n also keeps a
  // stale one from naming the Instrument that moves into its place.
  for (auto& in : song.instruments) {
    if (in->sharedSample == n)
      in->sharedSample = 0;
    else if (in->sharedSample > n)
      --in->sharedSample;
  }
  song.instruments.erase(song.instruments.begin() + index);
  if (song.currentInstrument >= song.InstrumentCount())
    song.currentInstrument = song.InstrumentCount() - 1;
  // Instruments that played the deleted sample now play their own (or none): bring their points inside it.
  ValidateSamplePoints(song);
  ResetChannels(engine);
  return reports::Done(89);
}

}  // namespace sonimox
