// The MIDI module screen driven through its controls with scripted prompts; MIDI events reach it
// through the real queue and its notification.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/voice.h"
#include "midi/midi_module.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/help_messages.h"
#include "ui/key_catcher.h"
#include "ui/keyboard.h"
#include "ui/midi_module_screen.h"
#include "midi_rows.h"
#include "ui/scripted_midi.h"
#include "ui/midi_module_settings.h"
#include "ui/screen_driver.h"
#include "ui/scripted_prompts.h"
#include "ui/splash_screen.h"
#include "ui/tracker_app.h"

using namespace sonimox;

namespace {

// Names for the five Instruments that AddInstruments gives. A list entry shows the index plus one,
// a colon and the name, so index 2 reads "3:Strings", as the tests expect.
const char* const kInstrumentNames[] = {"Piano", "Bass", "Strings", "Lead", "Bells"};

// Five Instruments with names, as a loaded song would have them.
void AddInstruments(AppContext& ctx) {
  // The Song is only changed with the engine's lock held, here and wherever these tests add or
  // remove Instruments.
  EngineLock hold(ctx.session.engine.lock);
  Song& song = ctx.session.song;
  // Adds only what is missing up to five, so a song that already has some keeps them. Only the
  // first five get the names below.
  while (song.InstrumentCount() < 5)
    song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  for (int i = 0; i < 5; ++i) SetFixedString(song.Instr(i).name, kInstrumentNames[i]);
}

// Engine channels that hold an instrument.
std::vector<int> Sounding(const PlaybackEngine& engine) {
  std::vector<int> out;
  // A negative instrument index marks an idle engine channel, so an empty result means nothing is
  // playing.
  for (int c = 0; c < kChannels; ++c)
    if (engine.channels[size_t(c)].instrument >= 0) out.push_back(c);
  return out;
}

// This is the file the settings store writes once initTestCase points the user-scope settings path
// at the temporary directory. cleanup deletes it so each test starts with nothing stored.
QString StorePath(const QTemporaryDir& dir) {
  return dir.path() + QStringLiteral("/Korvell/Sonimox.conf");
}

}  // namespace

