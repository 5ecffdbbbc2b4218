// The instrument editor's wave display: its pixels, drawing with the mouse, and the wave it shows
// while the engine renders a note of the Instrument in real time (SDL's dummy driver). The last
// case is also the ThreadSanitizer check of the display against the rendering engine
// (scripts/tsan runs it in a TSan build).
#include <QtTest>

#include "edit/wave_ops.h"
#include "engine/voice.h"
#include "model/effect_types.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/instrument_editor.h"
#include "ui/keyboard.h"
#include "ui/scripted_prompts.h"
#include "ui/wave_display.h"

using namespace sonimox;

// Qt is not built for ThreadSanitizer: its own threads (the pool that paints large images, the test
// watchdog) hand memory to each other through synchronisation TSan cannot see. Calls out of Qt's
// libraries are left unchecked; this program's accesses to the engine and the waves are all checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so\ncalled_from_lib:libQt6Gui.so\ncalled_from_lib:libQt6Test.so\n";
}

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// Whether the picture shows exactly `wave`: in each column one white pixel, at the point's row.
QString Mismatch(const QImage& picture, const Wave& wave) {
  for (int x = 0; x < kWaveDisplaySize; ++x)
    for (int y = 0; y < kWaveDisplaySize; ++y) {
      const bool white = picture.pixel(x, y) == kWhite;
      if (white != (y == WaveRow(wave[size_t(x)])))
        return QStringLiteral("column %1 row %2 is %3").arg(x).arg(y).arg(white ? "white" : "black");
    }
  return {};
}

}  // namespace

class WaveDisplayTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<InstrumentEditor> screen;
  WaveDisplay* display = nullptr;

  // Mouse events as the window system delivers them, at client points of the display.
  QPoint At(int x, int y) const {
    return display->geometry().topLeft() + display->contentsRect().topLeft() + QPoint(x, y);
  }
  void PressAt(int x, int y) { QTest::mousePress(screen->windowHandle(), Qt::LeftButton, {}, At(x, y)); }
  void MoveTo(int x, int y) { QTest::mouseMove(screen->windowHandle(), At(x, y)); }
  void ReleaseAt(int x, int y) { QTest::mouseRelease(screen->windowHandle(), Qt::LeftButton, {}, At(x, y)); }
  Wave& Stored() { return ctx->session.song.Instr(0).waves[size_t(ctx->session.editor.currentWave)]; }
  void Key(int code) { screen->KeyPressed(KeyStroke{code, code, false, false, false}); }
  int LastNoteChannel() {
    EngineLock hold(ctx->session.engine.lock);
    return ctx->session.engine.lastNoteChannel;
  }
  Wave WorkingWave(int channel, int wave) {
    EngineLock hold(ctx->session.engine.lock);
    return ctx->session.engine.channels[size_t(channel)].workWaves[size_t(wave)];
  }

  // Wave 0 is played and filtered from wave 1 (a saw) by a FILTER slot whose centre frequency wave
  // 3 (a sine) sweeps, so the working wave keeps changing while a note sounds.
  void MakeFilteredInstrument() {
    EngineLock hold(ctx->session.engine.lock);
    Instrument& in = ctx->session.song.Instr(0);
    in.waves[0] = PresetWaves()[6].points;
    in.waves[1] = PresetWaves()[4].points;
    in.waves[2] = PresetWaves()[6].points;
    EffectSlot& slot = in.effects[0];
    slot.type = int(WaveEffectType::Filter);
    slot.destWave = 0;
    slot.srcWave1 = 1;
    slot.oscWave = 3;
    slot.oscSpeed = 9;
    slot.variable1 = 60;
    slot.variable2 = 20;
  }

 private slots:
  void init() {
    ctx = std::make_unique<AppContext>();
    ctx->prompts = std::make_unique<ScriptedPrompts>();
    ctx->helpBar.Create(16);
    ctx->shell.splashPending = 0;
    ctx->session.engine.channelsInUse = 4;
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    QCOMPARE(ctx->StartAudioReporting(nullptr), 0);
    screen = std::make_unique<InstrumentEditor>(*ctx);
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    display = screen->waveDisplay();
    screen->waveTimer().stop();  // the cases refresh when they mean to
  }
  void cleanup() {
    screen->CloseScreen();
    screen.reset();
    ctx.reset();
  }

  void rowsMapValuesTopToBottomAndRefreshesRedrawWhatChanged() {
    Wave& wave = Stored();
    wave[0] = -32768;
    wave[1] = -32640;
    wave[2] = -1;
    wave[3] = 0;
    wave[4] = 32767;
    display->Refresh(true);
    QCOMPARE(Mismatch(display->picture(), wave), QString());
    QCOMPARE(display->picture().pixel(0, 0), kWhite);
    QCOMPARE(display->picture().pixel(1, 0), kWhite);
    QCOMPARE(display->picture().pixel(2, 127), kWhite);
    QCOMPARE(display->picture().pixel(3, 128), kWhite);
    QCOMPARE(display->picture().pixel(4, 255), kWhite);
    // The incremental refresh moves the changed columns' pixels and leaves no trace behind.
    wave[3] = 20000;
    wave[200] = -20000;
    display->Refresh(false);
    QCOMPARE(display->picture().pixel(3, 128), kBlack);
    QCOMPARE(Mismatch(display->picture(), wave), QString());
    // The widget shows the picture inside its frame.
    const QImage shown = display->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(display->contentsRect()), display->picture());
  }

  void clicksAtTheTopAndBottomWriteTheExtremes() {
    PressAt(5, 0);
    ReleaseAt(5, 0);
    QCOMPARE(Stored()[5], int16_t(-32640));
    QCOMPARE(display->picture().pixel(5, 0), kWhite);
    PressAt(6, 255);
    ReleaseAt(6, 255);
    QCOMPARE(Stored()[6], int16_t(32640));
    QCOMPARE(display->picture().pixel(6, 255), kWhite);
    QCOMPARE(display->picture().pixel(6, 128), kBlack);
    QCOMPARE(Mismatch(display->picture(), Stored()), QString());
    // The sounding channel's working wave takes the point too.
    QCOMPARE(WorkingWave(LastNoteChannel(), 0)[6], int16_t(32640));
  }

  void dragDrawsTheLineBackToTheLastPoint() {
    const Wave before = Stored();
    PressAt(10, 0);
    MoveTo(20, 100);  // one move: columns 20 down to 11
    ReleaseAt(20, 100);
    const Wave& wave = Stored();
    QCOMPARE(wave[10], int16_t(-32640));  // as the press set it
    for (int f = 11; f <= 20; ++f) {
      const int row = 100 + ((f - 20) * (0 - 100)) / (10 - 20);
      QCOMPARE(wave[size_t(f)], int16_t(WavePointValue(row)));
      QCOMPARE(display->picture().pixel(f, row), kWhite);
    }
    QCOMPARE(wave[11], int16_t(WavePointValue(10)));
    QCOMPARE(wave[9], before[9]);
    QCOMPARE(wave[21], before[21]);
    QCOMPARE(Mismatch(display->picture(), wave), QString());

    // Beyond the right edge and beyond the left one: columns outside the display are left alone.
    PressAt(250, 50);
    MoveTo(300, 250);
    ReleaseAt(300, 250);
    QCOMPARE(wave[250], int16_t(WavePointValue(50)));
    for (int f = 251; f <= 255; ++f)
      QCOMPARE(wave[size_t(f)], int16_t(WavePointValue(250 + ((f - 300) * (50 - 250)) / (250 - 300))));
    const Wave beforeLeft = wave;
    PressAt(100, 20);
    MoveTo(-30, 220);
    ReleaseAt(-30, 220);
    for (int f = 0; f < 100; ++f)
      QCOMPARE(wave[size_t(f)], int16_t(WavePointValue(220 + ((f + 30) * (20 - 220)) / (100 + 30))));
    QCOMPARE(wave[100], int16_t(WavePointValue(20)));
    QCOMPARE(wave[101], beforeLeft[101]);
    QCOMPARE(Mismatch(display->picture(), wave), QString());
  }

  void dragWithinOneColumnChangesNothingAfterItsFirstPoint() {
    PressAt(30, 10);
    MoveTo(30, 200);
    MoveTo(30, 60);
    ReleaseAt(30, 60);
    QCOMPARE(Stored()[30], int16_t(WavePointValue(10)));
    QCOMPARE(display->picture().pixel(30, 10), kWhite);
    QCOMPARE(display->picture().pixel(30, 200), kBlack);
    // A move without a press draws nothing.
    MoveTo(31, 5);
    QCOMPARE(Stored()[31], int16_t(0));
  }

  // With a note of the Instrument sounding, the display follows the channel's working wave as the
  // FILTER rewrites it; without one it shows the Instrument's stored wave.
  void showsTheSoundingNoteWhileItPlaysAndTheStoredWaveOtherwise() {
    MakeFilteredInstrument();
    display->Refresh(false);
    QCOMPARE(Mismatch(display->picture(), Stored()), QString());  // no note: the stored sine
    Key('Z');
    const int channel = LastNoteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(WorkingWave(channel, 0) != Stored(), 2000);  // the slot has run
    display->Refresh(false);
    const QImage first = display->picture().copy();
    // The note's first update ran at its key; the next comes with the engine's next tick.
    QTRY_VERIFY_WITH_TIMEOUT((display->Refresh(false), display->picture() != first), 1000);
    QVERIFY(Mismatch(display->picture(), Stored()) != QString());
    // Through the screen's own timer too.
    screen->waveTimer().start();
    const QImage before = display->picture().copy();
    QTRY_VERIFY_WITH_TIMEOUT(display->picture() != before, 1000);

    Key(vk::kSpace);  // every note stops
    screen->waveTimer().stop();
    display->Refresh(false);
    QCOMPARE(Mismatch(display->picture(), Stored()), QString());
    // A note of another Instrument on the last note's channel does not count.
    screen->NewInstrumentCommand();
    const int second = ctx->session.song.currentInstrument;
    {
      EngineLock hold(ctx->session.engine.lock);
      ctx->session.song.currentInstrument = 0;
    }
    screen->RefreshControls();
    {
      EngineLock hold(ctx->session.engine.lock);
      NoteOn(ctx->session.engine, channel, second + 1, 60);
    }
    QTest::qWait(kWaveRefreshMs);
    display->Refresh(false);
    QCOMPARE(Mismatch(display->picture(), Stored()), QString());
  }

  // Refreshes, strokes and notes while the engine renders on the audio thread: every working-wave
  // access of the display goes through the engine lock. Under ThreadSanitizer this case is the race
  // check; here it checks that the picture always shows one whole wave.
  void refreshingAndDrawingWhileTheEngineRenders() {
    MakeFilteredInstrument();
    screen->waveTimer().start();
    for (int i = 0; i < 60; ++i) {
      if (i % 10 == 0) Key('Q' + i % 3);
      display->Refresh(i % 7 == 0);
      PressAt(i * 4 % 256, i * 9 % 256);
      MoveTo((i * 4 + 17) % 256, (i * 5) % 256);
      ReleaseAt((i * 4 + 17) % 256, (i * 5) % 256);
      QTest::qWait(3);
      display->Refresh(false);
      // One white pixel per column, whatever the audio thread did meanwhile.
      for (int x = 0; x < kWaveDisplaySize; x += 51) {
        int whites = 0;
        for (int y = 0; y < kWaveDisplaySize; ++y) whites += display->picture().pixel(x, y) == kWhite;
        QCOMPARE(whites, 1);
      }
    }
    Key(vk::kSpace);
    screen->waveTimer().stop();
    display->Refresh(true);
    QCOMPARE(Mismatch(display->picture(), Stored()), QString());
  }
};

QTEST_MAIN(WaveDisplayTest)
#include "wave_display_test.moc"
