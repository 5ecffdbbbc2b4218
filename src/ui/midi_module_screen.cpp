// The MIDI module's controls, their actions, its timer, the activity light and the hand-over.
#include "ui/midi_module_screen.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

#include "edit/help_ids.h"
#include "edit/selections.h"
#include "midi/midi_module.h"
#include "model/user_message.h"
#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/help_messages.h"
#include "ui/screen_controls.h"
#include "ui/song_editor.h"
#include "ui/song_text_qt.h"
#include "ui/value_field.h"

namespace sonimox {

namespace {

constexpr MidiRowIds kRows[kMidiChannels] = {
    {1395, 1235, 1236, 1237, {1239, 1238, 1240}, {1106, 1141, 1123}},
    {1396, 1291, 1292, 1296, {1293, 1294, 1295}, {1128, 1142, 1129}},
    {1397, 1298, 1299, 1303, {1300, 1301, 1302}, {1132, 1148, 1133}},
    {1398, 1305, 1306, 1310, {1307, 1308, 1309}, {1149, 1150, 1151}},
    {1399, 1312, 1313, 1317, {1314, 1315, 1316}, {1152, 1154, 1155}},
    {1400, 1319, 1320, 1324, {1321, 1322, 1323}, {1156, 1157, 1158}},
    {1401, 1326, 1327, 1331, {1328, 1329, 1330}, {1159, 1160, 1161}},
    {1402, 1333, 1334, 1338, {1335, 1336, 1337}, {1162, 1163, 1164}},
    {1403, 1340, 1341, 1345, {1342, 1343, 1344}, {1165, 1166, 1167}},
    {1404, 1347, 1348, 1352, {1349, 1350, 1351}, {1168, 1169, 1170}},
    {1405, 1354, 1355, 1359, {1356, 1357, 1358}, {1171, 1172, 1173}},
    {1406, 1361, 1362, 1366, {1363, 1364, 1365}, {1174, 1175, 1176}},
    {1407, 1368, 1369, 1373, {1370, 1371, 1372}, {1177, 1178, 1179}},
    {1408, 1375, 1376, 1380, {1377, 1378, 1379}, {1180, 1181, 1182}},
    {1409, 1382, 1383, 1387, {1384, 1385, 1386}, {1183, 1184, 1185}},
    {1410, 1389, 1390, 1394, {1391, 1392, 1393}, {1186, 1187, 1188}},
};

constexpr int kDeviceListId = 1233;
constexpr int kLoadBarId = 1147;
constexpr int kLoadTextId = 1146;
constexpr int kDelayIds[3] = {1189, 1190, 1191};
constexpr int kAmplificationIds[3] = {1192, 1193, 1194};

constexpr int kRowStep = 13;  // dialog units between two rows
constexpr int kEchoMaximum = 255;
constexpr int kDelayStep = 100;
constexpr int kAmplificationStep = 10;

constexpr char kActiveTip[] = "Select if the MIDI channel should be monitored and processed";
constexpr char kInstrumentTip[] =
    "Select which instrument should be used if note data is received on this MIDI channel";
constexpr char kProgramTip[] = "Select wether or not to respond to program changes";
constexpr char kControlTip[] = "Select wether or not to respond to control changes";
constexpr char kChannelsTip[] =
    "Select how many Sonimox channels should be reserved for this MIDI channel (0-16)";
constexpr char kEchoTip[] = "Set the amount of echo used on these channels (0-255)";
constexpr char kDelayTip[] =
    "The amount of actual samples played before it is echoed (44100 samples is 1 second) (2000-60000)";
constexpr char kAmplificationTip[] = "Set the amplification of volume output (20-999)";
constexpr char kDeviceTip[] = "Select the main device from which you would like to recieve the MIDI input";
constexpr char kLoadTip[] =
    "This meter shows a fair indication of the processortime used for sound generation";

// The activity light: a 10 x 10 square right of "MIDI Activity:".
QRect LightArea(bool largeFonts) {
  return largeFonts ? QRect(89, 89, 10, 10) : QRect(80, 70, 10, 10);
}
const QColor kLightOn(240, 0, 0);
const QColor kLightOff(0, 0, 0);

// The device list reads the devices again each time it opens, so that a keyboard plugged in
// since appears in it.
class DeviceList final : public DropList {
 public:
  DeviceList(std::function<void()> opening, std::function<void()> closed, QWidget* parent)
      : DropList(std::move(closed), parent), opening_(std::move(opening)) {}
  void showPopup() override {
    if (opening_) opening_();
    DropList::showPopup();
  }

