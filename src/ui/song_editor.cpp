// The song editor's controls, their actions, its keys, timers and mouse handling.
#include "ui/song_editor.h"

#include <algorithm>
#include <bit>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include "edit/layout_selection.h"
#include "edit/pattern_ops.h"
#include "edit/song_fields.h"
#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/prompts.h"

namespace sonimox {

namespace {

// Help messages of the song editor's own actions.
enum Help : int {
  kHelpAllMuted = 40,
  kHelpPlay = 43,
  kHelpStop = 44,
  kHelpPause = 45,
  kHelpRenamePattern = 46,
  kHelpPatternList = 47,
  kHelpGroove = 48,
  kHelpMute = 51,
  kHelpRenameSubsong = 55,
  kHelpSnap = 38,
  kHelpPatternLength = 39,
};

constexpr int kLaneY[kChannels] = {95, 105, 114, 124, 134, 144, 153, 163, 173, 183, 193, 203, 213, 223, 233, 243};
// Value, "-" and "+" of each lane's echo level.
constexpr int kEchoIds[kChannels][3] = {
    {1106, 1141, 1123}, {1128, 1142, 1129}, {1132, 1148, 1133}, {1149, 1150, 1151},
    {1152, 1154, 1155}, {1156, 1157, 1158}, {1159, 1160, 1161}, {1162, 1163, 1164},
    {1165, 1166, 1167}, {1168, 1169, 1170}, {1171, 1172, 1173}, {1174, 1175, 1176},
    {1177, 1178, 1179}, {1180, 1181, 1182}, {1183, 1184, 1185}, {1186, 1187, 1188}};

constexpr int kIdBpm = 1127, kIdStartBar = 1083, kIdStartRow = 1084, kIdLoopBar = 1090, kIdLoopRow = 1097,
              kIdEndBar = 1099, kIdEndRow = 1101, kIdEchoDelay = 1189, kIdAmplification = 1192,
              kIdRenderSeconds = 1202;

const ValueField kFields[] = {
    {kIdBpm, 1134, 1086, 1, 10, 300, 49},
    {kIdStartBar, 1135, 1087, 1, 0, 255, 50},
    {kIdStartRow, 1136, 1088, 8, 0, 56, 50, ValueField::row},
    {kIdLoopBar, 1137, 1096, 1, 0, 255, 60},
    {kIdLoopRow, 1138, 1098, 8, 0, 56, 60, ValueField::row},
    {kIdEndBar, 1139, 1100, 1, 0, 255, 59},
    {kIdEndRow, 1140, 1102, 8, 0, 56, 59, ValueField::row},
    {kIdEchoDelay, 1190, 1191, 100, 2000, 60000, 65},
    {kIdAmplification, 1193, 1194, 10, 20, 999, 66},
    {kIdRenderSeconds, 1203, 1204, 10, 1, 3600, 168},
};

ValueField EchoField(int c) {
  return {kEchoIds[c][0], kEchoIds[c][1], kEchoIds[c][2], 1, 0, 255, 64, ValueField::wrapping};
}

int EchoLaneOf(int valueId) {
  for (int c = 0; c < kChannels; ++c)
    if (kEchoIds[c][0] == valueId) return c;
  return -1;
}

struct ToolTip {
  std::initializer_list<int> ids;
  const char* text;
};

const ToolTip kToolTips[] = {
    {{1056}, "Start playback of the song"},
    {{1057}, "Stop the playback of the song"},
    {{1062}, "Add a new subsong to the collection of subsongs"},
    {{1063}, "Load a Sonimox song"},
    {{1083, 1084, 1087, 1088, 1135, 1136}, "This is the location in the song where the playback will begin"},
    {{1085}, "Select the current pattern which you can insert into the song (Doubleclick is rename)"},
    {{1086, 1127, 1134}, "Set the playback speed of the song in Beats Per Minute(BPM) (10-300)"},
    {{1090, 1096, 1097, 1098, 1137, 1138},
     "This is the location in the song where the playback will continue when it has reached the end"},
    {{1091}, "Insert the selected pattern from the patternlist into the song at the songcursor"},
    {{1092}, "Remove the selected pattern from the song"},
    {{1093}, "Trim the selected pattern at the location of the songcursor"},
    {{1094}, "Set the degree of which the songcursor should be 'snapped' to a neighbouring value"},
    {{1095}, "Change the default pattern length when inserting patterns into the song"},
    {{1099, 1100, 1101, 1102, 1139, 1140},
     "This is the location in the song where the playback will end (or start looping)"},
    {{1103}, "Delete the currently selected subsong"},
    {{1104}, "Save your song and all instruments/patterns/subsongs"},
    {{1105}, "Rename the current subsong into something else"},
    {{1106, 1123, 1128, 1129, 1132, 1133, 1141, 1142, 1148, 1149, 1150, 1151, 1152, 1154, 1155, 1156, 1157,
      1158, 1159, 1160, 1161, 1162, 1163, 1164, 1165, 1166, 1167, 1168, 1169, 1170, 1171, 1172, 1173, 1174,
      1175, 1176, 1177, 1178, 1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186, 1187, 1188},
     "Set the amount of echo used on this channel (0-255)"},
    {{1124}, "Pause or continue the playback of the song"},
    {{1125}, "Output the song into a .Wav file"},
    {{1130}, "Change the groove (subtile rhythm changes) of the song"},
    {{1131}, "Set the amount of used channels in the song"},
    {{1143}, "Select one of the subsongs of which this complete 'song' can exist"},
    {{1144}, "Re-initialize everything including instruments/patterns/subsongs"},
    {{1145}, "Specify wether the song should loop when it reaches the end"},
    {{1147}, "This meter shows a fair indication of the processortime used for sound generation"},
    {{1189, 1190, 1191}, "The amount of actual samples played before it is echoed (44100 samples is 1 second) (2000-60000)"},
    {{1192, 1193, 1194}, "Set the amplification of volume output of the song (20-999)"},
    {{1195}, "Enable all channels"},
    {{1202, 1203, 1204}, "The nr of seconds the .Wav file will contain"},
    {{1241}, "Import and convert a Mugician (Amiga format) module"},
};

// A drop-down list that hands the focus back to the screen when it closes without a choice.
class DropList : public QComboBox {
 public:
  DropList(std::function<void()> closed, QWidget* parent) : QComboBox(parent), closed_(std::move(closed)) {}
  void hidePopup() override {
    QComboBox::hidePopup();
    if (closed_) closed_();
  }

