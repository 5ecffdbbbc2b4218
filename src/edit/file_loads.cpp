// Pattern, instrument and waveform files into the Song, each as one undo step.
#include "edit/file_loads.h"

#include <new>
#include <utility>

#include "edit/help_ids.h"
#include "edit/sample_sharing.h"
#include "edit/wave_ops.h"

namespace sonimox {

PatternReport AddLoadedPattern(SongDoor& door, std::vector<PatternCell> cells, std::string name) {
  Song& song = door.song;
  EditStep step(door, "Load pattern");
  try {
    // Reserve first: the appends below then cannot fail half way.
    song.patterns.reserve(song.patterns.size() + kPatternRows);
    song.patternNames.reserve(song.patternNames.size() + 1);
    step.InsertPattern(song.PatternCount(), std::move(cells), std::move(name));
  } catch (const std::bad_alloc&) {
    step.Cancel();
    PatternReport report;
    report.message = Bummer("Couldn't load pattern");
    return report;
  }
  song.currentPattern = song.PatternCount() - 1;
  PatternReport report;
  report.help = kHelpPatternLoaded;
  report.changed = step.Commit();
  report.resetCursor = true;
  report.refreshLists = true;
  return report;
}

EditReport AddLoadedInstrument(SongDoor& door, std::unique_ptr<Instrument> instrument) {
  Song& song = door.song;
  EditReport report;
  if (!instrument) return report;
  EditStep step(door, "Load instrument");
  try {
    song.instruments.reserve(song.instruments.size() + 1);
  } catch (const std::bad_alloc&) {
    step.Cancel();
    report.message = Bummer("Couldn't load instrument");
    return report;
  }
  step.InsertInstrument(song.InstrumentCount(), std::move(instrument));
  const int index = song.InstrumentCount() - 1;
  Instrument& loaded = song.Instr(index);
  if (loaded.sharedSample != 0) {
    // A file keeps the number of the Instrument whose sample it shared in the song it came from;
    // in this song that number may name no sample at all.
    const int named = loaded.sharedSample;
    step.AllSamplePlayback();
    ValidateSamplePoints(song);  // ends such a sharing and keeps the points inside what it plays
    if (loaded.sharedSample == 0)
      report.note = "Instrument loaded. It shared the sample of instrument " + std::to_string(named) +
                    ", which has no sample in this song: the sharing has been ended.";
  }
  song.currentInstrument = index;
  report.help = kHelpInstrumentLoaded;
  report.changed = step.Commit();
  return report;
}

EditReport SetWaveFromFile(SongDoor& door, const Wave& wave) {
  Song& song = door.song;
  const int instrument = song.currentInstrument;
  const int w = door.editor.currentWave;
  EditReport report;
  if (instrument < 0 || instrument >= song.InstrumentCount() || w < 0 || w >= kWaves) return report;
  {
    EditStep step(door, "Load waveform");
    step.Wave(instrument, w);
    song.Instr(instrument).waves[size_t(w)] = wave;
    report.changed = step.Commit();
  }
  PublishWave(door.engine, door.editor);
  report.help = kHelpWaveformLoaded;
  return report;
}

}  // namespace sonimox