 private:
  std::function<void()> opening_;
};

}  // namespace

const MidiRowIds& MidiRowIdsOf(int row) {
  return kRows[row];
}

MidiModule::MidiModule(AppContext& ctx) : EditorScreen(ctx, kMidiModule) {
  setWindowTitle(QStringLiteral("Sonimox - Midi Module"));
  loadTimer_.setInterval(100);
  loadTimer_.setObjectName(QStringLiteral("timer%1").arg(kMidiModuleLoadTimer));
  connect(&loadTimer_, &QTimer::timeout, this, [this] { ShowLoad(context().session.sound().CpuHistory()); });
  BuildControls();
}

MidiModule::~MidiModule() = default;

void MidiModule::BuildControls() {
  AppContext& ctx = context();
  const auto focusBack = [this] { FocusKeyCatcher(); };

  // The device, the activity light and the processor meter.
  PlaceLabel(this, 5, 26, QStringLiteral("Select main Midi input device:"));
  deviceList_ = new DeviceList([this] { ReadDevices(); }, focusBack, this);
  deviceList_->setObjectName(ControlName(kDeviceListId));
  deviceList_->setGeometry(DluRect(105, 23, 108, 12));
  deviceList_->setMaxVisibleItems(kMaxMidiDevices);
  SetToolTipText(kDeviceListId, kDeviceTip);
  connect(deviceList_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (index >= 0) {
      SelectMidiDevice(context().midi, index);
      ShowHelp(kHelpMidiDevice);
    }
    FocusKeyCatcher();
  });
  PlaceLabel(this, 5, 42, QStringLiteral("MIDI Activity:"));
  light_ = new QWidget(this);
  light_->setGeometry(LightArea(ctx.shell.largeFonts));
  light_->setAutoFillBackground(true);  // opaque: its changes repaint nothing else
  light_->setPalette(QPalette(kLightOff, kLightOff));
  PlaceLabel(this, 301, 21, QStringLiteral("Processor Overhead:"));
  loadText_ = PlaceControl<QLabel>(this, kLoadTextId, 284, 32, 16, 8, QStringLiteral("0"));
  loadBar_ = PlaceControl<QProgressBar>(this, kLoadBarId, 301, 32, 89, 9);
  loadBar_->setRange(0, 100);
  loadBar_->setValue(0);
  loadBar_->setTextVisible(false);
  SetToolTipText(kLoadBarId, kLoadTip);

  // The channel rows, in their group and column groups.
  PlaceControl<QGroupBox>(this, 0, 25, 58, 364, 222)->setTitle(QStringLiteral("Midi Channel"));
  const struct {
    int x, w;
    const char* title;
  } columns[] = {{75, 30, "Active"},     {104, 89, "Instrument"},     {192, 41, "Pgm Chng"},
                 {232, 43, "Ctrl Chng"}, {274, 57, "Nr of Channels"}, {330, 59, "Delay Amount"}};
  for (const auto& c : columns)
    PlaceControl<QGroupBox>(this, 0, c.x, 58, c.w, 222)->setTitle(QString::fromLatin1(c.title));
  for (QGroupBox* g : findChildren<QGroupBox*>()) g->lower();
  for (int row = 0; row < kMidiChannels; ++row) BuildRow(row);

  // The output's echo delay and amplification.
  PlaceLabel(this, 25, 289, QStringLiteral("Sound Amplification:"));
  ValueFieldSpec amplification;
  amplification.valueId = kAmplificationIds[0];
  amplification.minusId = kAmplificationIds[1];
  amplification.plusId = kAmplificationIds[2];
  amplification.place = {94, 289, 30};
  amplification.toolTip = kAmplificationTip;
  amplification.help = kHelpMidiAmplification;
  amplification.minusShowsNoHelp = true;
  amplification.source = CustomValue{
      [this] { return int(context().session.engine.midiMix.midiAmplification); },
      [this](int value) { SetMidiAmplification(context().session.engine, value); },
      [this](int direction) {
        PlaybackEngine& engine = context().session.engine;
        SetMidiAmplification(engine, engine.midiMix.midiAmplification + direction * kAmplificationStep);
      }};
  new ValueField(*this, std::move(amplification));

  PlaceLabel(this, 53, 303, QStringLiteral("DelayTime:"));
  ValueFieldSpec delay;
  delay.valueId = kDelayIds[0];
  delay.minusId = kDelayIds[1];
  delay.plusId = kDelayIds[2];
  delay.place = {94, 303, 30};
  delay.toolTip = kDelayTip;
  delay.help = kHelpMidiEchoDelay;
  delay.source =
      CustomValue{[this] { return int(context().session.engine.midiMix.midiEchoDelay); },
                  [this](int value) { SetMidiEchoDelay(context().session.engine, value); },
                  [this](int direction) {
                    PlaybackEngine& engine = context().session.engine;
                    SetMidiEchoDelay(engine, engine.midiMix.midiEchoDelay + direction * kDelayStep);
                  }};
  new ValueField(*this, std::move(delay));

  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap::fromImage(DrawArtwork(QSize(DluX(48), DluY(45)), QString())));
  picture->move(DluX(360), DluY(293));
  picture->adjustSize();
}