 private:
  std::function<void()> closed_;
};

bool HasSubsong(const Song& song) {
  return song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size();
}

}  // namespace

int CpuMeterValue(const std::array<int, 16>& history) {
  int16_t sum = 0;
  for (int v : history) sum = int16_t(sum + v);
  return sum >> 4;
}

SongEditor::SongEditor(AppContext& ctx) : EditorScreen(ctx, kSongEditor) {
  followTimer_.setInterval(100);
  followTimer_.setObjectName(QStringLiteral("timer123"));
  connect(&followTimer_, &QTimer::timeout, this, &SongEditor::FollowTick);
  BuildControls();
  for (const ToolTip& tip : kToolTips)
    for (int id : tip.ids) SetToolTipText(id, tip.text);
}

SongEditor::~SongEditor() = default;

QPushButton* SongEditor::Button(int id, int x, int y, int w, int h, const QString& caption) {
  auto* b = PlaceControl<QPushButton>(this, id, x, y, w, h, caption);
  b->setAutoDefault(false);
  return b;
}

QLabel* SongEditor::Label(int x, int y, const QString& text) {
  auto* label = new QLabel(text, this);
  label->adjustSize();
  label->move(DluX(x), DluY(y));
  return label;
}

QComboBox* SongEditor::List(int id, int x, int y, int w, const QStringList& entries) {
  auto* list = new DropList([this] { FocusKeyCatcher(); }, this);
  list->setObjectName(ControlName(id));
  list->addItems(entries);
  list->setGeometry(DluX(x), DluY(y), DluX(w), DluY(12));
  list->setMaxVisibleItems(16);
  return list;
}

void SongEditor::BuildValueField(const ValueField& field, int x, int y, int valueWidth) {
  auto* minus = Button(field.minusId, x, y, 11, 10, QStringLiteral("-"));
  auto* value = Button(field.valueId, x + 10, y, valueWidth, 10, QString());
  auto* plus = Button(field.plusId, x + 10 + valueWidth - 1, y, 11, 10, QStringLiteral("+"));
  for (QPushButton* b : {minus, value, plus}) b->setFlat(true);
  const int id = field.valueId;
  connect(minus, &QPushButton::clicked, this, [this, id] { StepField(id, -1); });
  connect(plus, &QPushButton::clicked, this, [this, id] { StepField(id, +1); });
  connect(value, &QPushButton::clicked, this, [this, id] { EnterField(id); });
}

void SongEditor::BuildControls() {
  PlaceControl<QGroupBox>(this, 0, 5, 18, 205, 35)->setTitle(QStringLiteral("Subsong Data"));
  PlaceControl<QGroupBox>(this, 0, 210, 18, 200, 35)->setTitle(QStringLiteral("Song Storage"));
  PlaceControl<QGroupBox>(this, 0, 5, 48, 405, 224)->setTitle(QStringLiteral("Subsong Layout"));
  PlaceControl<QGroupBox>(this, 0, 5, 267, 290, 50)->setTitle(QStringLiteral("Playback"));
  PlaceControl<QGroupBox>(this, 0, 294, 267, 61, 54);
  for (QGroupBox* g : findChildren<QGroupBox*>()) g->lower();

  // Subsong Data.
  Label(50, 28, QStringLiteral("SubSong:"));
  subsongList_ = List(1143, 20, 36, 100, {});
  connect(subsongList_, qOverload<int>(&QComboBox::activated), this,
          [this](int i) { ApplyReport(SelectSubsong(context().door, i)); });
  connect(Button(1062, 130, 28, 35, 9, QStringLiteral("New")), &QPushButton::clicked, this,
          [this] { ApplyReport(AddSubsong(context().door)); });
  connect(Button(1105, 130, 38, 35, 10, QStringLiteral("Rename")), &QPushButton::clicked, this, [this] {
    ShowHelp(kHelpRenameSubsong);
    const ValueEntry entry = context().prompts->EnterValue(this);
    if (entry.accepted) ApplyReport(RenameSubsong(context().door, entry.text.toStdString()));
    FocusKeyCatcher();
  });
  connect(Button(1103, 170, 28, 35, 10, QStringLiteral("Delete")), &QPushButton::clicked, this, [this] {
    ApplyReport(DeleteSubsong(context().door, [this](const UserMessage& q) { return AskYesNo(q); }));
  });

  // Song Storage.
  connect(Button(1241, 215, 30, 25, 14, QStringLiteral("Import")), &QPushButton::clicked, this,
          &SongEditor::ImportCommand);
  connect(Button(1063, 245, 30, 50, 14, QStringLiteral("Load Song")), &QPushButton::clicked, this,
          &SongEditor::LoadSongCommand);
  connect(Button(1104, 300, 30, 50, 14, QStringLiteral("Save Song")), &QPushButton::clicked, this,
          &SongEditor::SaveSongCommand);
  connect(Button(1144, 355, 30, 50, 14, QStringLiteral("Clear All")), &QPushButton::clicked, this,
          &SongEditor::ClearAllCommand);

  // Subsong Layout.
  Label(9, 65, QStringLiteral("DelayTime"));
  BuildValueField(kFields[7], 45, 65, 30);
  connect(Button(1091, 101, 63, 26, 14, QStringLiteral("Insert")), &QPushButton::clicked, this, [this] {
    ApplyReport(InsertLayoutEntry(context().door, patternList_->currentRow()));
  });
  connect(Button(1092, 131, 63, 26, 14, QStringLiteral("Delete")), &QPushButton::clicked, this,
          [this] { ApplyReport(DeleteLayoutEntry(context().door)); });
  connect(Button(1093, 161, 63, 25, 14, QStringLiteral("Break")), &QPushButton::clicked, this,
          [this] { ApplyReport(BreakLayoutEntry(context().door)); });
  Label(190, 66, QStringLiteral("Snap:"));
  snapList_ = List(1094, 210, 64, 29, {"8", "16", "32", "64"});
  connect(snapList_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    context().editor.snapValue = 8 << i;
    ShowHelp(kHelpSnap);
    FocusKeyCatcher();
  });
  Label(239, 66, QStringLiteral("Patlen:"));
  patlenList_ = List(1095, 265, 64, 30, {"8", "16", "24", "32", "40", "48", "56", "64"});
  connect(patlenList_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    context().editor.newPatternLength = 8 * (i + 1);
    ShowHelp(kHelpPatternLength);
    FocusKeyCatcher();
  });
  cpuText_ = PlaceControl<QLabel>(this, 1146, 300, 65, 16, 8, QStringLiteral("0"));
  Label(317, 54, QStringLiteral("Processor Overhead:"));
  cpuBar_ = PlaceControl<QProgressBar>(this, 1147, 317, 65, 89, 9);
  cpuBar_->setRange(0, 100);
  cpuBar_->setValue(0);
  cpuBar_->setTextVisible(false);
  Label(31, 83, QStringLiteral("Delay Amt"));
  connect(Button(1195, 13, 85, 10, 10, QStringLiteral("R")), &QPushButton::clicked, this,
          [this] { ApplyReport(UnmuteAllChannels(context().door)); });
  BuildLanes();

  Label(350, 82, QStringLiteral("Patterns:"));
  patternList_ = PlaceControl<QListWidget>(this, 1085, 350, 93, 56, 144);
  connect(patternList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0) return;
    context().song.currentPattern = row;
    ShowHelp(kHelpPatternList);  // the focus stays in the list
  });
  connect(patternList_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { RenamePatternAt(patternList_->currentRow()); });

  Label(349, 243, QStringLiteral("Song Amplification:"));
  BuildValueField(kFields[8], 353, 257, 30);

  // Layout picture, ruler and scroll bar.
  view_ = new SongLayoutView(context().door, LayoutOrigin(context().shell.largeFonts), this);
  scrollBar_ = PlaceControl<QScrollBar>(this, 1089, 73, 258, 267, 10, Qt::Horizontal);
  view_->AttachScrollBar(scrollBar_);
  view_->raise();
  connect(view_, &SongLayoutView::helpRequested, this, [this](int index) { ShowHelp(index); });
  connect(view_, &SongLayoutView::startPositionSet, this, &SongEditor::RefreshControls);
  connect(view_, &SongLayoutView::patternOpened, this, [this](int) { HandOver(kPatternEditor); });

  // Playback.
  connect(Button(1056, 15, 280, 35, 10, QStringLiteral("Play")), &QPushButton::clicked, this, [this] {
    PlaySong(context().engine, context().song.currentSubsong);
    pauseButton_->setChecked(false);
    ShowHelp(kHelpPlay);
    FocusKeyCatcher();
  });
  pauseButton_ = Button(1124, 15, 290, 35, 10, QStringLiteral("Pause"));
  pauseButton_->setCheckable(true);
  connect(pauseButton_, &QPushButton::clicked, this, [this](bool checked) {
    SetPause(context().engine, checked);
    ShowHelp(kHelpPause);  // the focus stays on the button
  });
  connect(Button(1057, 15, 300, 35, 10, QStringLiteral("Stop")), &QPushButton::clicked, this, [this] {
    StopAction();
    FocusKeyCatcher();
  });
  Label(56, 280, QStringLiteral("Startpos:"));
  Label(55, 290, QStringLiteral("Looppos:"));
  Label(57, 300, QStringLiteral("Endpos:"));
  for (int i = 0; i < 3; ++i) {
    BuildValueField(kFields[1 + 2 * i], 85, 280 + 10 * i, 15);
    BuildValueField(kFields[2 + 2 * i], 125, 280 + 10 * i, 15);
  }
  Label(188, 277, QStringLiteral("Songspd (bpm):"));
  BuildValueField(kFields[0], 195, 287, 15);
  Label(163, 300, QStringLiteral("Groove:"));
  grooveList_ = List(1130, 191, 299, 48, {});
  connect(grooveList_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    SetValue(context().door, {SongField::groove}, i);
    ShowHelp(kHelpGroove);
    FocusKeyCatcher();
  });
  songLoopBox_ = PlaceControl<QCheckBox>(this, 1145, 245, 278, 46, 10, QStringLiteral("Songloop"));
  connect(songLoopBox_, &QCheckBox::clicked, this, [this](bool checked) {
    const ArrangementReport report = SetSongLoop(context().door, checked);
    if (report.help >= 0) ShowHelp(report.help);
    if (report.message) Warn(QString::fromStdString(report.message->text), QString::fromStdString(report.message->caption));
    if (report.refreshControls) RefreshControls();  // the focus otherwise stays on the box
  });
  Label(241, 289, QStringLiteral("nr of channels:"));
  channelList_ = List(1131, 250, 299, 32, {});
  connect(channelList_, qOverload<int>(&QComboBox::activated), this,
          [this](int i) { ApplyReport(SetChannelCount(context().door, i + 1)); });

  // Render to disk.
  Label(301, 275, QStringLiteral("Nr of Seconds:"));
  BuildValueField(kFields[9], 305, 285, 19);
  connect(Button(1125, 300, 301, 50, 14, QStringLiteral("Render to Disk")), &QPushButton::clicked, this,
          &SongEditor::RenderToDiskCommand);

  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap::fromImage(DrawArtwork(QSize(DluX(50), DluY(45)), QString())));
  picture->move(DluX(358), DluY(293));
  picture->adjustSize();
}

