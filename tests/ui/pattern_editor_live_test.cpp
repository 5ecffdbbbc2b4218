// The pattern editor while the engine really plays: the sound output (SDL's dummy driver, at
// real-time pace) renders the pattern, the grid follows the rows, notes typed meanwhile land on
// the quantize grid; and a MIDI note sent by a real peer on a JACK server is recorded.
#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include "platform/jack_server.h"
#include "platform/midi_inputs.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/keyboard.h"
#include "ui/pattern_editor.h"
#include "ui/scripted_prompts.h"

using namespace sonimox;
using namespace std::chrono_literals;

namespace {

// A JACK client name of this process's own (client sockets are named after the client alone).
std::string Unique(const std::string& base) {
  return base + "-" + std::to_string(getpid());
}

}  // namespace

class PatternEditorLiveTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<PatternEditor> screen;

  template <class W = QAbstractButton>
  W* Control(int id) {
    W* w = screen->findChild<W*>(ControlName(id));
    if (!w) qFatal("no control %d", id);
    return w;
  }
  void Click(int id) { Control(id)->click(); }
  void Key(int code) { screen->KeyPressed(KeyStroke{code, code}); }
  int Row() {
    EngineLock hold(ctx->session.engine.lock);
    return ctx->session.engine.patternRow;
  }
  std::vector<PatternCell> Cells(int p) const {
    return {ctx->session.song.patterns.begin() + p * kPatternRows,
            ctx->session.song.patterns.begin() + (p + 1) * kPatternRows};
  }

 private slots:
  void init() {
    ctx = std::make_unique<AppContext>();
    ctx->prompts = std::make_unique<ScriptedPrompts>();
    ctx->helpBar.Create(16);
    ctx->session.engine.channelsInUse = 4;
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    {
      // A saw that sounds, and a fast tempo: rows of 8 ticks of 344 frames, about 16 rows a second.
      EngineLock hold(ctx->session.engine.lock);
      ctx->session.song.Instr(0).waves[0] = PresetWaves()[4].points;
      ctx->session.song.CurrentSubsong().bpm = 240;
      ctx->session.engine.samplesPerTick = SamplesPerTick(240);
      for (int r = 0; r < kPatternRows; r += 16) ctx->session.song.Cell(1, r) = PatternCell{60, 0, 1, 0, 0};
    }
    QCOMPARE(ctx->StartAudioReporting(nullptr), 0);
    screen = std::make_unique<PatternEditor>(*ctx);
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    screen->FocusKeyCatcher();
  }
  void cleanup() {
    screen->CloseScreen();
    screen.reset();
    ctx.reset();
  }

  void liveRecordingLandsOnTheQuantizeGridAtOrBeforeThePlayingRow() {
    const std::vector<PatternCell> before = Cells(1);
    Click(1063);  // edit mode
    auto* quantize = Control<QComboBox>(1253);
    quantize->setCurrentIndex(3);
    emit quantize->activated(3);  // "Fourth"
    QCOMPARE(ctx->session.editor.quantizeValue, 4);
    const int composed = screen->gridView()->composeCount();
    Click(1056);
    // The engine enters rows as the output consumes frames; the grid follows them.
    QTRY_VERIFY_WITH_TIMEOUT(Row() >= 2 && Row() < 63, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(screen->gridView()->composeCount() > composed, 2000);

    // Notes typed at moments spread over two passes through the pattern. Each note is told apart
    // by its value: the key's offset from the keyboard's base note.
    ctx->session.editor.keyboardBaseNote = 12;
    const int keys[] = {'Z', 'S', 'X', 'D', 'C', 'V', 'G', 'B', 'H',
                        'N', 'J', 'M', 'Q', '2', 'W', '3', 'E', 'R'};
    std::vector<int> rowsSeen;
    for (int k : keys) {
      QTest::qWait(90 + 37 * (k % 5));
      const int playing = Row();
      Key(k);
      const int after = Row();
      const int note = 12 + NoteKeyOffset(k);
      // The note went to the quantize grid at or before the playing row of the moment.
      int at = -1;
      for (int r = 0; r < kPatternRows; ++r)
        if (ctx->session.song.Cell(1, r).note == note) at = r;
      QVERIFY2(at >= 0, qPrintable(QStringLiteral("note %1 not found").arg(note)));
      QVERIFY2(at % 4 == 0, qPrintable(QStringLiteral("note %1 on row %2").arg(note).arg(at)));
      const bool wrapped = after < playing;  // the pattern began again between the two looks
      if (!wrapped)
        QVERIFY2(at <= after && at >= playing - playing % 4,
                 qPrintable(QStringLiteral("note %1 on row %2, playing %3..%4")
                                .arg(note)
                                .arg(at)
                                .arg(playing)
                                .arg(after)));
      rowsSeen.push_back(at);
      QCOMPARE(ctx->session.song.Cell(1, at).instrument, uint8_t(0));  // entryInstrument 0: no Instrument change
    }
    std::sort(rowsSeen.begin(), rowsSeen.end());
    QVERIFY2(std::unique(rowsSeen.begin(), rowsSeen.end()) - rowsSeen.begin() >= 4,
             "the notes should spread over several rows of the playing pattern");
    // The recorded cells play: channel 0 sounds the pattern's notes.
    QTRY_VERIFY_WITH_TIMEOUT(ctx->session.engine.channels[0].instrument == 0, 2000);

    // One pass, one step: undone at once.
    Click(1057);
    QCOMPARE(ctx->session.door.history.UndoCount(), size_t(1));
    QVERIFY(Cells(1) != before);
    screen->KeyPressed(KeyStroke{'Z', 'Z', false, true});
    QCOMPARE(Cells(1), before);
  }

  void aMidiNoteFromAJackPeerIsRecorded() {
    sonimox::testing::JackServer server;
    std::string why;
    if (!server.Start(why))
      QSKIP(qPrintable(QString::fromStdString("No JACK server for a real MIDI peer: " + why)));
    std::atomic<int> notifications{0};
    MidiInputs inputs;  // closed before `notifications` goes
    MidiInputOptions options;
    options.system = MidiSystem::Jack;
    options.clientName = Unique("sonimox");
    // As the tracker does: the driver's thread only posts, the screen handles the queue on the UI
    // thread (a post to a screen that is gone is dropped).
    EditorScreen* window = screen.get();
    const MidiOpenResult opened = openMidiInputs(
        inputs, ctx->midi,
        [window, &notifications] {
          ++notifications;
          QMetaObject::invokeMethod(
              window, [window] { window->MidiEventsQueued(); }, Qt::QueuedConnection);
        },
        options);
    QVERIFY2(opened.ok, opened.message.c_str());
    QCOMPARE(ctx->midiWindow, static_cast<EditorScreen*>(screen.get()));

    RtMidiOut keyboard(RtMidi::UNIX_JACK, Unique("keyboard"));
    int target = -1;
    for (unsigned i = 0; i < keyboard.getPortCount(); ++i)
      if (keyboard.getPortName(i).ends_with(std::string(":") + kVirtualMidiPortName)) target = int(i);
    QVERIFY2(target >= 0, "no Sonimox input port on the server");
    keyboard.openPort(unsigned(target), "to-sonimox");
    Click(1063);  // edit mode
    ctx->session.song.currentInstrument = 0;
    ctx->session.editor.entryInstrument = 1;
    const std::vector<PatternCell> before = Cells(1);
    // The connection carries messages from the server's next cycle on: note offs (which play and
    // write nothing) until one has arrived.
    for (int attempt = 0; attempt < 200 && notifications.load() == 0; ++attempt) {
      std::vector<unsigned char> off{0x80, 50, 0};
      keyboard.sendMessage(&off);
      QTest::qWait(50);
    }
    QVERIFY(notifications.load() > 0);
    QTest::qWait(100);
    QCOMPARE(Cells(1), before);
    // A note on with velocity 0 is a key's release: nothing is written.
    std::vector<unsigned char> release{0x90, 64, 0};
    keyboard.sendMessage(&release);
    std::vector<unsigned char> note{0x92, 62, 100};
    keyboard.sendMessage(&note);
    // Had the release been taken for a note, it would be on row 0 and the note on row 1.
    QTRY_VERIFY_WITH_TIMEOUT(ctx->session.song.Cell(1, 0).note == 62, 10000);
    QCOMPARE(ctx->session.song.Cell(1, 0), (PatternCell{62, 0, 1, 0, 0}));
    QCOMPARE(Row(), 1);
    QTest::qWait(200);
    QCOMPARE(ctx->session.song.Cell(1, 1), before[1]);
    QCOMPARE(Row(), 1);
    QCOMPARE(ctx->session.engine.channels[0].note, 62);
    inputs.Close();
  }
};

QTEST_MAIN(PatternEditorLiveTest)
#include "pattern_editor_live_test.moc"
