// The MIDI module's controls, their actions, its timer, the activity light and the hand-over.
#include "ui/midi_module_screen.h"

#include <algorithm>
#include <vector>

#include <QComboBox>

#include "edit/help_ids.h"
#include "edit/selections.h"
#include "midi/midi_module.h"
#include "model/user_message.h"
#include "ui/dialog_units.h"
#include "ui/help_messages.h"
#include "ui/screen_controls.h"
#include "ui/screen_parts.h"
#include "ui/song_text_qt.h"

namespace sonimox {

namespace {

// The identifiers of each channel row: active, instrument, program change, control change, the
// channel count's value, "-" and "+", the echo's value, "-" and "+".
constexpr int kRowIds[kMidiChannels][10] = {
    {1395, 1235, 1236, 1237, 1239, 1238, 1240, 1106, 1141, 1123},
    {1396, 1291, 1292, 1296, 1293, 1294, 1295, 1128, 1142, 1129},
    {1397, 1298, 1299, 1303, 1300, 1301, 1302, 1132, 1148, 1133},
    {1398, 1305, 1306, 1310, 1307, 1308, 1309, 1149, 1150, 1151},
    {1399, 1312, 1313, 1317, 1314, 1315, 1316, 1152, 1154, 1155},
    {1400, 1319, 1320, 1324, 1321, 1322, 1323, 1156, 1157, 1158},
    {1401, 1326, 1327, 1331, 1328, 1329, 1330, 1159, 1160, 1161},
    {1402, 1333, 1334, 1338, 1335, 1336, 1337, 1162, 1163, 1164},
    {1403, 1340, 1341, 1345, 1342, 1343, 1344, 1165, 1166, 1167},
    {1404, 1347, 1348, 1352, 1349, 1350, 1351, 1168, 1169, 1170},
    {1405, 1354, 1355, 1359, 1356, 1357, 1358, 1171, 1172, 1173},
    {1406, 1361, 1362, 1366, 1363, 1364, 1365, 1174, 1175, 1176},
    {1407, 1368, 1369, 1373, 1370, 1371, 1372, 1177, 1178, 1179},
    {1408, 1375, 1376, 1380, 1377, 1378, 1379, 1180, 1181, 1182},
    {1409, 1382, 1383, 1387, 1384, 1385, 1386, 1183, 1184, 1185},
    {1410, 1389, 1390, 1394, 1391, 1392, 1393, 1186, 1187, 1188},
};

constexpr int kDeviceListId = 1233;
constexpr int kLoadBarId = 1147;

// Row r of the channel table sits at y = 72 + 13·r dialog units, so row 15 lands at 72 + 195 =
// 267, inside the "Midi Channel" group that runs from 58 to 58 + 222 = 280.
constexpr int kRowStep = 13;  // dialog units between two rows
// The echo setter clamps every new echo level into 0..255, so a "+" at 255 gives 256 and stays
// 255, and a "-" at 0 gives -1 and stays 0.
constexpr int kEchoMaximum = 255;
// Each "-" or "+" on the delay field adds -100 or +100 samples to the current delay; the sum goes
// to SetMidiEchoDelay unclamped here.
constexpr int kDelayStep = 100;
// Each "-" or "+" on the amplification field moves it by 10; 100 with "+" gives 110, passed to
// SetMidiAmplification.
constexpr int kAmplificationStep = 10;

// The activity light: a 10 x 10 square right of "MIDI Activity:".
QRect LightArea(bool largeFonts) {
  // The large-font layout moves the square; its size stays 10 x 10 either way.
  return largeFonts ? QRect(89, 89, 10, 10) : QRect(80, 70, 10, 10);
}
// The light's colour is also its state: activityLit compares the window colour with kLightOn.
const QColor kLightOn(240, 0, 0);
const QColor kLightOff(0, 0, 0);

}  // namespace

// The row is clamped, so a row of -1 or 20 yields the ids of row 0 or row 15 and never reads
// outside the table. The enum's order is the table's column order, so MidiRowId(2,
// MidiRowControl::channelsPlus) reads kRowIds[2][6], which is 1302.
int MidiRowId(int row, MidiRowControl control) {
  return kRowIds[std::clamp(row, 0, kMidiChannels - 1)][int(control)];
}

// The load timer is named after kMidiModuleLoadTimer so it can be found by object name. It only
// runs between OnOpen and OnClose, and each 100 ms tick shows the sound output's CPU history in
// the meter.
MidiModule::MidiModule(AppContext& ctx) : EditorScreen(ctx, kMidiModule) {
  setWindowTitle(QStringLiteral("Sonimox - Midi Module"));
  loadTimer_.setInterval(100);
  loadTimer_.setObjectName(QStringLiteral("timer%1").arg(kMidiModuleLoadTimer));
  connect(&loadTimer_, &QTimer::timeout, this, [this] { ShowLoad(context().session.sound().CpuHistory()); });
  BuildControls();
}

MidiModule::~MidiModule() = default;

void MidiModule::BuildControls() {
  // The device part is built as its own table first, so that deviceList_ can be fetched and the
  // light created before the remaining rows.
  const ControlRow device[] = {
      {.kind = ControlKind::label, .place = {5, 26}, .caption = "Select main Midi input device:"},
      {.kind = ControlKind::dropList,
       .id = kDeviceListId,
       .place = {105, 23, 108},
       .toolTip = "Select the main device from which you would like to recieve the MIDI input",
       .help = kHelpMidiDevice,
       .binding = Choice{[this](int index) { SelectMidiDevice(context().midi, index); }},
       // The list reads the devices again each time it opens, so that a keyboard plugged in since
       // appears in it.
       .opening = [this] { ReadDevices(); }},
      {.kind = ControlKind::label, .place = {5, 42}, .caption = "MIDI Activity:"},
  };
  BuildControlTable(*this, device);
  // The list only exists after BuildControlTable above, so this lookup by identifier must follow
  // it.
  deviceList_ = Control<DropList>(kDeviceListId);
  // This matches ShowDevices, which lists at most kMaxMidiDevices names.
  deviceList_->setMaxVisibleItems(kMaxMidiDevices);
  // The light is a child of the screen, so Qt deletes it with the screen.
  light_ = new QWidget(this);
  light_->setGeometry(LightArea(context().shell.largeFonts));
  light_->setAutoFillBackground(true);  // opaque: its changes repaint nothing else
  // QPalette(button, window) gets the same colour for both roles; activityLit reads only the
  // Window role.
  light_->setPalette(QPalette(kLightOff, kLightOff));

  std::vector<ControlRow> rows = {
      {.kind = ControlKind::label, .place = {301, 21}, .caption = "Processor Overhead:"},
      {.kind = ControlKind::meter,
       .id = kLoadBarId,
       .place = {301, 32, 89, 9},
       .toolTip = "This meter shows a fair indication of the processortime used for sound generation"},
      // The channel rows, in their group and column groups.
      {.kind = ControlKind::group, .place = {25, 58, 364, 222}, .caption = "Midi Channel"},
      {.kind = ControlKind::group, .place = {75, 58, 30, 222}, .caption = "Active"},
      {.kind = ControlKind::group, .place = {104, 58, 89, 222}, .caption = "Instrument"},
      {.kind = ControlKind::group, .place = {192, 58, 41, 222}, .caption = "Pgm Chng"},
      {.kind = ControlKind::group, .place = {232, 58, 43, 222}, .caption = "Ctrl Chng"},
      {.kind = ControlKind::group, .place = {274, 58, 57, 222}, .caption = "Nr of Channels"},
      {.kind = ControlKind::group, .place = {330, 58, 59, 222}, .caption = "Delay Amount"},
  };
  // Each of the 16 rows adds its label, three check boxes, an Instrument list and two value
  // fields.
  for (int row = 0; row < kMidiChannels; ++row) AddChannelRow(rows, row);
  // The output's echo delay and amplification.
  rows.push_back({.kind = ControlKind::label, .place = {25, 289}, .caption = "Sound Amplification:"});
  rows.push_back({.kind = ControlKind::valueField,
                  .id = 1192,
                  .place = {94, 289, 30},
                  .toolTip = "Set the amplification of volume output (20-999)",
                  .help = kHelpMidiAmplification,
                  .binding = CustomValue{[this] { return int(context().session.engine.midiMix.midiAmplification); },
                                         [this](int value) { SetMidiAmplification(context().session.engine, value); },
                                         [this](int direction) {
                                           // The engine is fetched once, so the step reads and
                                           // writes the same mix.
                                           PlaybackEngine& engine = context().session.engine;
                                           SetMidiAmplification(engine, engine.midiMix.midiAmplification +
                                                                            direction * kAmplificationStep);
                                         }},
                  .minusId = 1193,
                  .plusId = 1194,
                  .minusShowsNoHelp = true});
  rows.push_back({.kind = ControlKind::label, .place = {53, 303}, .caption = "DelayTime:"});
  rows.push_back({.kind = ControlKind::valueField,
                  .id = 1189,
                  .place = {94, 303, 30},
                  .toolTip = "The amount of actual samples played before it is echoed (44100 samples is 1 second) "
                             "(2000-60000)",
                  .help = kHelpMidiEchoDelay,
                  .binding = CustomValue{[this] { return int(context().session.engine.midiMix.midiEchoDelay); },
                                         [this](int value) { SetMidiEchoDelay(context().session.engine, value); },
                                         [this](int direction) {
                                           PlaybackEngine& engine = context().session.engine;
                                           SetMidiEchoDelay(engine,
                                                            engine.midiMix.midiEchoDelay + direction * kDelayStep);
                                         }},
                  .minusId = 1190,
                  .plusId = 1191});
  rows.push_back({.kind = ControlKind::artwork, .place = {360, 293, 48, 45}});
  // The meter is found by type once the table has made it. ShowLoad uses meter_ without a null
  // check, so the meter row must stay in this table.
  BuildControlTable(*this, rows);
  meter_ = findChild<CpuMeter*>();
}

void MidiModule::AddChannelRow(std::vector<ControlRow>& rows, int row) {
  const auto id = [row](MidiRowControl control) { return MidiRowId(row, control); };
  // Row 0 starts at y = 72, just below the group captions at 58.
  const int y = 72 + kRowStep * row;
  // The labels are indexed by row without the clamp MidiRowId applies, so row must be 0..15.
  static const char* const kChannelLabels[kMidiChannels] = {
      "Channel 0:", "Channel 1:", "Channel 2:",  "Channel 3:",  "Channel 4:",  "Channel 5:",
      "Channel 6:", "Channel 7:", "Channel 8:",  "Channel 9:",  "Channel 10:", "Channel 11:",
      "Channel 12:", "Channel 13:", "Channel 14:", "Channel 15:"};
  rows.push_back({.kind = ControlKind::label, .place = {32, y}, .caption = kChannelLabels[row]});
  // The three check boxes: each shows and sets its flag of the row.
  const auto flag = [this, row](int16_t MidiChannelSetup::*member) {
    return CustomValue{[this, row, member] { return int(context().midi.setups[size_t(row)].*member); },
                       [this, row, member](int on) { context().midi.setups[size_t(row)].*member = on ? 1 : 0; }};
  };
  rows.push_back({.kind = ControlKind::checkBox,
                  .id = id(MidiRowControl::active),
                  .place = {86, y, 10, 10},
                  .toolTip = "Select if the MIDI channel should be monitored and processed",
                  .help = kHelpMidiActive,
                  .binding = flag(&MidiChannelSetup::active)});
  rows.push_back({.kind = ControlKind::checkBox,
                  .id = id(MidiRowControl::programChange),
                  .place = {207, y, 10, 10},
                  .toolTip = "Select wether or not to respond to program changes",
                  .help = kHelpMidiProgramChange,
                  .binding = flag(&MidiChannelSetup::programChange)});
  rows.push_back({.kind = ControlKind::checkBox,
                  .id = id(MidiRowControl::controlChange),
                  .place = {248, y, 10, 10},
                  .toolTip = "Select wether or not to respond to control changes",
                  .help = kHelpMidiControlChange,
                  .binding = flag(&MidiChannelSetup::controlChange)});
  // The list's index is stored as the row's instrumentIndex without a range check; the lists are
  // filled again by FillInstrumentLists in OnOpen and SongChanged, so each index matches the
  // song's Instruments.
  rows.push_back(
      {.kind = ControlKind::dropList,
       .id = id(MidiRowControl::instrument),
       .place = {110, y - 3, 77},
       .toolTip = "Select which instrument should be used if note data is received on this MIDI channel",
       .help = kHelpMidiInstrument,
       .binding = CustomValue{
           [this, row] { return int(context().midi.setups[size_t(row)].instrumentIndex); },
           [this, row](int index) { context().midi.setups[size_t(row)].instrumentIndex = int16_t(index); }}});
  // "Nr of Channels": every change restarts the sound output with the new total.
  rows.push_back({.kind = ControlKind::valueField,
                  .id = id(MidiRowControl::channels),
                  .place = {286, y - 1},
                  .toolTip = "Select how many Sonimox channels should be reserved for this MIDI channel (0-16)",
                  .help = kHelpMidiReserved,
                  .binding = CustomValue{[this, row] { return int(context().midi.setups[size_t(row)].reservedChannels); },
                                         [this, row](int value) { SetReservedChannels(context().midi, row, value); },
                                         [this, row](int direction) {
                                           // A step adds -1 or +1 to the row's current count and
                                           // hands it to SetReservedChannels. The field's changed
                                           // hook then calls ReservationChanged, which restarts
                                           // the output with the new total.
                                           MidiState& midi = context().midi;
                                           SetReservedChannels(midi, row,
                                                               midi.setups[size_t(row)].reservedChannels + direction);
                                         }},
                  .changed = [this] { ReservationChanged(); },
                  .minusId = id(MidiRowControl::channelsMinus),
                  .plusId = id(MidiRowControl::channelsPlus)});
  // "Delay Amount": the echo of the row's playback channels, heard at once.
  const auto setEcho = [this, row](int value) {
    // The clamp happens before the narrowing to int16_t, so no value can wrap.
    context().midi.setups[size_t(row)].echoLevel = int16_t(std::clamp(value, 0, kEchoMaximum));
    // The echo is rebuilt into the engine at once, so the change is heard without a restart.
    buildChannelEcho(context().midi, context().session.engine);
  };
  rows.push_back({.kind = ControlKind::valueField,
                  .id = id(MidiRowControl::echo),
                  .place = {342, y - 1},
                  .toolTip = "Set the amount of echo used on these channels (0-255)",
                  .help = kHelpMidiEcho,
                  .binding = CustomValue{[this, row] { return int(context().midi.setups[size_t(row)].echoLevel); },
                                         setEcho,
                                         [this, row, setEcho](int direction) {
                                           // setEcho is captured by copy, so a step goes through
                                           // the same clamp and rebuild as a typed value.
                                           setEcho(context().midi.setups[size_t(row)].echoLevel + direction);
                                         }},
                  .minusId = id(MidiRowControl::echoMinus),
                  .plusId = id(MidiRowControl::echoPlus)});
}

void MidiModule::OnOpen() {
  AppContext& ctx = context();
  // The Instrument chosen in the song or pattern editor becomes the current one.
  const int previous = ctx.shell.previousScreen;
  // Coming from the song or pattern editor, the 1-based entry Instrument wins: entry 5 selects
  // index 4, and entry 0 selects index 0.
  int current = ctx.session.song.currentInstrument;
  if (previous == kSongEditor || previous == kPatternEditor)
    current = ctx.session.editor.entryInstrument > 0 ? ctx.session.editor.entryInstrument - 1 : 0;
  SelectInstrument(ctx.session.door, current);

  // Channels whose Instrument the song lacks fall back before the lists are filled, so the lists
  // show Instrument 1 for them; the note about it waits until the device check below.
  const std::vector<MissingInstrument> missing =
      FallBackToFirstInstrument(ctx.midi, ctx.session.song.InstrumentCount());
  FillInstrumentLists();
  // FollowSelectedDevice reports whether the chosen device is present.
  const bool present = FollowSelectedDevice(ctx.midi);
  ShowDevices();
  RefreshMidiModule();
  loadTimer_.start();

  // The sound output switches to the reserved channels and the module's mix.
  ctx.session.sound().SetLatency(ctx.settings.latencyBytes);
  // Whatever EnterMidiModule returns goes to ReportSoundResult.
  ctx.ReportSoundResult(this, EnterMidiModule(ctx.midi, ctx.session.engine, ctx.session.sound()));
  // The light starts black: the first notification lights it.
  ctx.midi.activityLit = false;
  // Both the MIDI state and the palette are reset, so activityLit and the state agree.
  light_->setPalette(QPalette(kLightOff, kLightOff));
  // Only one message is shown: an absent device takes precedence over the fall-back note.
  if (!present)
    ShowDeviceAbsent();
  else
    ShowFallBack(missing);
}

void MidiModule::ShowFallBack(const std::vector<MissingInstrument>& missing) {
  if (missing.empty()) return;
  std::string text;
  if (missing.size() == 1) {
    // instrumentIndex is 0-based and the message is 1-based: index 4 reads "Instrument 5".
    text = "MIDI channel " + std::to_string(missing[0].midiChannel) + " played Instrument " +
           std::to_string(missing[0].instrumentIndex + 1) +
           ", which this song does not have: it plays Instrument 1 now.";
  } else {
    text = "MIDI channels";
    for (size_t i = 0; i < missing.size(); ++i)
      text += (i ? ", " : " ") + std::to_string(missing[i].midiChannel);
    text += " played Instruments this song does not have: they play Instrument 1 now.";
  }
  ShowHelpText(HelpBarLines(text));
}

void MidiModule::OnClose() {
  // With the timer stopped, the meter is no longer updated while the screen is closed.
  loadTimer_.stop();
}

void MidiModule::HandOver(ScreenId target) {
  AppContext& ctx = context();
  // The engine lock is held for the switch of the output and the hand-over that follows.
  ctx.HoldEngineLock();
  ctx.session.sound().SetLatency(ctx.settings.latencyBytes);
  // The output goes back to the Subsong's channels; a failed start is shown and the switch goes on.
  ctx.ReportSoundResult(this, LeaveMidiModule(ctx.session.engine, ctx.session.sound()));
  // Setting previousScreen lets the next screen know it came from here, as OnOpen does with the
  // song and pattern editors.
  ctx.shell.previousScreen = kMidiModule;
  ctx.shell.nextScreen = target;
  // done(0) closes the screen; nextScreen says where to go.
  done(0);
}

void MidiModule::FillInstrumentLists() {
  const Song& song = context().session.song;
  for (int row = 0; row < kMidiChannels; ++row)
    FillInstrumentList(Control<QComboBox>(MidiRowId(row, MidiRowControl::instrument)), song);
}

void MidiModule::ShowDevices() {
  const MidiState& midi = context().midi;
  // The blocker keeps clear, addItem and setCurrentIndex from firing the list's Choice binding,
  // which would call SelectMidiDevice.
  const QSignalBlocker quiet(deviceList_);
  deviceList_->clear();
  for (size_t d = 0; d < midi.deviceNames.size() && d < size_t(kMaxMidiDevices); ++d)
    deviceList_->addItem(QString::fromStdString(midi.deviceNames[d]));
  deviceList_->setCurrentIndex(midi.selectedMidiDevice);
}

void MidiModule::ReadDevices() {
  AppContext& ctx = context();
  // Queued events carry the positions their devices have now: they are handled first.
  if (ctx.midi.queue && ctx.midi.queue->count.load() > 0) MidiEventsQueued();
  // Refresh returns a UserMessage, which Warn shows below.
  const UserMessage error = ctx.midiInputs->Refresh(ctx.midi);
  const bool present = FollowSelectedDevice(ctx.midi);
  ShowDevices();
  Warn(error);  // nothing when there is no text
  if (!present) ShowDeviceAbsent();
}

void MidiModule::ShowDeviceAbsent() {
  // Two lines of the bar; a long name runs on into the second.
  std::string text = "The MIDI device \"" + context().midi.selectedDeviceName + "\" is not connected...";
  // The text is padded with spaces to a multiple of 80 characters, so the second sentence starts
  // on a fresh line. A 50-character text pads to (50 + 79) / 80 · 80 = 80, a 100-character one to
  // 160, and one of exactly 80 stays 80.
  text.resize((text.size() + 79) / 80 * 80, ' ');
  ShowHelpText(text + "No device is selected: plug it in and choose it in the device list.");
}

void MidiModule::RefreshMidiModule() {
  const MidiState& midi = context().midi;
  // ShowControls writes every control from its binding's getter.
  ShowControls();
  const QSignalBlocker quiet(deviceList_);
  // An index past the list's end shows no selection: device 3 with two devices listed gives -1.
  deviceList_->setCurrentIndex(midi.selectedMidiDevice < deviceList_->count() ? midi.selectedMidiDevice : -1);
}

void MidiModule::ReservationChanged() {
  AppContext& ctx = context();
  // The controls are refreshed first, then the output restarts with the new channel total.
  RefreshMidiModule();
  ctx.session.sound().SetLatency(ctx.settings.latencyBytes);
  ctx.ReportSoundResult(this, restartMidiAudio(ctx.midi, ctx.session.engine, ctx.session.sound()));
}

void MidiModule::ShowLoad(const std::array<int, 16>& history) { meter_->Show(history); }

bool MidiModule::activityLit() const {
  // The state is read back from the palette, which OnOpen and MidiEventsQueued set.
  return light_->palette().color(QPalette::Window) == kLightOn;
}

void MidiModule::MidiEventsQueued() {
  AppContext& ctx = context();
  // handleMidiModuleEvents drains the queue into the engine and says whether there was activity
  // and whether the display needs a refresh.
  const MidiModuleUpdate update = handleMidiModuleEvents(ctx.midi, ctx.session.engine);
  const QColor colour = update.activityLit ? kLightOn : kLightOff;
  // The light is set on every call, so a batch without activity turns it dark again.
  light_->setPalette(QPalette(colour, colour));
  if (update.refreshDisplay) RefreshMidiModule();
}

void MidiModule::SongReplaced() {
  AppContext& ctx = context();
  {
    // The lock lives only in this block and is released before SongChanged refills the controls.
    EngineLock hold(ctx.session.engine.lock);
    ctx.session.sound().SetLatency(ctx.settings.latencyBytes);
    ctx.ReportSoundResult(this, EnterMidiModule(ctx.midi, ctx.session.engine, ctx.session.sound()));
  }
  SongChanged();
}

void MidiModule::SongChanged() {
  // Another song, or an undo, may have taken away an Instrument a MIDI channel plays.
  const std::vector<MissingInstrument> missing =
      FallBackToFirstInstrument(context().midi, context().session.song.InstrumentCount());
  FillInstrumentLists();
  RefreshMidiModule();
  ShowFallBack(missing);
}

}  // namespace sonimox