void SongEditor::BuildLanes() {
  for (int c = 0; c < kChannels; ++c) {
    const int y = kLaneY[c];
    const int h = (c % 4 == 1) ? 9 : 10;
    QPushButton* mute = Button(1067 + c, 8, y, 10, h, QStringLiteral("M"));
    mute->setCheckable(true);
    muteButtons_[size_t(c)] = mute;
    connect(mute, &QPushButton::clicked, this, [this, c](bool checked) {
      SetValue(context().door, {SongField::mute, c}, checked ? 1 : 0);
      ShowHelp(kHelpMute);
      FocusKeyCatcher();
    });
    connect(Button(1107 + c, 18, y, 10, h, QStringLiteral("S")), &QPushButton::clicked, this, [this, c] {
      ApplyReport(SoloChannel(context().door, c));
    });
    const int echoY = c == 1 ? 104 : c == 4 ? 133 : c == 5 ? 143 : y;
    BuildValueField(EchoField(c), 33, echoY, 15);
  }
}

void SongEditor::OnOpen() {
  AppContext& ctx = context();
  EditorState& ed = ctx.editor;
  ed.songCursor = LayoutPoint{};
  const int previous = ctx.shell.previousScreen;
  if (previous == kInstrumentEditor || previous == kSampleEditor || previous == kMidiModule)
    ed.entryInstrument = ctx.song.currentInstrument + 1;
  QStringList channels;
  for (int n = 1; n <= kChannels; ++n) channels << QString::number(n);
  channelList_->clear();
  channelList_->addItems(channels);
  grooveList_->clear();
  grooveList_->addItems({"None", "Swing", "Shuffle", "Jerky"});
  snapList_->setCurrentIndex(std::clamp(std::countr_zero(unsigned(ed.snapValue)) - 3, 0, 3));
  patlenList_->setCurrentIndex(std::clamp(ed.newPatternLength / 8 - 1, 0, 7));
  view_->SetScroll(ed.layoutScroll);
  RefreshControls();
  followTimer_.start();
  Redraw();
}

