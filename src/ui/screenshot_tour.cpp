// The screenshot tour: a timer walks the running tracker from picture to picture.
#include "ui/screenshot_tour.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "edit/help_ids.h"
#include "edit/instrument_ops.h"
#include "edit/replace_song.h"
#include "edit/sample_load.h"
#include "edit/sample_ops.h"
#include "edit/selections.h"
#include "edit/song_fields.h"
#include "edit/wave_ops.h"
#include "engine/engine_door.h"
#include "midi/midi_module.h"
#include "model/effect_types.h"
#include "ui/about_box.h"
#include "ui/editor_screen.h"
#include "ui/instrument_editor.h"
#include "ui/keyboard.h"
#include "ui/preferences_dialog.h"
#include "ui/splash_screen.h"
#include "ui/tracker_app.h"
#include "ui/wave_display.h"

namespace sonimox {

namespace {

constexpr const char* kScreenFiles[kScreenCount] = {"song_editor", "pattern_editor", "instrument_editor",
                                                    "sample_editor", "midi_module"};
// Long enough for the welcome message's first line to have faded in.
constexpr int kSettleMs = 1000;
constexpr int kTimeoutMs = 15000;

// A designed Instrument for the instrument editor's picture: its parameters, an arpeggio, two
// effect slots at work and preset waves to feed them, all set through the door as a user would.
void DesignInstrument(AppContext& ctx) {
  SongDoor& door = ctx.session.door;
  SelectInstrument(door, 0);
  RenameInstrument(door, "Soft Kick");
  NewInstrument(door);
  RenameInstrument(door, "Glass Pad");
  NewInstrument(door);
  RenameInstrument(door, "Wobble Bass");
  SelectInstrument(door, 1);
  ctx.session.editor.entryInstrument = 2;  // the pattern editor's instrument: the editor opens on it
  const int presets[][2] = {{1, 4}, {2, 6}, {3, 5}, {4, 7}};  // wave, preset: SAW, SINE, TRIANGLE, 3RD SINE
  for (const auto& [wave, preset] : presets) {
    door.editor.currentWave = wave;
    LoadPresetWave(door, preset);
  }
  const std::pair<SongField, int> values[] = {
      {SongField::wavelength, 128}, {SongField::masterVolume, 220}, {SongField::amWave, 4},
      {SongField::amSpd, 3},        {SongField::amLoopPoint, 128},  {SongField::panWave, 3},
      {SongField::panSpd, 2},       {SongField::panLoopPoint, 64},  {SongField::finetune, 2},
      {SongField::fmWave, 3},       {SongField::fmSpd, 4},          {SongField::fmDelay, 12},
      {SongField::arpeggio, 10},
  };
  for (const auto& [field, value] : values) SetValue(door, {field}, value);
  SetValue(door, {SongField::arpeggioStep, 7}, 5);
  SetValue(door, {SongField::arpeggioStep, 15}, -2);
  // Slot 1 morphs the saw into the sine, slot 0 (on display) sweeps a lowpass over the drawn wave.
  door.editor.currentEffect = 1;
  const std::pair<SongField, int> morph[] = {{SongField::effectType, int(WaveEffectType::Morph)},
                                             {SongField::destWave, 1},
                                             {SongField::srcWave1, 1},
                                             {SongField::srcWave2, 2},
                                             {SongField::oscWave, 4},
                                             {SongField::oscSpeed, 3},
                                             {SongField::variable1, 90}};
  for (const auto& [field, value] : morph) SetValue(door, {field}, value);
  door.editor.currentEffect = 0;
  const std::pair<SongField, int> lowpass[] = {{SongField::effectType, int(WaveEffectType::Lowpass)},
                                               {SongField::destWave, 0},
                                               {SongField::srcWave1, 0},
                                               {SongField::oscWave, 3},
                                               {SongField::oscSpeed, 5},
                                               {SongField::variable1, 120},
                                               {SongField::variable2, 40},
                                               {SongField::resetEffect, 1}};
  for (const auto& [field, value] : lowpass) SetValue(door, {field}, value);
  door.editor.currentWave = 0;
}

// Draws wave 1 in the open instrument editor's display with the mouse: a curve through points of
// two partials, one move every eight columns, as a hand draws it.
void DrawTourWave(EditorScreen* screen) {
  auto* editor = dynamic_cast<InstrumentEditor*>(screen);
  if (!editor) return;
  WaveDisplay* display = editor->waveDisplay();
  const auto row = [](int x) {
    const double t = x * 6.28318530718 / 256;
    return int(128 - 90 * std::sin(t) - 30 * std::sin(3 * t + 0.6));
  };
  display->PressAt(QPoint(0, row(0)));
  for (int x = 8; x <= 256; x += 8) display->MoveTo(QPoint(std::min(x, 255), row(std::min(x, 255))));
  display->Release();
  editor->RefreshControls();
}

template <class T>
T* Front() {
  return dynamic_cast<T*>(QApplication::activeModalWidget());
}

class Tour {
 public:
  Tour(AppContext& ctx, QString dir) : ctx_(ctx), dir_(std::move(dir)) {}