void MidiModule::BuildRow(int row) {
  const MidiRowIds& ids = kRows[row];
  const int dy = kRowStep * row;
  PlaceLabel(this, 32, 72 + dy, QStringLiteral("Channel %1:").arg(row));

  // The three check boxes: each sets its flag of the row to the box's state.
  auto box = [this, row, dy](int id, int x, const char* tip, int16_t MidiChannelSetup::*flag, int help) {
    auto* b = PlaceControl<QCheckBox>(this, id, x, 72 + dy, 10, 10);
    SetToolTipText(id, tip);
    connect(b, &QCheckBox::clicked, this, [this, row, flag, help](bool checked) {
      context().midi.setups[size_t(row)].*flag = checked ? 1 : 0;
      ShowHelp(help);
      FocusKeyCatcher();
    });
    return b;
  };
  activeBoxes_[size_t(row)] = box(ids.active, 86, kActiveTip, &MidiChannelSetup::active, kHelpMidiActive);
  programBoxes_[size_t(row)] =
      box(ids.programChange, 207, kProgramTip, &MidiChannelSetup::programChange, kHelpMidiProgramChange);
  controlBoxes_[size_t(row)] =
      box(ids.controlChange, 248, kControlTip, &MidiChannelSetup::controlChange, kHelpMidiControlChange);

  DropList* list = PlaceDropList(this, ids.instrument, 110, 69 + dy, 77, {}, [this] { FocusKeyCatcher(); });
  instrumentLists_[size_t(row)] = list;
  SetToolTipText(ids.instrument, kInstrumentTip);
  connect(list, qOverload<int>(&QComboBox::activated), this, [this, row](int index) {
    if (index >= 0) {
      context().midi.setups[size_t(row)].instrumentIndex = int16_t(index);
      ShowHelp(kHelpMidiInstrument);
    }
    FocusKeyCatcher();
  });

  // "Nr of Channels": every change restarts the sound output with the new total.
  ValueFieldSpec channels;
  channels.valueId = ids.channels[0];
  channels.minusId = ids.channels[1];
  channels.plusId = ids.channels[2];
  channels.place = {286, 71 + dy};
  channels.toolTip = kChannelsTip;
  channels.help = kHelpMidiReserved;
  channels.source =
      CustomValue{[this, row] { return int(context().midi.setups[size_t(row)].reservedChannels); },
                  [this, row](int value) { SetReservedChannels(context().midi, row, value); },
                  [this, row](int direction) {
                    MidiState& midi = context().midi;
                    SetReservedChannels(midi, row, midi.setups[size_t(row)].reservedChannels + direction);
                  }};
  channels.changed = [this] { ReservationChanged(); };
  new ValueField(*this, std::move(channels));

  // "Delay Amount": the echo of the row's playback channels, heard at once.
  ValueFieldSpec echo;
  echo.valueId = ids.echo[0];
  echo.minusId = ids.echo[1];
  echo.plusId = ids.echo[2];
  echo.place = {342, 71 + dy};
  echo.toolTip = kEchoTip;
  echo.help = kHelpMidiEcho;
  auto setEcho = [this, row](int value) {
    context().midi.setups[size_t(row)].echoLevel = int16_t(std::clamp(value, 0, kEchoMaximum));
    buildChannelEcho(context().midi, context().session.engine);
  };
  echo.source =
      CustomValue{[this, row] { return int(context().midi.setups[size_t(row)].echoLevel); }, setEcho,
                  [this, row, setEcho](int direction) {
                    setEcho(context().midi.setups[size_t(row)].echoLevel + direction);
                  }};
  new ValueField(*this, std::move(echo));
}