void SongEditor::OnClose() { followTimer_.stop(); }

void SongEditor::RefreshControls() {
  AppContext& ctx = context();
  Song& song = ctx.song;

  {
    const QSignalBlocker block(patternList_);
    patternList_->clear();
    for (int p = 0; p < song.PatternCount() && size_t(p) < song.patternNames.size(); ++p)
      patternList_->addItem(QStringLiteral("%1:%2").arg(p + 1).arg(QString::fromStdString(song.patternNames[size_t(p)])));
    patternList_->setCurrentRow(song.currentPattern);
  }
  {
    const QSignalBlocker block(subsongList_);
    subsongList_->clear();
    for (size_t s = 0; s < song.subsongs.size(); ++s)
      subsongList_->addItem(QStringLiteral("%1:%2").arg(s + 1).arg(QString::fromStdString(FixedString(song.subsongs[s].name))));
    subsongList_->setCurrentIndex(song.currentSubsong);
  }

  for (const ValueField& f : kFields)
    if (auto* b = findChild<QPushButton*>(ControlName(f.valueId))) b->setText(QString::number(FieldValue(f.valueId)));
  for (int c = 0; c < kChannels; ++c)
    if (auto* b = findChild<QPushButton*>(ControlName(kEchoIds[c][0]))) b->setText(QString::number(FieldValue(kEchoIds[c][0])));

  if (HasSubsong(song)) {
    const Subsong& sub = song.CurrentSubsong();
    grooveList_->setCurrentIndex(sub.groove);
    channelList_->setCurrentIndex(sub.channelCount - 1);
    songLoopBox_->setChecked(sub.songLoop != 0);
  }
  SetMuteBoxes();
  FocusKeyCatcher();
}