// Each test slot gets a fresh AppContext from init, with scripted prompts, scripted MIDI inputs
// and the screen already open. cleanup closes the screen and drops the context.
class MidiModuleTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  // Non-owning pointers: ownership moves into ctx in init, so both are only valid until ctx is
  // reset. Each init sets them again.
  ScriptedPrompts* prompts = nullptr;
  ScriptedMidiInputs* keyboard = nullptr;
  std::unique_ptr<MidiModule> screen;
  QTemporaryDir dir;

  // Waits until the window is exposed so that grab() in LightPixel and the focus checks see a
  // real, shown widget.
  void Open() {
    screen = std::make_unique<MidiModule>(*ctx);
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
  }
  // CloseScreen runs before the widget is destroyed, so the screen's own teardown happens.
  // Afterwards ctx->midiWindow is cleared, as the load-meter test checks.
  void Close() {
    screen->CloseScreen();
    screen.reset();
  }
  // Finds a control by the object name made from its numeric id. A missing control aborts the
  // whole run with qFatal instead of failing one check. The default type allows click() and
  // text().
  template <class W = QAbstractButton>
  W* Control(int id) {
    W* w = screen->findChild<W*>(ControlName(id));
    if (!w) qFatal("no control %d", id);
    return w;
  }
  void Click(int id) { Control(id)->click(); }
  QString Shown(int id) { return Control(id)->text(); }
  // Queues the answer the next value prompt will get, then clicks the control that opens that
  // prompt. The leading true marks the entry as accepted; a default ValueEntry is the declined
  // case.
  void Type(int id, int value) {
    prompts->values.push_back(ValueEntry{true, value, QString::number(value)});
    Click(id);
  }
  MidiChannelSetup& Setup(int row) { return ctx->midi.setups[size_t(row)]; }
  MidiRowIds Row(int row) { return MidiRowIdsOf(row); }
  QComboBox* InstrumentList(int row) { return Control<QComboBox>(Row(row).instrument); }
  // setCurrentIndex alone does not emit activated, which Qt only sends for a user's choice.
  // Emitting it by hand makes the screen react as if the user had picked the entry.
  void Choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  std::string HelpShown() const {
    std::string shown(ctx->helpBar.text().substr(80, 80));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }
  bool ShowsHelp(int index) const { return HelpShown() == HelpMessageLine(index, 0); }
  // Queues MIDI messages as the driver does, then one notification; waits until the screen read
  // them.
  void Send(std::initializer_list<std::array<int, 3>> messages, int device = 0) {
    // Packs each status, data1, data2 triple and hands the whole batch to the scripted input as
    // coming from the given device. The wait ends only when the shared queue count is back at 0,
    // that is, once the screen has drained every message.
    std::vector<uint32_t> packed;
    for (const auto& m : messages) packed.push_back(PackMidiMessage(m[0], m[1], m[2]));
    QVERIFY(keyboard->Send(packed, device));
    QTRY_COMPARE(ctx->midi.queue->count.load(), 0);
  }
  // Samples one point of the grabbed window where the activity light is drawn. The tests expect
  // black while it is off and (240, 0, 0) while it is lit.
  QColor LightPixel() { return screen->grab().toImage().pixelColor(85, 75); }
  // A note sounding on engine channel 0 and a round robin that stands elsewhere: both undone by a
  // restart of the sound output.
  void MarkBeforeRestart() {
    // NoteOn changes engine state, so it runs under the engine lock. RestartedSinceMark is true
    // only if both the note and row 7's nextVoice of 1 were cleared.
    EngineLock hold(ctx->session.engine.lock);
    NoteOn(ctx->session.engine, 0, 1, 60);
    Setup(7).nextVoice = 1;
  }
  bool RestartedSinceMark() { return Sounding(ctx->session.engine).empty() && Setup(7).nextVoice == 0; }

 private slots:
  void initTestCase() {
    // Sends the user-scope native settings into the temporary directory, so no test reads or
    // writes the real settings.
    QVERIFY(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  }
  void init() {
    // Order matters: the scripted prompts, the help bar, the song with its Instruments and the
    // MIDI inputs must all exist before Open, because opening fills the lists, writes help and may
    // prompt.
    ctx = std::make_unique<AppContext>();
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    ctx->prompts = std::move(scripted);
    ctx->helpBar.Create(16);
    ctx->shell.splashPending = 0;
    ctx->session.engine.channelsInUse = 4;
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    AddInstruments(*ctx);
    keyboard = new ScriptedMidiInputs;
    // ctx takes ownership of the scripted inputs; keyboard stays as a non-owning handle for Send.
    ctx->midiInputs.reset(keyboard);
    QVERIFY(ctx->OpenMidiInputs().Empty());
    QCOMPARE(ctx->StartAudioReporting(nullptr), 0);  // SDL's dummy driver
    Open();
  }
  void cleanup() {
    if (screen) Close();
    ctx.reset();
    QFile::remove(StorePath(dir));
  }

  void controlsSitAtTheirPlacesWithTheirTextsAndTooltips() {
    // Positions are given in dialog units, and the MIDI rows stand 13 units apart. For row 7, dy
    // is 91, so its active box sits at y 72 + 91 = 163.
    QCOMPARE(screen->windowTitle(), QStringLiteral("Sonimox - Midi Module"));
    QCOMPARE(Control<QComboBox>(1233)->geometry(), DluRect(105, 23, 108, 12));
    QCOMPARE(Control<QProgressBar>(1147)->geometry(), DluRect(301, 32, 89, 9));
    QCOMPARE(Control<QProgressBar>(1147)->maximum(), 100);
    // Checks the first, a middle and the last of the 16 rows.
    for (int row : {0, 7, 15}) {
      const int dy = 13 * row;
      QCOMPARE(Control(Row(row).active)->geometry().topLeft(), QPoint(DluX(86), DluY(72 + dy)));
      QCOMPARE(InstrumentList(row)->geometry(), DluRect(110, 69 + dy, 77, 12));
      // A row's reservation controls are channels[1] "-" at x 286, channels[0] the value at 296
      // and channels[2] "+" at 310.
      QCOMPARE(Control(Row(row).channels[1])->geometry(), DluRect(286, 71 + dy, 11, 10));
      QCOMPARE(Control(Row(row).channels[0])->geometry(), DluRect(296, 71 + dy, 15, 10));
      QCOMPARE(Control(Row(row).channels[2])->geometry(), DluRect(310, 71 + dy, 11, 10));
      QCOMPARE(Control(Row(row).echo[2])->geometry(), DluRect(366, 71 + dy, 11, 10));
    }
    QCOMPARE(Control(1193)->geometry(), DluRect(94, 289, 11, 10));
    QCOMPARE(Control(1192)->geometry(), DluRect(104, 289, 30, 10));
    QCOMPARE(Control(1191)->geometry(), DluRect(133, 303, 11, 10));
    QVERIFY(!Control(1066)->isEnabled());  // "MIDI-MODULE"
    QCOMPARE(InstrumentList(9)->count(), 5);
    QCOMPARE(InstrumentList(9)->itemText(2), QStringLiteral("3:Strings"));
    QCOMPARE(Shown(1189), QStringLiteral("32768"));
    QCOMPARE(Shown(1192), QStringLiteral("100"));
    QCOMPARE(Shown(1391), QStringLiteral("0"));
    const std::pair<int, const char*> tips[] = {
        {1233, "Select the main device from which you would like to recieve the MIDI input"},
        {1147, "This meter shows a fair indication of the processortime used for sound generation"},
        {1402, "Select if the MIDI channel should be monitored and processed"},
        {1389, "Select which instrument should be used if note data is received on this MIDI channel"},
        {1236, "Select wether or not to respond to program changes"},
        {1394, "Select wether or not to respond to control changes"},
        {1238, "Select how many Sonimox channels should be reserved for this MIDI channel (0-16)"},
        {1188, "Set the amount of echo used on these channels (0-255)"},
        {1190,
         "The amount of actual samples played before it is echoed (44100 samples is 1 second) (2000-60000)"},
        {1194, "Set the amplification of volume output (20-999)"},
        {1061, "Switch to the pattern editor"},
    };
    // Each tooltip is checked twice, in the screen's text table and on the widget itself, so the
    // two must agree.
    for (const auto& [id, text] : tips) {
      QCOMPARE(QString::fromLatin1(screen->ToolTipText(id)), QString::fromLatin1(text));
      QCOMPARE(Control<QWidget>(id)->toolTip(), QString::fromLatin1(text));
    }
    QVERIFY(ShowsHelp(kHelpWelcomeMidiModule));
    QCOMPARE(ctx->midiWindow, static_cast<EditorScreen*>(screen.get()));
    QCOMPARE(screen->focusWidget(), static_cast<QWidget*>(screen->keyCatcher()));
  }

  // Nothing reserved: no channel is in use and nothing plays.
  void allCountsZeroMeansNoChannelsAndNotesPlayNothing() {
    // init set 4 channels, but opening replaced that with the sum of the rows' reservations, which
    // is 0 here.
    QCOMPARE(ctx->session.engine.channelsInUse, 0);
    QVERIFY(ctx->session.engine.midiModuleMode);
    QVERIFY(ctx->session.sound().Running());
    // Activates all 16 rows, then sends a note-on (status 0x90 plus the MIDI channel, key 60,
    // velocity 100) on each MIDI channel. Nothing may sound, because no engine channel is
    // reserved.
    for (int row = 0; row < 16; ++row) Click(Row(row).active);
    for (int ch = 0; ch < 16; ++ch) Send({{0x90 | ch, 60, 100}});
    QVERIFY(Sounding(ctx->session.engine).empty());
    // PC keys play nothing here either.
    screen->KeyPressed(KeyStroke{'Q', 'Q'});
    QVERIFY(Sounding(ctx->session.engine).empty());
  }

  void reservationsStayWithinSixteenAndEveryChangeRestartsTheOutput() {
    // Row 0 takes 10 and row 1 takes 6, so all 16 engine channels are reserved.
    Type(Row(0).channels[0], 10);
    QCOMPARE(ctx->session.engine.channelsInUse, 10);
    Type(Row(1).channels[0], 6);
    QCOMPARE(ctx->session.engine.channelsInUse, 16);
    MarkBeforeRestart();
    Click(Row(1).channels[2]);  // "+" with all 16 reserved
    QCOMPARE(int(Setup(1).reservedChannels), 6);
    QCOMPARE(Shown(Row(1).channels[0]), QStringLiteral("6"));
    QVERIFY(RestartedSinceMark());
    // Typing 9 for row 1 is held to 16 minus row 0's 10, which leaves it at 6.
    Type(Row(1).channels[0], 9);
    QCOMPARE(int(Setup(1).reservedChannels), 6);
    Type(Row(0).channels[0], 40);  // above 16, then lowered by what row 1 holds
    // 40 is first held to 16, then lowered by row 1's 6, giving 10.
    QCOMPARE(int(Setup(0).reservedChannels), 10);
    QVERIFY(ShowsHelp(kHelpMidiReserved));

    // "-" at 0 stays at 0 and still restarts the output.
    MarkBeforeRestart();
    // Row 5 has nothing reserved; its "-" keeps 0 but still restarts the output.
    Click(Row(5).channels[1]);
    QCOMPARE(int(Setup(5).reservedChannels), 0);
    QVERIFY(RestartedSinceMark());
    QCOMPARE(ctx->session.engine.channelsInUse, 16);
    QVERIFY(ctx->session.sound().Running());
    // Lowering row 0 makes room for the others; the voices' echo follows the blocks.
    Type(Row(2).echo[0], 70);
    // Row 2's echo of 70 was typed before it had channels. After row 0 drops to 9 and row 2 rises
    // to 1, the rows hold consecutive blocks: row 0 has engine channels 0–8, row 1 has 9–14 and
    // row 2 has 15. That is why midiChannelEcho[15] carries 70.
    Click(Row(0).channels[1]);
    Click(Row(2).channels[2]);
    QCOMPARE(int(Setup(0).reservedChannels), 9);
    QCOMPARE(int(Setup(2).reservedChannels), 1);
    QCOMPARE(ctx->session.engine.channelsInUse, 16);
    QCOMPARE(int(ctx->session.engine.midiMix.midiChannelEcho[15]), 70);
    // An unaccepted popup changes nothing and restarts nothing.
    MarkBeforeRestart();
    // A default ValueEntry is a declined prompt.
    prompts->values.push_back(ValueEntry{});
    Click(Row(3).channels[0]);
    QVERIFY(!RestartedSinceMark());
  }

  void delayAmplificationAndEchoKeepTheirLimits() {
    // The echo delay is held to 2000–60000: 1500 becomes 2000, and "-" at 2000 stays there.
    Type(1189, 1500);
    QCOMPARE(int(ctx->session.engine.midiMix.midiEchoDelay), 2000);
    QCOMPARE(Shown(1189), QStringLiteral("2000"));
    Click(1190);  // "-" at the bottom
    QCOMPARE(int(ctx->session.engine.midiMix.midiEchoDelay), 2000);
    Type(1189, 59950);
    // With a step of 100, 59950 would overshoot, so it stops at 60000. A second "+" keeps 60000.
    Click(1191);  // "+" within 100 of the top
    QCOMPARE(int(ctx->session.engine.midiMix.midiEchoDelay), 60000);
    Click(1191);
    QCOMPARE(Shown(1189), QStringLiteral("60000"));
    QVERIFY(ShowsHelp(kHelpMidiEchoDelay));

    Type(1192, 5);
    // Amplification is held to 20–999 from both ends.
    QCOMPARE(int(ctx->session.engine.midiMix.midiAmplification), 20);
    Type(1192, 5000);
    QCOMPARE(int(ctx->session.engine.midiMix.midiAmplification), 999);
    Click(1194);
    QCOMPARE(Shown(1192), QStringLiteral("999"));
    QVERIFY(ShowsHelp(kHelpMidiAmplification));
    // "-" on the amplification shows no message; "+" shows message 165.
    screen->ShowHelp(kHelpMidiActive);
    // The help is set to a different message first, so it shows that "-" leaves the help bar
    // alone. "-" moves by 10: 999 becomes 989.
    Click(1193);
    QCOMPARE(int(ctx->session.engine.midiMix.midiAmplification), 989);
    QVERIFY(ShowsHelp(kHelpMidiActive));
    Click(1194);
    QVERIFY(ShowsHelp(kHelpMidiAmplification));

    // Echo levels are limited (not wrapped) and reach the mixer at once.
    Type(Row(3).channels[0], 2);
    // Rows 0–2 reserve nothing in this test, so row 3's two reservations are engine channels 0 and
    // 1. The echo level therefore reaches midiChannelEcho[0] and [1].
    Type(Row(3).echo[0], 300);
    QCOMPARE(int(Setup(3).echoLevel), 255);
    QCOMPARE(int(ctx->session.engine.midiMix.midiChannelEcho[1]), 255);
    Click(Row(3).echo[2]);
    QCOMPARE(int(Setup(3).echoLevel), 255);
    // After the typed -4 and a "-", the level is 0 and does not wrap round to 255. "+" then gives
    // 1.
    Type(Row(3).echo[0], -4);
    Click(Row(3).echo[1]);
    QCOMPARE(int(Setup(3).echoLevel), 0);
    Click(Row(3).echo[2]);
    QCOMPARE(Shown(Row(3).echo[0]), QStringLiteral("1"));
    QCOMPARE(int(ctx->session.engine.midiMix.midiChannelEcho[0]), 1);
    QVERIFY(ShowsHelp(kHelpMidiEcho));
    QCOMPARE(screen->focusWidget(), static_cast<QWidget*>(screen->keyCatcher()));
  }

  void boxesAndListsSetTheirRowAndSayWhatTheyDid() {
    // Each row checkbox is paired with the MidiChannelSetup member it sets and the help message it
    // shows. Real mouse clicks turn each flag from 0 to 1 and back to 0.
    const std::tuple<int, int16_t MidiChannelSetup::*, int> boxes[] = {
        {Row(4).active, &MidiChannelSetup::active, kHelpMidiActive},
        {Row(4).programChange, &MidiChannelSetup::programChange, kHelpMidiProgramChange},
        {Row(4).controlChange, &MidiChannelSetup::controlChange, kHelpMidiControlChange},
    };
    for (const auto& [id, flag, help] : boxes) {
      QTest::mouseClick(Control(id), Qt::LeftButton);
      QCOMPARE(int(Setup(4).*flag), 1);
      QVERIFY(ShowsHelp(help));
      // A click may give the checkbox focus, so this checks that the screen hands focus back to
      // the key catcher.
      QCOMPARE(screen->focusWidget(), static_cast<QWidget*>(screen->keyCatcher()));
      QTest::mouseClick(Control(id), Qt::LeftButton);
      QCOMPARE(int(Setup(4).*flag), 0);
    }
    // Choosing list entry 3 sets the row's Instrument index to 3, and the help bar shows the
    // Instrument message.
    Choose(InstrumentList(4), 3);
    QCOMPARE(int(Setup(4).instrumentIndex), 3);
    QVERIFY(ShowsHelp(kHelpMidiInstrument));
    // A list closed without a choice only gives the focus back.
    screen->ShowHelp(kHelpMidiEcho);
    // Opening and closing the popup emits no activated signal. So the index and the help message
    // set just before must stay as they were.
    InstrumentList(4)->showPopup();
    InstrumentList(4)->hidePopup();
    QCOMPARE(int(Setup(4).instrumentIndex), 3);
    QVERIFY(ShowsHelp(kHelpMidiEcho));
    QCOMPARE(screen->focusWidget(), static_cast<QWidget*>(screen->keyCatcher()));
  }

  void devicesAreListedInOrderAndTheChoiceIsKeptByName() {
    Close();
    // Device names are read when the screen opens, so the screen is reopened after they change.
    ctx->midi.deviceNames = {"Keys:out", "Pads:out", "Sonimox MIDI In"};
    Open();
    auto* list = Control<QComboBox>(1233);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(2), QStringLiteral("Sonimox MIDI In"));
    QCOMPARE(list->currentIndex(), 0);
    Choose(list, 1);
    // The choice is kept both as an index and as a name; the name is what is matched when the
    // screen or the program starts again.
    QCOMPARE(ctx->midi.selectedMidiDevice, 1);
    QCOMPARE(ctx->midi.selectedDeviceName, std::string("Pads:out"));
    QVERIFY(ShowsHelp(kHelpMidiDevice));
    // Only the chosen device's events play.
    Type(Row(0).channels[0], 2);
    // Row 0 now has engine channels 0 and 1 and is active. Notes from device 0 are ignored, and
    // the note from device 1 is expected on engine channel 1.
    Click(Row(0).active);
    Send({{0x90, 60, 100}}, 0);
    QVERIFY(Sounding(ctx->session.engine).empty());
    Send({{0x90, 60, 100}}, 1);
    QCOMPARE(Sounding(ctx->session.engine), std::vector<int>{1});

    // The device went away while another screen was open: nothing is selected, and the help bar
    // says why.
    Close();
    // The stored name "Pads:out" is no longer listed, so the selection becomes -1, the list shows
    // no entry and the help bar names the device.
    ctx->midi.deviceNames = {"Keys:out"};
    Open();
    QCOMPARE(ctx->midi.selectedMidiDevice, -1);
    QCOMPARE(Control<QComboBox>(1233)->currentIndex(), -1);
    QCOMPARE(HelpShown(), std::string("The MIDI device \"Pads:out\" is not connected..."));
    // Clears the note left from the earlier device-1 message, so the next empty check only
    // concerns the note sent here.
    ResetChannels(ctx->session.engine);
    Send({{0x90, 60, 100}}, 0);
    QVERIFY(Sounding(ctx->session.engine).empty());
  }

  // A program change chooses the row's Instrument on screen; the light toggles once per
  // notification, red first.
  void programChangesShowAndTheActivityLightToggles() {
    // The light is black before any notification. 0xC6 is a program change on MIDI channel 6;
    // program 3 selects list index 3, "4:Lead".
    QCOMPARE(LightPixel(), QColor(0, 0, 0));
    Click(Row(6).active);
    Click(Row(6).programChange);
    Send({{0xC6, 3, 0}, {0x96, 60, 90}});
    QCOMPARE(InstrumentList(6)->currentIndex(), 3);
    QCOMPARE(InstrumentList(6)->currentText(), QStringLiteral("4:Lead"));
    // The first Send carried both messages in one notification, so the light toggled once and is
    // now lit. The next Send turns it off.
    QVERIFY(screen->activityLit());
    QCOMPARE(LightPixel(), QColor(240, 0, 0));
    Send({{0xC6, 100, 0}});  // beyond the Instruments: the last one
    // Program 100 is past the five Instruments and is held to the last, index 4.
    QCOMPARE(InstrumentList(6)->currentIndex(), 4);
    QVERIFY(!screen->activityLit());
    QCOMPARE(LightPixel(), QColor(0, 0, 0));
    // Without "Pgm Chng" the row keeps its Instrument.
    Click(Row(6).programChange);
    Send({{0xC6, 1, 0}});
    QCOMPARE(InstrumentList(6)->currentIndex(), 4);
  }

  void leavingAndComingBackKeepsEveryRow() {
    // The pattern gives even rows active, every third row program change and rows 1, 5, 9 and 13
    // control change. Instruments run row % 5. Rows 0–4 reserve 1 to 5 channels, 15 in all, and
    // the echo runs 5, 15 and so on up to 155.
    for (int row = 0; row < 16; ++row) {
      if (row % 2 == 0) Click(Row(row).active);
      if (row % 3 == 0) Click(Row(row).programChange);
      if (row % 4 == 1) Click(Row(row).controlChange);
      Choose(InstrumentList(row), row % 5);
      if (row < 5) Type(Row(row).channels[0], row + 1);
      Type(Row(row).echo[0], 10 * row + 5);
    }
    Type(1189, 12345);
    Type(1192, 250);
    // A copy of all 16 rows taken before leaving, for comparison after coming back.
    const auto before = ctx->midi.setups;
    ctx->session.song.CurrentSubsong().channelCount = 7;
    // Handing over to the song editor sets the engine back to the Subsong's 7 channels and turns
    // MIDI module mode off, while the sound keeps running.
    screen->HandOver(kSongEditor);
    QCOMPARE(ctx->shell.previousScreen, int(kMidiModule));
    QCOMPARE(ctx->shell.nextScreen, int(kSongEditor));
    QCOMPARE(ctx->session.engine.channelsInUse, 7);  // back to the Subsong's channels
    QVERIFY(!ctx->session.engine.midiModuleMode);
    QVERIFY(ctx->session.sound().Running());
    Close();
    Open();  // releases the lock the hand-over took
    QCOMPARE(ctx->engineLockHolds(), 0);
    // On return the engine channels are again the reservations' sum: 1 + 2 + 3 + 4 + 5 = 15.
    QCOMPARE(ctx->session.engine.channelsInUse, 15);
    for (int row = 0; row < 16; ++row) {
      const MidiChannelSetup& was = before[size_t(row)];
      QCOMPARE(Setup(row).active, was.active);
      QCOMPARE(Setup(row).programChange, was.programChange);
      QCOMPARE(Setup(row).controlChange, was.controlChange);
      QCOMPARE(Setup(row).instrumentIndex, was.instrumentIndex);
      QCOMPARE(Setup(row).reservedChannels, was.reservedChannels);
      QCOMPARE(Setup(row).echoLevel, was.echoLevel);
      QCOMPARE(Control<QCheckBox>(Row(row).active)->isChecked(), was.active != 0);
      QCOMPARE(Control<QCheckBox>(Row(row).programChange)->isChecked(), was.programChange != 0);
      QCOMPARE(Control<QCheckBox>(Row(row).controlChange)->isChecked(), was.controlChange != 0);
      QCOMPARE(InstrumentList(row)->currentIndex(), int(was.instrumentIndex));
      QCOMPARE(Shown(Row(row).channels[0]), QString::number(was.reservedChannels));
      QCOMPARE(Shown(Row(row).echo[0]), QString::number(was.echoLevel));
    }
    QCOMPARE(Shown(1189), QStringLiteral("12345"));
    QCOMPARE(Shown(1192), QStringLiteral("250"));
    // None of it is a change of the Song.
    QVERIFY(!ctx->session.door.history.CanUndo());
    QCOMPARE(ctx->session.door.changeCount, uint64_t(0));
  }

  // A sound output that does not start is reported ("bummer...") on opening, on a change of a
  // reservation and on leaving; the screen goes on, without sound.
  void aSoundOutputThatDoesNotStartIsReportedAndTheScreenGoesOn() {
    Close();
    // SDL reads SDL_AUDIODRIVER when audio starts, so an unknown driver name makes every start of
    // the output fail.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    Open();
    // Each reservation change tries to restart the output and warns. Here that happens twice: once
    // for the typed 3 and once for the "+" that makes it 4.
    Type(Row(0).channels[0], 3);
    Click(Row(0).channels[2]);
    QCOMPARE(int(Setup(0).reservedChannels), 4);
    QCOMPARE(ctx->session.engine.channelsInUse, 4);
    Click(Row(0).active);
    QVERIFY(ShowsHelp(kHelpMidiActive));
    screen->HandOver(kSongEditor);
    // Sets the dummy driver back for the tests that follow; the hand-over has already tried and
    // failed with the bad one.
    qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY(!ctx->session.sound().Running());
    QCOMPARE(ctx->session.engine.channelsInUse, 4);
    QVERIFY(!ctx->session.engine.midiModuleMode);
    std::vector<const AskedPrompt*> warnings;
    for (const AskedPrompt& a : prompts->asked) {
      // Skips prompts of any other kind than "message".
      if (a.kind != QStringLiteral("message")) continue;  // the typed value
      QCOMPARE(a.caption, QStringLiteral("bummer..."));
      QVERIFY(a.text.contains(QStringLiteral("sound")));
      warnings.push_back(&a);
    }
    QCOMPARE(warnings.size(), size_t(4));  // opening, two reservations, leaving
    Close();
    // The lock the hand-over took is normally released by the next Open. With no reopen here, it
    // is released by hand.
    ctx->ReleaseEngineLock();
  }

  void theInstrumentChosenInTheSongOrPatternEditorBecomesCurrent() {
    struct Case {
      int previous, entryInstrument, currentBefore, expected;
    };
    // Coming from the song or pattern editor, entryInstrument decides: 3 gives index 2, 0 gives 0,
    // and 40 is held to the last of five, index 4. From the Instrument or sample editor,
    // currentInstrument stays as it was (1 and 4).
    for (Case c : {Case{kSongEditor, 3, 0, 2}, Case{kPatternEditor, 0, 4, 0}, Case{kSongEditor, 40, 0, 4},
                   Case{kInstrumentEditor, 3, 1, 1}, Case{kSampleEditor, 0, 4, 4}}) {
      Close();
      ctx->shell.previousScreen = c.previous;
      ctx->session.editor.entryInstrument = c.entryInstrument;
      ctx->session.song.currentInstrument = c.currentBefore;
      Open();
      QCOMPARE(ctx->session.song.currentInstrument, c.expected);
    }
  }

  // The Song changed under the screen (an undo or redo): the lists show its Instruments.
  void theInstrumentListsFollowTheSong() {
    // Row 2 selects index 4 before a sixth Instrument is added under the lock.
    Choose(InstrumentList(2), 4);
    {
      EngineLock hold(ctx->session.engine.lock);
      ctx->session.song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
      SetFixedString(ctx->session.song.instruments.back()->name, "Choir");
    }
    // SongChanged rebuilds every list from the Song; row 2 keeps index 4 and gains "6:Choir".
    screen->SongChanged();
    QCOMPARE(InstrumentList(2)->count(), 6);
    QCOMPARE(InstrumentList(2)->itemText(5), QStringLiteral("6:Choir"));
    QCOMPARE(InstrumentList(2)->currentIndex(), 4);
  }

  // A set-up kept from another song may name Instruments this song lacks: those MIDI channels play
  // Instrument 1, and the help bar says so; also when an undo takes an Instrument away.
  void rowsNamingAMissingInstrumentPlayInstrumentOne() {
    Close();
    // Set while the screen is closed: index 9 is a tenth Instrument, and the song has only five.
    Setup(5).instrumentIndex = 9;
    Open();
    // Opening resets the row to index 0. The help bar names the MIDI channel and the Instrument
    // counted from 1, so index 9 reads "Instrument 10".
    QCOMPARE(int(Setup(5).instrumentIndex), 0);
    QCOMPARE(InstrumentList(5)->currentText(), QStringLiteral("1:Piano"));
    QCOMPARE(HelpShown(),
             std::string("MIDI channel 5 played Instrument 10, which this song does not have: it plays"));
    Setup(5).active = 1;
    Setup(5).reservedChannels = 1;
    // The row is changed directly rather than through its controls, so the output is restarted by
    // hand for the engine to take the new reservation. 0x95 is a note-on on MIDI channel 5, and it
    // sounds one engine channel.
    restartMidiAudio(ctx->midi, ctx->session.engine, ctx->session.sound());
    Send({{0x95, 60, 100}});
    QCOMPARE(Sounding(ctx->session.engine).size(), size_t(1));

    Choose(InstrumentList(2), 4);
    Choose(InstrumentList(7), 3);
    {
      EngineLock hold(ctx->session.engine.lock);
      // Only indices 0–2 remain, so rows 2 and 7, at 4 and 3, both fall back to 0, and the help
      // bar lists both.
      ctx->session.song.instruments.resize(3);
    }
    screen->SongChanged();
    QCOMPARE(int(Setup(2).instrumentIndex), 0);
    QCOMPARE(int(Setup(7).instrumentIndex), 0);
    QCOMPARE(HelpShown(),
             std::string("MIDI channels 2, 7 played Instruments this song does not have: they play"));
  }

  void theLoadMeterShowsTheMeanOfTheLastSixteenPeriods() {
    std::array<int, 16> history{};
    // The history runs 0, 4, … 60; the sum is 4 × 120 = 480, and 480 / 16 = 30.
    for (int i = 0; i < 16; ++i) history[size_t(i)] = i * 4;  // mean 30
    screen->ShowLoad(history);
    QCOMPARE(Control<QLabel>(1146)->text(), QStringLiteral("30"));
    QCOMPARE(Control<QProgressBar>(1147)->value(), 30);
    history.fill(150);  // an overloaded machine: the figure says so, the bar stays full
    screen->ShowLoad(history);
    QCOMPARE(Control<QLabel>(1146)->text(), QStringLiteral("150"));
    QCOMPARE(Control<QProgressBar>(1147)->value(), 100);
    // 16 × 3000 = 48000, which as a 16-bit number is 48000 − 65536 = −17536, and −17536 / 16 =
    // −1096. The bar does not go below 0.
    history.fill(3000);  // the sum wraps as a 16-bit number: 48000 is -17536
    screen->ShowLoad(history);
    QCOMPARE(Control<QLabel>(1146)->text(), QStringLiteral("-1096"));
    QCOMPARE(Control<QProgressBar>(1147)->value(), 0);
    // The 100 ms timer shows the output's own figures.
    QCOMPARE(screen->loadTimer().interval(), 100);
    QVERIFY(screen->loadTimer().isActive());
    // Writes a marker into the label and waits up to 1 s for the timer to overwrite it with the
    // output's own figure.
    Control<QLabel>(1146)->setText(QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(Control<QLabel>(1146)->text() != QStringLiteral("x"), 1000);
    Close();
    QVERIFY(!ctx->midiWindow);
  }

  // The first start, with nothing stored, plays at once: MIDI channel 0 active on Instrument 1 with
  // 4 channels. The set-up is kept in the settings store and comes back at the next start: the
  // rows, the delay, the amplification and the device by its name. A device that is not there
  // selects nothing, and the module says so.
  void theSetUpSurvivesARestartOfTheProgram() {
    // This test builds its own AppContext for each run, so the fixture's screen and context are
    // dropped first. cleanup then finds no screen to close.
    Close();
    ctx.reset();
    // Run 0 starts with nothing stored, checks the defaults and changes the set-up. Run 1 starts
    // from what run 0 stored.
    for (int run = 0; run < 2; ++run) {
      AppContext app;
      auto* scripted = new ScriptedPrompts;
      app.prompts.reset(scripted);
      // TrackerApp runs the whole program. The driver's steps each wait for their condition, then
      // act, in the order they were added.
      TrackerApp tracker(app);
      ScreenDriver driver(app);
      driver.PastTheSplash();
      driver.Then(
          "the song editor",
          [] {
            auto* s = Active<EditorScreen>();
            return s && s->screenId() == kSongEditor && s->isVisible();
          },
          [&] {
            AddInstruments(app);
            Active<EditorScreen>()->screenButton(kMidiModule)->click();
          });
      driver.Then(
          "the MIDI module", [] { return Active<MidiModule>() && Active<MidiModule>()->isVisible(); },
          [&, run] {
            MidiModule* m = Active<MidiModule>();
            auto control = [m](int id) { return m->findChild<QWidget*>(ControlName(id)); };
            if (run == 0) {
              QCOMPARE(app.midi.selectedMidiDevice, 0);  // nothing stored yet
              QCOMPARE(int(app.midi.setups[0].active), 1);
              QCOMPARE(int(app.midi.setups[0].instrumentIndex), 0);
              QCOMPARE(int(app.midi.setups[0].reservedChannels), 4);
              for (int row = 1; row < 16; ++row) {
                QCOMPARE(int(app.midi.setups[size_t(row)].active), 0);
                QCOMPARE(int(app.midi.setups[size_t(row)].reservedChannels), 0);
              }
              QCOMPARE(app.session.engine.channelsInUse, 4);
              QVERIFY(static_cast<QCheckBox*>(control(Row(0).active))->isChecked());
              QCOMPARE(static_cast<QComboBox*>(control(Row(0).instrument))->currentText(),
                       QStringLiteral("1:Piano"));
              static_cast<QAbstractButton*>(control(Row(3).active))->click();
              static_cast<QAbstractButton*>(control(Row(3).controlChange))->click();
              auto* list = static_cast<QComboBox*>(control(Row(3).instrument));
              list->setCurrentIndex(2);
              emit list->activated(2);
              // Three "+" clicks take row 3 from 0 to 3; one echo "+" gives 1, and one "+" gives
              // row 12 one channel.
              for (int i = 0; i < 3; ++i) static_cast<QAbstractButton*>(control(Row(3).channels[2]))->click();
              static_cast<QAbstractButton*>(control(Row(3).echo[2]))->click();
              static_cast<QAbstractButton*>(control(Row(12).channels[2]))->click();
              // Delay "+" moves 32768 to 32868 (a step of 100), and amplification "-" moves 100 to
              // 90 (a step of 10).
              static_cast<QAbstractButton*>(control(1191))->click();
              static_cast<QAbstractButton*>(control(1193))->click();
              // The device a user chose last time, on another day.
              app.midi.selectedDeviceName = "Keystation 49:out";
            } else {
              QCOMPARE(int(app.midi.setups[3].active), 1);
              QCOMPARE(int(app.midi.setups[3].controlChange), 1);
              QCOMPARE(int(app.midi.setups[3].programChange), 0);
              QCOMPARE(int(app.midi.setups[3].instrumentIndex), 2);
              QCOMPARE(int(app.midi.setups[3].reservedChannels), 3);
              QCOMPARE(int(app.midi.setups[3].echoLevel), 1);
              QCOMPARE(int(app.midi.setups[12].reservedChannels), 1);
              QCOMPARE(int(app.midi.setups[12].active), 0);
              QCOMPARE(int(app.midi.setups[0].reservedChannels), 4);  // the first start's, kept
              // Rows 0, 3 and 12 reserve 4 + 3 + 1 = 8 engine channels.
              QCOMPARE(app.session.engine.channelsInUse, 8);
              QCOMPARE(int(app.session.engine.midiMix.midiEchoDelay), 32868);
              QCOMPARE(int(app.session.engine.midiMix.midiAmplification), 90);
              QCOMPARE(static_cast<QComboBox*>(control(Row(3).instrument))->currentText(),
                       QStringLiteral("3:Strings"));
              QVERIFY(static_cast<QCheckBox*>(control(Row(3).active))->isChecked());
              QCOMPARE(static_cast<QPushButton*>(control(1189))->text(), QStringLiteral("32868"));
              // The machine has no such device (no MIDI at all here): nothing is selected.
              QCOMPARE(app.midi.selectedMidiDevice, -1);
              std::string shown(app.helpBar.text().substr(80, 80));
              QVERIFY2(shown.starts_with("The MIDI device \"Keystation 49:out\" is not connected..."),
                       shown.c_str());
            }
            // Queues a yes for the yes/no prompt that closing the window asks, so the program can
            // end and tracker.Run returns.
            scripted->yesNo = {true};
            m->close();
          });
      driver.Start();
      tracker.Run();
      // The driver records any step whose condition never came true; its message becomes the
      // failure text.
      QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
    }
    // What the store holds, and what it does with values out of range.
    {
      // The inner scope destroys this QSettings, which writes its changes to the file, before the
      // second one below reads it.
      QSettings store(StorePath(dir), QSettings::IniFormat);
      QCOMPARE(store.value("midimodule/channel3/channels").toInt(), 3);
      QCOMPARE(store.value("midimodule/device").toString(), QStringLiteral("Keystation 49:out"));
      store.setValue("midimodule/channel0/channels", 12);
      // Row 0 now holds 12, so only 16 − 12 = 4 are left for row 1.
      store.setValue("midimodule/channel1/channels", 9);  // only 4 left
      store.setValue("midimodule/channel2/active", 7);
      store.setValue("midimodule/channel2/delayamount", 999);
      store.setValue("midimodule/channel2/instrument", "lots");  // unreadable: kept as it was
      store.setValue("midimodule/delaytime", 100);
      store.setValue("midimodule/amplification", 100000);
    }
    QSettings store(StorePath(dir), QSettings::IniFormat);
    MidiState midi;
    // A set value, so the check shows that the unreadable "lots" leaves it at 1.
    midi.setups[2].instrumentIndex = 1;
    midi.deviceNames = {"Pads:out", "Keystation 49:out"};
    Song song;
    PlaybackEngine engine(song);
    LoadMidiModuleSettings(store, midi, engine);
    // Loading holds each value to its range: active 7 becomes 1, an echo of 999 becomes 255, a
    // delay of 100 becomes 2000 and an amplification of 100000 becomes 999. The stored name is
    // found at index 1 of this device list.
    QCOMPARE(int(midi.setups[0].reservedChannels), 12);
    QCOMPARE(int(midi.setups[1].reservedChannels), 4);
    QCOMPARE(reservedTotal(midi), 16);
    QCOMPARE(int(midi.setups[2].active), 1);
    QCOMPARE(int(midi.setups[2].echoLevel), 255);
    QCOMPARE(int(midi.setups[2].instrumentIndex), 1);
    QCOMPARE(int(engine.midiMix.midiEchoDelay), 2000);
    QCOMPARE(int(engine.midiMix.midiAmplification), 999);
    QCOMPARE(midi.selectedMidiDevice, 1);  // found by name
  }
};

// QTEST_MAIN supplies main(). The moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(MidiModuleTest)
#include "midi_module_test.moc"