  void Add(std::function<bool()> ready, std::function<void()> act) { steps_.push_back({ready, act}); }
  void Start() {
    clock_.start();
    QTimer::singleShot(10, [this] { Poll(); });
  }
  // Saved as DIR/<name>.png, or DIR/<name>@2x.png on a screen of twice the pixel density.
  bool Save(QWidget* w, const char* name) {
    const qreal ratio = w->devicePixelRatioF();
    const QString suffix = ratio == 1.0 ? QString() : QStringLiteral("@%1x").arg(ratio);
    const bool ok = w->grab().save(dir_ + "/" + name + suffix + ".png");
    if (!ok) failed_ = true;
    return ok;
  }
  bool failed() const { return failed_ || next_ < steps_.size(); }
  qint64 sinceStep() const { return clock_.elapsed(); }

 private:
  void Poll() {
    if (next_ >= steps_.size()) return;
    if (!steps_[next_].first()) {
      if (clock_.elapsed() > kTimeoutMs) {
        failed_ = true;
        ctx_.shell.nextScreen = kEndProgram;
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
      }
      QTimer::singleShot(10, [this] { Poll(); });
      return;
    }
    auto act = steps_[next_++].second;
    clock_.restart();
    QTimer::singleShot(10, [this] { Poll(); });
    act();
  }