void SongEditor::SetMuteBoxes() {
  const Song& song = context().song;
  for (int c = 0; c < kChannels; ++c)
    muteButtons_[size_t(c)]->setChecked(HasSubsong(song) && song.CurrentSubsong().mute[size_t(c)] != 0);
}

const ValueField* SongEditor::FindField(int valueId) const {
  for (const ValueField& f : kFields)
    if (f.valueId == valueId) return &f;
  return nullptr;
}

int SongEditor::FieldValue(int valueId) const {
  const AppContext& ctx = const_cast<SongEditor*>(this)->context();
  if (valueId == kIdRenderSeconds) return ctx.editor.renderSeconds;
  if (!HasSubsong(ctx.song)) return 0;
  const Subsong& sub = ctx.song.CurrentSubsong();
  switch (valueId) {
    case kIdBpm: return sub.bpm;
    case kIdStartBar: return sub.startBar;
    case kIdStartRow: return sub.startRow;
    case kIdLoopBar: return sub.loopBar;
    case kIdLoopRow: return sub.loopRow;
    case kIdEndBar: return sub.endBar;
    case kIdEndRow: return sub.endRow;
    case kIdEchoDelay: return sub.echoDelay;
    case kIdAmplification: return sub.amplification;
    default: break;
  }
  const int lane = EchoLaneOf(valueId);
  return lane >= 0 ? sub.echo[size_t(lane)] : 0;
}