void MidiModule::OnOpen() {
  AppContext& ctx = context();
  // The Instrument chosen in the song or pattern editor becomes the current one.
  const int previous = ctx.shell.previousScreen;
  int current = ctx.session.song.currentInstrument;
  if (previous == kSongEditor || previous == kPatternEditor)
    current = ctx.session.editor.entryInstrument > 0 ? ctx.session.editor.entryInstrument - 1 : 0;
  SelectInstrument(ctx.session.door, current);

  const std::vector<MissingInstrument> missing =
      FallBackToFirstInstrument(ctx.midi, ctx.session.song.InstrumentCount());
  FillInstrumentLists();
  const bool present = FollowSelectedDevice(ctx.midi);
  ShowDevices();
  RefreshMidiModule();
  loadTimer_.start();

  // The sound output switches to the reserved channels and the module's mix.
  ctx.session.sound().SetLatency(ctx.settings.latencyBytes);
  ctx.ReportSoundResult(this, EnterMidiModule(ctx.midi, ctx.session.engine, ctx.session.sound()));
  // The light starts black: the first notification lights it.
  ctx.midi.activityLit = false;
  light_->setPalette(QPalette(kLightOff, kLightOff));
  if (!present)
    ShowDeviceAbsent();
  else
    ShowFallBack(missing);
}

void MidiModule::ShowFallBack(const std::vector<MissingInstrument>& missing) {
  if (missing.empty()) return;
  std::string text;
  if (missing.size() == 1) {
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
  loadTimer_.stop();
}

void MidiModule::HandOver(ScreenId target) {
  AppContext& ctx = context();
  ctx.HoldEngineLock();
  ctx.session.sound().SetLatency(ctx.settings.latencyBytes);
  // The output goes back to the Subsong's channels; a failed start is shown and the switch goes on.
  ctx.ReportSoundResult(this, LeaveMidiModule(ctx.session.engine, ctx.session.sound()));
  ctx.shell.previousScreen = kMidiModule;
  ctx.shell.nextScreen = target;
  done(0);
}

void MidiModule::FillInstrumentLists() {
  const Song& song = context().session.song;
  QStringList names;
  for (int i = 0; i < song.InstrumentCount(); ++i)
    names << QStringLiteral("%1:%2").arg(i + 1).arg(ShownText(song.Instr(i).name));
  for (DropList* list : instrumentLists_) {
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(names);
  }
}

void MidiModule::ShowDevices() {
  const MidiState& midi = context().midi;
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
  const std::string error = ctx.midiInputs->Refresh(ctx.midi);
  const bool present = FollowSelectedDevice(ctx.midi);
  ShowDevices();
  Warn(UserMessage{kMidiCaption, error, MessageIcon::warning});  // nothing when there is no text
  if (!present) ShowDeviceAbsent();
}

void MidiModule::ShowDeviceAbsent() {
  // Two lines of the bar; a long name runs on into the second.
  std::string text = "The MIDI device \"" + context().midi.selectedDeviceName + "\" is not connected...";
  text.resize((text.size() + 79) / 80 * 80, ' ');
  ShowHelpText(text + "No device is selected: plug it in and choose it in the device list.");
}

void MidiModule::RefreshMidiModule() {
  const MidiState& midi = context().midi;
  ShowValueFields();
  for (int row = 0; row < kMidiChannels; ++row) {
    const MidiChannelSetup& setup = midi.setups[size_t(row)];
    activeBoxes_[size_t(row)]->setChecked(setup.active != 0);
    programBoxes_[size_t(row)]->setChecked(setup.programChange != 0);
    controlBoxes_[size_t(row)]->setChecked(setup.controlChange != 0);
    DropList* list = instrumentLists_[size_t(row)];
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(setup.instrumentIndex < list->count() ? setup.instrumentIndex : -1);
  }
  const QSignalBlocker quiet(deviceList_);
  deviceList_->setCurrentIndex(midi.selectedMidiDevice < deviceList_->count() ? midi.selectedMidiDevice : -1);
}

void MidiModule::ReservationChanged() {
  AppContext& ctx = context();
  RefreshMidiModule();
  ctx.session.sound().SetLatency(ctx.settings.latencyBytes);
  ctx.ReportSoundResult(this, restartMidiAudio(ctx.midi, ctx.session.engine, ctx.session.sound()));
}

void MidiModule::ShowLoad(const std::array<int, 16>& history) {
  const int load = CpuMeterValue(history);
  loadText_->setText(QString::number(load));
  loadBar_->setValue(std::clamp(load, 0, 100));  // a progress bar keeps its position within its range
}

bool MidiModule::activityLit() const {
  return light_->palette().color(QPalette::Window) == kLightOn;
}

void MidiModule::MidiEventsQueued() {
  AppContext& ctx = context();
  const MidiModuleUpdate update = handleMidiModuleEvents(ctx.midi, ctx.session.engine);
  const QColor colour = update.activityLit ? kLightOn : kLightOff;
  light_->setPalette(QPalette(colour, colour));
  if (update.refreshDisplay) RefreshMidiModule();
}

void MidiModule::SongReplaced() {
  AppContext& ctx = context();
  {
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