  AppContext& ctx_;
  QString dir_;
  std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps_;
  size_t next_ = 0;
  QElapsedTimer clock_;
  bool failed_ = false;
};

// The sample editor's picture: Instrument 1 holds a plucked string (Karplus-Strong, 441 Hz,
// 1.5 s) with its start, loop and end points inside the sample and the loop on.
void SetUpSampleEditor(AppContext& ctx) {
  constexpr int kPeriod = 100, kFrames = 66150;
  std::vector<int16_t> frames(kFrames);
  uint32_t seed = 12345;
  std::vector<double> string(kPeriod);
  for (double& v : string) {
    seed = seed * 214013u + 2531011u;
    v = double((seed >> 16) & 0x7FFF) / 16384.0 - 1.0;
  }
  double last = 0;
  for (int n = 0; n < kFrames; ++n) {
    double& v = string[size_t(n % kPeriod)];
    const double next = 0.998 * (v + last) / 2;
    last = v;
    v = next;
    frames[size_t(n)] = static_cast<int16_t>(std::clamp(v * 60000.0, -32000.0, 32000.0));
  }
  LoadSampleFrames(ctx.session.door, ctx.session.song.currentInstrument, std::move(frames),
                   "/home/musician/samples/pluck_a4.wav");
  SetSamplePoint(ctx.session.door, SamplePoint::end, 58000);
  SetSamplePoint(ctx.session.door, SamplePoint::loop, 31000);
  SetSamplePoint(ctx.session.door, SamplePoint::start, 1800);
  SetLoopFlag(ctx.session.door, true);
}

// The MIDI module as a musician sets it up: a few Instruments, several MIDI channels playing them
// on reserved channels with echo.
void SetUpMidiModule(AppContext& ctx) {
  Song song;
  NewSong(song);
  InstallDefaultArpeggioTables(song);
  const char* names[] = {"Grand Piano", "Fretless Bass", "Warm Strings",
                         "Saw Lead",    "Glass Bells",   "Drum Kit"};
  SetFixedString(song.Instr(0).name, names[0]);
  for (size_t i = 1; i < std::size(names); ++i) {
    song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
    SetFixedString(song.instruments.back()->name, names[i]);
  }
  ReplaceSong(ctx.session.door, std::move(song), {.restartSound = false});
  MidiState& midi = ctx.midi;
  midi.setups[0] = {.active = 1, .instrumentIndex = 0, .programChange = 1, .echoLevel = 40};
  midi.setups[1] = {.active = 1, .instrumentIndex = 1, .echoLevel = 0};
  midi.setups[2] = {
      .active = 1, .instrumentIndex = 2, .programChange = 1, .controlChange = 1, .echoLevel = 96};
  midi.setups[3] = {.active = 0, .instrumentIndex = 3, .echoLevel = 20};
  midi.setups[9] = {.active = 1, .instrumentIndex = 5, .controlChange = 1, .echoLevel = 12};
  const int reserved[][2] = {{0, 4}, {1, 2}, {2, 4}, {3, 1}, {9, 3}};
  for (const auto& r : reserved) SetReservedChannels(midi, r[0], r[1]);
  SetMidiEchoDelay(ctx.session.engine, 11025);
  SetMidiAmplification(ctx.session.engine, 180);
}

// A song arranged in the song editor: named patterns laid out on six lanes, the start, loop and end
// positions on the ruler, the playing position between them and the song cursor on a block.
void SetUpSongEditor(AppContext& ctx) {
  Song song;
  NewSong(song);
  InstallDefaultArpeggioTables(song);
  song.patternNames = {"Empty", "Intro", "Bassline", "Drums A", "Drums B", "Lead", "Chords", "Break"};
  song.patterns.assign(song.patternNames.size() * kPatternRows, PatternCell{});
  Subsong& sub = song.subsongs[0];
  SetFixedString(sub.name, "Main theme");
  const int lanes[][7] = {{1, 2, 3, 4, 5, 6, 7}, {2, 3, 4, 5, 6, 7, 1}, {3, 4, 5, 6, 7, 1, 2},
                          {4, 5, 6, 7, 1, 2, 3}, {5, 6, 7, 1, 2, 3, 4}, {6, 7, 1, 2, 3, 4, 5}};
  const int lengths[] = {64, 64, 16, 48, 64, 32, 32};
  for (size_t c = 0; c < std::size(lanes); ++c)
    for (size_t k = 0; k < std::size(lengths); ++k)
      sub.layout[c][k] = LayoutEntry{int16_t(lanes[c][k]), int16_t(lengths[(k + c) % std::size(lengths)])};
  sub.layout[6][0] = LayoutEntry{0, 32};
  sub.layout[6][1] = LayoutEntry{5, 64};
  sub.channelCount = 6;
  sub.bpm = 132;
  sub.startBar = 1;
  sub.loopBar = 2;
  sub.loopRow = 16;
  sub.endBar = 5;
  sub.endRow = 32;
  sub.echo[0] = 40;
  song.currentPattern = 1;
  ReplaceSong(ctx.session.door, std::move(song), {.restartSound = false});
  ctx.session.editor.songCursor = LayoutPoint{140, 40};
  SetSongPosition(ctx.session.engine, 3, 24);
}

// A song whose current pattern holds a lead line with notes, pitch-bends and commands, as a musician
// leaves it in the pattern editor.
void SetUpPatternEditor(AppContext& ctx) {
  Song song;
  NewSong(song);
  InstallDefaultArpeggioTables(song);
  const char* instruments[] = {"Saw Lead", "Deep Bass", "Soft Pad"};
  SetFixedString(song.Instr(0).name, instruments[0]);
  for (size_t i = 1; i < std::size(instruments); ++i) {
    song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
    SetFixedString(song.instruments.back()->name, instruments[i]);
  }
  song.patternNames = {"Empty", "Lead riff", "Bassline", "Pad chords", "Breakdown"};
  song.patterns.assign(song.patternNames.size() * kPatternRows, PatternCell{});
  auto cell = [&song](int row) -> PatternCell& { return song.Cell(1, row); };
  // note, param, instrument, bendSpeed, command
  cell(0) = {60, 0, 1, 0, 0};
  cell(2) = {0, 180, 0, 0, 4};    // CHNG MASTER VOL
  cell(4) = {63, 0, 1, 0, 0};
  cell(6) = {0, 67, 0, 4, 1};     // bend up to G-5
  cell(8) = {67, 3, 1, 0, 2};     // CHNG WAVEFORM
  cell(10) = {0, 60, 0, -6, 1};   // bend down to C-5
  cell(12) = {65, 0, 1, 0, 0};
  cell(14) = {0, 8, 0, 0, 13};    // CHNG ARPEGGIO
  cell(16) = {72, 0, 3, 0, 0};
  cell(18) = {0, 2, 0, 0, 6};     // CHNG AMSPD
  cell(20) = {70, 0, 1, 0, 0};
  cell(22) = {0, 72, 0, 2, 1};
  cell(24) = {67, 0, 1, 0, 0};
  cell(26) = {0, 140, 0, 0, 74};  // CHNG BPM
  cell(28) = {63, 64, 1, 0, 20};  // CHNG EFF#1 FXSPEED
  cell(30) = {0, 55, 0, -12, 1};
  song.currentPattern = 1;
  ReplaceSong(ctx.session.door, std::move(song), {.restartSound = false});
}

}  // namespace

int RunScreenshotTour(AppContext& ctx, const QString& dir) {
  QDir().mkpath(dir);
  Tour tour(ctx, dir);
  auto screenReady = [&tour](int id) {
    return [&tour, id] {
      auto* s = Front<EditorScreen>();
      return s && s->screenId() == id && tour.sinceStep() > kSettleMs;
    };
  };
  tour.Add([] { return Front<SplashScreen>() != nullptr; }, [&] {
    tour.Save(Front<SplashScreen>(), "splash");
    Front<SplashScreen>()->accept();
  });
  tour.Add(screenReady(kSongEditor), [&] {
    tour.Save(Front<EditorScreen>(), kScreenFiles[kSongEditor]);
    Front<EditorScreen>()->ShowPreferences();
  });
  tour.Add([&] { return Front<PreferencesDialog>() && tour.sinceStep() > 200; }, [&] {
    tour.Save(Front<PreferencesDialog>(), "preferences");
    Front<PreferencesDialog>()->accept();
  });
  tour.Add([] { return Front<EditorScreen>() != nullptr; }, [] { Front<EditorScreen>()->ShowAbout(); });
  tour.Add([&] { return Front<AboutBox>() && tour.sinceStep() > 200; }, [&] {
    tour.Save(Front<AboutBox>(), "about");
    Front<AboutBox>()->accept();
  });
  tour.Add([] { return Front<EditorScreen>() != nullptr; },
           [&ctx] {
             SetUpSongEditor(ctx);
             Front<EditorScreen>()->SongChanged();
             Front<EditorScreen>()->ShowHelp(kHelpSongLoaded);
           });
  tour.Add(screenReady(kSongEditor), [&] {
    tour.Save(Front<EditorScreen>(), "song_editor_with_song");
    SetUpPatternEditor(ctx);
    Front<EditorScreen>()->HandOver(kPatternEditor);
  });
  // The cursor on a pitch-bend's destination, a few rows down.
  tour.Add(screenReady(kPatternEditor), [] {
    auto* screen = Front<EditorScreen>();
    for (int i = 0; i < 10; ++i) screen->KeyPressed(KeyStroke{vk::kDown, vk::kDown});
    for (int i = 0; i < 4; ++i) screen->KeyPressed(KeyStroke{vk::kRight, vk::kRight});
  });
  for (int id = kPatternEditor; id < kScreenCount; ++id) {
    if (id == kSampleEditor)
      tour.Add(screenReady(id), [&] {
        ctx.session.editor.sampleSelection = {12000, 21000};
        Front<EditorScreen>()->SongChanged();
      });
    tour.Add(screenReady(id), [&, id] {
      if (id == kInstrumentEditor) DrawTourWave(Front<EditorScreen>());
      tour.Save(Front<EditorScreen>(), kScreenFiles[id]);
      if (id + 1 < kScreenCount) {
        if (id + 1 == kInstrumentEditor) DesignInstrument(ctx);
        if (id + 1 == kSampleEditor) SetUpSampleEditor(ctx);
        if (id + 1 == kMidiModule) SetUpMidiModule(ctx);
        Front<EditorScreen>()->HandOver(ScreenId(id + 1));
      } else {
        ctx.shell.nextScreen = kEndProgram;
        Front<EditorScreen>()->done(0);
      }
    });
  }
  ctx.autosaveFolder.clear();  // the tour neither offers nor writes autosaves
  TrackerApp app(ctx, CreateScreen, [] { return std::unique_ptr<QSettings>(); });
  tour.Start();
  app.Run();
  return tour.failed() ? 1 : 0;
}

}  // namespace sonimox