void SongEditor::StepField(int valueId, int direction) {
  const int lane = EchoLaneOf(valueId);
  const ValueField field = lane >= 0 ? EchoField(lane) : *FindField(valueId);
  const int v = FieldValue(valueId) + direction * field.step;
  StoreField(valueId, v);
  FocusKeyCatcher();
}

void SongEditor::EnterField(int valueId) {
  const ValueEntry entry = context().prompts->EnterValue(this);
  if (entry.accepted) StoreField(valueId, entry.value);
  FocusKeyCatcher();
}

void SongEditor::StoreField(int valueId, int value) {
  AppContext& ctx = context();
  SongDoor& door = ctx.door;
  EditorState& ed = ctx.editor;
  const int lane = EchoLaneOf(valueId);
  const ValueField field = lane >= 0 ? EchoField(lane) : *FindField(valueId);
  switch (field.kind) {
    case ValueField::plain: value = std::clamp(value, field.minimum, field.maximum); break;
    case ValueField::row: value = std::clamp(value, 0, kPatternRows - 1) & ~7; break;
    case ValueField::wrapping: value &= 0xFF; break;  // the echo level keeps the low byte
  }
  if (valueId == kIdRenderSeconds) {
    ed.renderSeconds = value;
  } else if (HasSubsong(ctx.song)) {
    Subsong& sub = ctx.song.CurrentSubsong();
    switch (valueId) {
      case kIdBpm: SetValue(ctx.door, {SongField::bpm}, value); break;
      case kIdStartBar: SetPosition(door, SongPosition::start, value, sub.startRow, PositionSource::valueButton); break;
      case kIdStartRow: SetPosition(door, SongPosition::start, sub.startBar, value, PositionSource::valueButton); break;
      case kIdLoopBar: SetPosition(door, SongPosition::loop, value, sub.loopRow, PositionSource::valueButton); break;
      case kIdLoopRow: SetPosition(door, SongPosition::loop, sub.loopBar, value, PositionSource::valueButton); break;
      case kIdEndBar: SetPosition(door, SongPosition::end, value, sub.endRow, PositionSource::valueButton); break;
      case kIdEndRow: SetPosition(door, SongPosition::end, sub.endBar, value, PositionSource::valueButton); break;
      case kIdEchoDelay: SetValue(door, {SongField::echoDelay}, value); break;
      case kIdAmplification: SetValue(door, {SongField::amplification}, value); break;
      default: SetValue(door, {SongField::echoLevel, lane}, value); break;
    }
  }
  if (auto* b = findChild<QPushButton*>(ControlName(valueId))) b->setText(QString::number(FieldValue(valueId)));
  ShowHelp(field.help);

  switch (valueId) {
    case kIdBpm: RefreshControls(); break;
    case kIdStartBar:
      if (HasSubsong(ctx.song)) {
        const int bar = ctx.song.CurrentSubsong().startBar;
        if (bar < ed.layoutScroll || bar > ed.layoutScroll + 6) view_->SetScroll(bar - 4);
      }
      [[fallthrough]];
    case kIdStartRow:
      ed.songCursor = LayoutPoint{0, 0};
      Redraw();
      RefreshControls();
      break;
    case kIdLoopBar:
    case kIdLoopRow:
    case kIdEndBar:
    case kIdEndRow:
      ed.songCursor = LayoutPoint{0, 0};
      view_->RedrawRuler();
      RefreshControls();
      break;
    default: break;
  }
}

void SongEditor::RenamePatternAt(int row) {
  if (row < 0) return;
  AppContext& ctx = context();
  ctx.song.currentPattern = row;
  if (row < 1) return;  // pattern 0 keeps its name
  ShowHelp(kHelpRenamePattern);
  const ValueEntry entry = ctx.prompts->EnterValue(this);
  if (entry.accepted) {
    RenamePattern(ctx.door, row, entry.text.toStdString());
    RefreshControls();
    Redraw();
  }
}

void SongEditor::StopAction() {
  StopSong(context().engine);
  pauseButton_->setChecked(false);
  Redraw();
  ShowHelp(kHelpStop);
}

void SongEditor::KeyMessage(const KeyStroke& key) {
  AppContext& ctx = context();
  Song& song = ctx.song;
  switch (key.vk) {
    case vk::kSpace: {
      StopAction();
      ShowHelp(kHelpAllMuted);
      EngineLock hold(ctx.engine.lock);
      ResetChannels(ctx.engine);
      break;
    }
    case vk::kDelete: ApplyReport(DeleteLayoutEntry(ctx.door)); break;
    case vk::kInsert: ApplyReport(InsertLayoutEntry(ctx.door, patternList_->currentRow())); break;
    case vk::kUp:
    case vk::kDown: {
      if (key.vk == vk::kUp && song.currentPattern > 0) --song.currentPattern;
      if (key.vk == vk::kDown && song.currentPattern < song.PatternCount() - 1) ++song.currentPattern;
      const QSignalBlocker quiet(patternList_);  // selecting a line by program is not a user's choice
      patternList_->setCurrentRow(song.currentPattern);
      break;
    }
    default: break;
  }
}

void SongEditor::ApplyReport(const ArrangementReport& report) {
  if (report.stopped) pauseButton_->setChecked(false);
  context().ReportSoundResult(this, report.soundResult);
  if (report.help >= 0) ShowHelp(report.help);
  if (report.message) {
    const PromptIcon icon = report.message->icon == MessageIcon::question ? PromptIcon::Question : PromptIcon::Warning;
    context().prompts->Message(this, QString::fromStdString(report.message->text),
                               QString::fromStdString(report.message->caption), icon);
  }
  if (report.redrawLayout) Redraw();
  if (report.refreshControls) {
    RefreshControls();
  } else if (report.changed) {
    SetMuteBoxes();  // solo and unmute show in the "M" boxes
  }
  FocusKeyCatcher();
}

bool SongEditor::AskYesNo(const UserMessage& question) {
  const PromptIcon icon = question.icon == MessageIcon::question ? PromptIcon::Question : PromptIcon::Warning;
  return context().prompts->AskYesNo(this, QString::fromStdString(question.text),
                                     QString::fromStdString(question.caption), icon);
}

void SongEditor::Warn(const QString& text, const QString& caption) {
  context().prompts->Message(this, text, caption, PromptIcon::Warning);
}

void SongEditor::Redraw() {
  view_->RedrawLayout();
  view_->RedrawRuler();
}

void SongEditor::FollowTick() {
  AppContext& ctx = context();
  bool playing = false;
  {
    EngineLock hold(ctx.engine.lock);
    playing = ctx.engine.playing;
  }
  if (playing) view_->FollowPlayback();
  const int load = CpuMeterValue(ctx.audio->CpuHistory());
  cpuText_->setText(QString::number(load));
  cpuBar_->setValue(std::clamp(load, 0, 100));
}

void SongEditor::PaintScreen(QPainter&) {
  // The pictures are composed again on every paint pass; the view copies them to the window.
  view_->ComposeLayout();
  view_->ComposeRuler();
}

void SongEditor::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    FocusKeyCatcher();
    view_->PressAt(event->position().toPoint());
  }
  EditorScreen::mousePressEvent(event);
}

void SongEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) view_->DoubleClick();
  EditorScreen::mouseDoubleClickEvent(event);
}

}  // namespace sonimox
