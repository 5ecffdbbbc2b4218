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
#include <QWheelEvent>

#include "edit/help_ids.h"
#include "edit/layout_selection.h"
#include "edit/pattern_ops.h"
#include "edit/selections.h"
#include "edit/song_fields.h"
#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/prompts.h"
#include "ui/screen_controls.h"
#include "ui/song_text_qt.h"
#include "ui/value_field.h"

namespace sonimox {

namespace {

constexpr int kLaneY[kChannels] = {95, 105, 114, 124, 134, 144, 153, 163, 173, 183, 193, 203, 213, 223, 233, 243};
// Value, "-" and "+" of each lane's echo level.
constexpr int kEchoIds[kChannels][3] = {
    {1106, 1141, 1123}, {1128, 1142, 1129}, {1132, 1148, 1133}, {1149, 1150, 1151},
    {1152, 1154, 1155}, {1156, 1157, 1158}, {1159, 1160, 1161}, {1162, 1163, 1164},
    {1165, 1166, 1167}, {1168, 1169, 1170}, {1171, 1172, 1173}, {1174, 1175, 1176},
    {1177, 1178, 1179}, {1180, 1181, 1182}, {1183, 1184, 1185}, {1186, 1187, 1188}};

constexpr char kEchoTip[] = "Set the amount of echo used on this channel (0-255)";
constexpr char kMuteTip[] = "Mute the playback of this channel";
constexpr char kSoloTip[] = "Play nothing but this channel";

// The value fields of the current Subsong that edit/song_fields.h keeps.
struct SubsongFieldRow {
  int valueId, minusId, plusId;
  FieldPlace place;
  SongField field;
  const char* toolTip;
};
constexpr SubsongFieldRow kEchoDelayRow = {
    1189, 1190, 1191, {45, 65, 30}, SongField::echoDelay,
    "The amount of actual samples played before it is echoed (44100 samples is 1 second) (2000-60000)"};
constexpr SubsongFieldRow kAmplificationRow = {1192, 1193, 1194, {353, 257, 30}, SongField::amplification,
                                               "Set the amplification of volume output of the song (20-999)"};
constexpr SubsongFieldRow kBpmRow = {1127, 1134, 1086, {195, 287}, SongField::bpm,
                                     "Set the playback speed of the song in Beats Per Minute(BPM) (10-300)"};

// The start, loop and end positions: a bar field and a row field on each of three lines.
struct PositionRow {
  SongPosition which;
  int barIds[3], rowIds[3];  // value, "-", "+"
  const char* toolTip;
};
constexpr PositionRow kPositionRows[] = {
    {SongPosition::start, {1083, 1135, 1087}, {1084, 1136, 1088},
     "This is the location in the song where the playback will begin"},
    {SongPosition::loop, {1090, 1137, 1096}, {1097, 1138, 1098},
     "This is the location in the song where the playback will continue when it has reached the end"},
    {SongPosition::end, {1099, 1139, 1100}, {1101, 1140, 1102},
     "This is the location in the song where the playback will end (or start looping)"},
};
constexpr int kRowStep = 8;  // "-" and "+" on a row field

// The render seconds are no part of the Song: an editor setting.
constexpr int kRenderSecondsIds[3] = {1202, 1203, 1204};
constexpr EditorSetting kRenderSeconds = {&EditorState::renderSeconds, 1, 3600, 10};

struct ToolTip {
  std::initializer_list<int> ids;
  const char* text;
};

// The tooltips of the controls other than the value fields (their rows carry their own).
const ToolTip kToolTips[] = {
    {{1056}, "Start playback of the song"},
    {{1057}, "Stop the playback of the song"},
    {{1062}, "Add a new subsong to the collection of subsongs"},
    {{1063}, "Load a Sonimox song"},
    {{1085}, "Select the current pattern which you can insert into the song (Doubleclick is rename)"},
    {{1091}, "Insert the selected pattern from the patternlist into the song at the songcursor"},
    {{1092}, "Remove the selected pattern from the song"},
    {{1093}, "Trim the selected pattern at the location of the songcursor"},
    {{1094}, "Set the degree of which the songcursor should be 'snapped' to a neighbouring value"},
    {{1095}, "Change the default pattern length when inserting patterns into the song"},
    {{1103}, "Delete the currently selected subsong"},
    {{1104}, "Save your song and all instruments/patterns/subsongs"},
    {{1105}, "Rename the current subsong into something else"},
    {{1124}, "Pause or continue the playback of the song"},
    {{1125}, "Output the song into a .Wav file"},
    {{1130}, "Change the groove (subtile rhythm changes) of the song"},
    {{1131}, "Set the amount of used channels in the song"},
    {{1143}, "Select one of the subsongs of which this complete 'song' can exist"},
    {{1144}, "Re-initialize everything including instruments/patterns/subsongs"},
    {{1145}, "Specify wether the song should loop when it reaches the end"},
    {{1147}, "This meter shows a fair indication of the processortime used for sound generation"},
    {{1195}, "Enable all channels"},
    {{1241}, "Import and convert a Mugician (Amiga format) module"},
};

bool HasSubsong(const Song& song) {
  return song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size();
}

// The bar or the row of a position.
int PositionPart(const Subsong& sub, SongPosition which, bool isRow) {
  switch (which) {
    case SongPosition::start: return isRow ? sub.startRow : sub.startBar;
    case SongPosition::loop: return isRow ? sub.loopRow : sub.loopBar;
    case SongPosition::end: return isRow ? sub.endRow : sub.endBar;
  }
  return 0;
}

ValueFieldSpec SubsongField(const SubsongFieldRow& row, int index = 0) {
  ValueFieldSpec spec;
  spec.valueId = row.valueId;
  spec.minusId = row.minusId;
  spec.plusId = row.plusId;
  spec.place = row.place;
  spec.source = ValueTarget{row.field, index};
  spec.toolTip = row.toolTip;
  spec.popupHelp = PopupHelp::whenAccepted;
  return spec;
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
  connect(&followTimer_, &QTimer::timeout, this, [this] { PlaybackUpdate(PlaybackChange::moved); });
  BuildControls();
  for (const ToolTip& tip : kToolTips)
    for (int id : tip.ids) SetToolTipText(id, tip.text);
}

SongEditor::~SongEditor() = default;

ValueField* SongEditor::AddField(ValueFieldSpec spec) { return new ValueField(*this, std::move(spec)); }

ValueField* SongEditor::AddPositionField(int line, bool isRow) {
  const PositionRow& row = kPositionRows[line];
  const int* ids = isRow ? row.rowIds : row.barIds;
  const SongPosition which = row.which;
  ValueFieldSpec spec;
  spec.valueId = ids[0];
  spec.minusId = ids[1];
  spec.plusId = ids[2];
  spec.place = {isRow ? 125 : 85, 280 + 10 * line};
  spec.toolTip = row.toolTip;
  spec.popupHelp = PopupHelp::whenAccepted;
  spec.source = CustomValue{
      [this, which, isRow] {
        const Song& song = context().session.song;
        return HasSubsong(song) ? PositionPart(song.CurrentSubsong(), which, isRow) : 0;
      },
      [this, which, isRow](int value) { SetPositionPart(which, isRow, value, false); },
      [this, which, isRow](int direction) {
        const Song& song = context().session.song;
        if (!HasSubsong(song)) return;
        const int now = PositionPart(song.CurrentSubsong(), which, isRow);
        SetPositionPart(which, isRow, now + direction * (isRow ? kRowStep : 1), true);
      }};
  return AddField(std::move(spec));
}

void SongEditor::SetPositionPart(SongPosition which, bool isRow, int value, bool stepped) {
  AppContext& ctx = context();
  if (!HasSubsong(ctx.session.song)) return;
  const Subsong& sub = ctx.session.song.CurrentSubsong();
  const int bar = isRow ? PositionPart(sub, which, false) : value;
  const int row = isRow ? value : PositionPart(sub, which, true);
  // Clicks of one field's "-"/"+" make one undo step.
  std::string run;
  if (stepped) run = "position " + std::to_string(int(which)) + (isRow ? " row" : " bar");
  const ArrangementReport report = SetPosition(ctx.session.door, which, bar, row, PositionSource::valueButton, std::move(run));
  if (which == SongPosition::start && !isRow) {
    // A start bar outside the six bars shown brings the view there.
    const int start = ctx.session.song.CurrentSubsong().startBar;
    const int scroll = ctx.session.editor.layoutScroll;
    if (start < scroll || start > scroll + 6) view_->SetScroll(start - 4);
  }
  ApplyReport(report);
}

void SongEditor::BuildControls() {
  PlaceControl<QGroupBox>(this, 0, 5, 18, 205, 35)->setTitle(QStringLiteral("Subsong Data"));
  PlaceControl<QGroupBox>(this, 0, 210, 18, 200, 35)->setTitle(QStringLiteral("Song Storage"));
  PlaceControl<QGroupBox>(this, 0, 5, 48, 405, 224)->setTitle(QStringLiteral("Subsong Layout"));
  PlaceControl<QGroupBox>(this, 0, 5, 267, 290, 50)->setTitle(QStringLiteral("Playback"));
  PlaceControl<QGroupBox>(this, 0, 294, 267, 61, 54);
  for (QGroupBox* g : findChildren<QGroupBox*>()) g->lower();
  const auto focusBack = [this] { FocusKeyCatcher(); };
  SongDoor& door = context().session.door;

  // Subsong Data.
  PlaceLabel(this, 50, 28, QStringLiteral("SubSong:"));
  subsongList_ = PlaceDropList(this, 1143, 20, 36, 100, {}, focusBack);
  connect(subsongList_, qOverload<int>(&QComboBox::activated), this,
          [this, &door](int i) { ApplyReport(SelectSubsong(door, i)); });
  connect(PlaceButton(this, 1062, 130, 28, 35, 9, QStringLiteral("New")), &QPushButton::clicked, this,
          [this, &door] { ApplyReport(AddSubsong(door)); });
  connect(PlaceButton(this, 1105, 130, 38, 35, 10, QStringLiteral("Rename")), &QPushButton::clicked, this,
          [this, &door] {
            ShowHelp(kHelpRenameSubsong);
            const ValueEntry entry = context().prompts->EnterValue(this);
            if (entry.accepted) {
              const SongText name = TypedText(entry.text);
              ApplyReport(RenameSubsong(door, name.text));
              if (name.replaced) ShowHelpText(kReplacedCharactersText);
            }
            FocusKeyCatcher();
          });
  connect(PlaceButton(this, 1103, 170, 28, 35, 10, QStringLiteral("Delete")), &QPushButton::clicked, this,
          [this, &door] { ApplyReport(DeleteSubsong(door, AskUser())); });

  // Song Storage.
  connect(PlaceButton(this, 1241, 215, 30, 25, 14, QStringLiteral("Import")), &QPushButton::clicked, this,
          &SongEditor::ImportCommand);
  connect(PlaceButton(this, 1063, 245, 30, 50, 14, QStringLiteral("Load Song")), &QPushButton::clicked, this,
          &SongEditor::LoadSongCommand);
  connect(PlaceButton(this, 1104, 300, 30, 50, 14, QStringLiteral("Save Song")), &QPushButton::clicked, this,
          &SongEditor::SaveSongCommand);
  connect(PlaceButton(this, 1144, 355, 30, 50, 14, QStringLiteral("Clear All")), &QPushButton::clicked, this,
          &SongEditor::ClearAllCommand);

  // Subsong Layout.
  PlaceLabel(this, 9, 65, QStringLiteral("DelayTime"));
  AddField(SubsongField(kEchoDelayRow));
  connect(PlaceButton(this, 1091, 101, 63, 26, 14, QStringLiteral("Insert")), &QPushButton::clicked, this,
          [this, &door] { ApplyReport(InsertLayoutEntry(door, patternList_->currentRow())); });
  connect(PlaceButton(this, 1092, 131, 63, 26, 14, QStringLiteral("Delete")), &QPushButton::clicked, this,
          [this, &door] { ApplyReport(DeleteLayoutEntry(door)); });
  connect(PlaceButton(this, 1093, 161, 63, 25, 14, QStringLiteral("Break")), &QPushButton::clicked, this,
          [this, &door] { ApplyReport(BreakLayoutEntry(door)); });
  PlaceLabel(this, 190, 66, QStringLiteral("Snap:"));
  snapList_ = PlaceDropList(this, 1094, 210, 64, 29, {"8", "16", "32", "64"}, focusBack);
  connect(snapList_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    context().session.editor.snapValue = 8 << i;
    view_->RedrawLayout();  // the cursor line and the selection's offset follow the snap
    ShowHelp(kHelpSnap);
    FocusKeyCatcher();
  });
  PlaceLabel(this, 239, 66, QStringLiteral("Patlen:"));
  patlenList_ = PlaceDropList(this, 1095, 265, 64, 30, {"8", "16", "24", "32", "40", "48", "56", "64"}, focusBack);
  connect(patlenList_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    context().session.editor.newPatternLength = 8 * (i + 1);
    ShowHelp(kHelpPatternLength);
    FocusKeyCatcher();
  });
  cpuText_ = PlaceControl<QLabel>(this, 1146, 300, 65, 16, 8, QStringLiteral("0"));
  PlaceLabel(this, 317, 54, QStringLiteral("Processor Overhead:"));
  cpuBar_ = PlaceControl<QProgressBar>(this, 1147, 317, 65, 89, 9);
  cpuBar_->setRange(0, 100);
  cpuBar_->setValue(0);
  cpuBar_->setTextVisible(false);
  PlaceLabel(this, 31, 83, QStringLiteral("Delay Amt"));
  connect(PlaceButton(this, 1195, 13, 85, 10, 10, QStringLiteral("R")), &QPushButton::clicked, this,
          [this, &door] { ApplyReport(UnmuteAllChannels(door)); });
  BuildLanes();

  PlaceLabel(this, 350, 82, QStringLiteral("Patterns:"));
  patternList_ = PlaceControl<QListWidget>(this, 1085, 350, 93, 56, 144);
  connect(patternList_, &QListWidget::currentRowChanged, this, [this, &door](int row) {
    if (!SelectPattern(door, row)) return;
    ShowHelp(kHelpPatternList);  // the focus stays in the list
  });
  connect(patternList_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { RenamePatternAt(patternList_->currentRow()); });

  PlaceLabel(this, 349, 243, QStringLiteral("Song Amplification:"));
  AddField(SubsongField(kAmplificationRow));

  // Layout picture, ruler and scroll bar.
  view_ = new SongLayoutView(door, LayoutOrigin(context().shell.largeFonts), this);
  scrollBar_ = PlaceControl<QScrollBar>(this, 1089, 73, 258, 267, 10, Qt::Horizontal);
  view_->AttachScrollBar(scrollBar_);
  view_->raise();
  connect(view_, &SongLayoutView::helpRequested, this, [this](int index) { ShowHelp(index); });
  connect(view_, &SongLayoutView::startPositionSet, this, &SongEditor::RefreshControls);
  connect(view_, &SongLayoutView::patternOpened, this, [this](int) { HandOver(kPatternEditor); });

  // Playback.
  connect(PlaceButton(this, 1056, 15, 280, 35, 10, QStringLiteral("Play")), &QPushButton::clicked, this, [this] {
    PlaySong(context().session.engine, context().session.song.currentSubsong);
    pauseButton_->setChecked(false);
    ShowPlayHelp(kHelpPlay);
    FocusKeyCatcher();
  });
  pauseButton_ = PlaceButton(this, 1124, 15, 290, 35, 10, QStringLiteral("Pause"));
  pauseButton_->setCheckable(true);
  connect(pauseButton_, &QPushButton::clicked, this, [this](bool checked) {
    SetPause(context().session.engine, checked);
    ShowHelp(kHelpPause);
    FocusKeyCatcher();  // so that the next Space stops playback and does not toggle "Pause" again
  });
  connect(PlaceButton(this, 1057, 15, 300, 35, 10, QStringLiteral("Stop")), &QPushButton::clicked, this, [this] {
    StopAction();
    FocusKeyCatcher();
  });
  PlaceLabel(this, 56, 280, QStringLiteral("Startpos:"));
  PlaceLabel(this, 55, 290, QStringLiteral("Looppos:"));
  PlaceLabel(this, 57, 300, QStringLiteral("Endpos:"));
  for (int line = 0; line < 3; ++line) {
    AddPositionField(line, false);
    AddPositionField(line, true);
  }
  PlaceLabel(this, 188, 277, QStringLiteral("Songspd (bpm):"));
  ValueFieldSpec bpm = SubsongField(kBpmRow);
  bpm.changed = [this] { RefreshControls(); };
  AddField(std::move(bpm));
  PlaceLabel(this, 163, 300, QStringLiteral("Groove:"));
  grooveList_ = PlaceDropList(this, 1130, 191, 299, 48, {}, focusBack);
  connect(grooveList_, qOverload<int>(&QComboBox::activated), this,
          [this, &door](int i) { ApplyReport(SetValue(door, {SongField::groove}, i)); });
  songLoopBox_ = PlaceControl<QCheckBox>(this, 1145, 245, 278, 46, 10, QStringLiteral("Songloop"));
  connect(songLoopBox_, &QCheckBox::clicked, this, [this, &door](bool checked) {
    const ArrangementReport report = SetSongLoop(door, checked);
    ShowHelp(report.help);
    if (report.message) Warn(*report.message);
    if (report.refreshControls) RefreshControls();
    FocusKeyCatcher();  // Space must not toggle the box
  });
  PlaceLabel(this, 241, 289, QStringLiteral("nr of channels:"));
  channelList_ = PlaceDropList(this, 1131, 250, 299, 32, {}, focusBack);
  connect(channelList_, qOverload<int>(&QComboBox::activated), this,
          [this, &door](int i) { ApplyReport(SetChannelCount(door, i + 1)); });

  // Render to disk.
  PlaceLabel(this, 301, 275, QStringLiteral("Nr of Seconds:"));
  ValueFieldSpec seconds;
  seconds.valueId = kRenderSecondsIds[0];
  seconds.minusId = kRenderSecondsIds[1];
  seconds.plusId = kRenderSecondsIds[2];
  seconds.place = {305, 285, 19};
  seconds.source = kRenderSeconds;
  seconds.toolTip = "The nr of seconds the .Wav file will contain";
  seconds.help = kHelpRenderSeconds;
  seconds.popupHelp = PopupHelp::whenAccepted;
  AddField(std::move(seconds));
  connect(PlaceButton(this, 1125, 300, 301, 50, 14, QStringLiteral("Render to Disk")), &QPushButton::clicked, this,
          &SongEditor::RenderToDiskCommand);

  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap::fromImage(DrawArtwork(QSize(DluX(50), DluY(45)), QString())));
  picture->move(DluX(358), DluY(293));
  picture->adjustSize();
}

void SongEditor::BuildLanes() {
  SongDoor& door = context().session.door;
  for (int c = 0; c < kChannels; ++c) {
    const int y = kLaneY[c];
    const int h = (c % 4 == 1) ? 9 : 10;
    QPushButton* mute = PlaceButton(this, 1067 + c, 8, y, 10, h, QStringLiteral("M"));
    mute->setCheckable(true);
    muteButtons_[size_t(c)] = mute;
    SetToolTipText(1067 + c, kMuteTip);
    SetToolTipText(1107 + c, kSoloTip);
    connect(mute, &QPushButton::clicked, this,
            [this, &door, c](bool checked) { ApplyReport(SetValue(door, {SongField::mute, c}, checked ? 1 : 0)); });
    connect(PlaceButton(this, 1107 + c, 18, y, 10, h, QStringLiteral("S")), &QPushButton::clicked, this,
            [this, &door, c] { ApplyReport(SoloChannel(door, c)); });
    const int echoY = c == 1 ? 104 : c == 4 ? 133 : c == 5 ? 143 : y;
    const SubsongFieldRow echo = {kEchoIds[c][0], kEchoIds[c][1], kEchoIds[c][2], {33, echoY}, SongField::echoLevel,
                                  kEchoTip};
    AddField(SubsongField(echo, c));
  }
}

void SongEditor::OnOpen() {
  AppContext& ctx = context();
  EditorState& ed = ctx.session.editor;
  ed.songCursor = LayoutPoint{};
  const int previous = ctx.shell.previousScreen;
  if (previous == kInstrumentEditor || previous == kSampleEditor || previous == kMidiModule)
    ed.entryInstrument = ctx.session.song.currentInstrument + 1;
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
  const Song& song = context().session.song;
  {
    const QSignalBlocker block(patternList_);
    patternList_->clear();
    for (int p = 0; p < song.PatternCount() && size_t(p) < song.patternNames.size(); ++p)
      patternList_->addItem(QStringLiteral("%1:%2").arg(p + 1).arg(ShownText(song.patternNames[size_t(p)])));
    patternList_->setCurrentRow(song.currentPattern);
  }
  {
    const QSignalBlocker block(subsongList_);
    subsongList_->clear();
    for (size_t s = 0; s < song.subsongs.size(); ++s)
      subsongList_->addItem(QStringLiteral("%1:%2").arg(s + 1).arg(ShownText(song.subsongs[s].name)));
    subsongList_->setCurrentIndex(song.currentSubsong);
  }
  ShowValueFields();
  if (HasSubsong(song)) {
    const Subsong& sub = song.CurrentSubsong();
    grooveList_->setCurrentIndex(sub.groove);
    channelList_->setCurrentIndex(sub.channelCount - 1);
    songLoopBox_->setChecked(sub.songLoop != 0);
  }
  SetMuteBoxes();
  FocusKeyCatcher();
}

void SongEditor::SongChanged() {
  view_->SetScroll(context().session.editor.layoutScroll);
  Redraw();
  RefreshControls();
}

void SongEditor::SetMuteBoxes() {
  const Song& song = context().session.song;
  for (int c = 0; c < kChannels; ++c)
    muteButtons_[size_t(c)]->setChecked(HasSubsong(song) && song.CurrentSubsong().mute[size_t(c)] != 0);
}

void SongEditor::RenamePatternAt(int row) {
  AppContext& ctx = context();
  if (!SelectPattern(ctx.session.door, row)) return;
  if (row < 1) return;  // pattern 0 keeps its name
  ShowHelp(kHelpRenamePattern);
  const ValueEntry entry = ctx.prompts->EnterValue(this);
  if (entry.accepted) {
    const SongText name = TypedText(entry.text);
    RenamePattern(ctx.session.door, row, name.text);
    RefreshControls();
    Redraw();
    if (name.replaced) ShowHelpText(kReplacedCharactersText);
  }
}

void SongEditor::StopAction() {
  StopSong(context().session.engine);
  pauseButton_->setChecked(false);
  Redraw();
  ShowHelp(kHelpStop);
}

void SongEditor::KeyMessage(const KeyStroke& key) {
  AppContext& ctx = context();
  const Song& song = ctx.session.song;
  switch (key.vk) {
    case vk::kSpace: {
      StopAction();
      ShowHelp(kHelpAllMuted);
      EngineLock hold(ctx.session.engine.lock);
      ResetChannels(ctx.session.engine);
      break;
    }
    case vk::kDelete: ApplyReport(DeleteLayoutEntry(ctx.session.door)); break;
    case vk::kInsert: ApplyReport(InsertLayoutEntry(ctx.session.door, patternList_->currentRow())); break;
    case vk::kUp:
    case vk::kDown: {
      if (patternList_->hasFocus()) break;  // the list moves its own selection: one key, one step
      SelectPattern(ctx.session.door, song.currentPattern + (key.vk == vk::kUp ? -1 : 1));  // stops at either end
      const QSignalBlocker quiet(patternList_);  // selecting a line by program is not a user's choice
      patternList_->setCurrentRow(song.currentPattern);
      break;
    }
    default: break;
  }
}

void SongEditor::ApplyReport(const ArrangementReport& report) {
  if (report.stopped) PlaybackUpdate(PlaybackChange::stopped);
  EditorScreen::ApplyReport(report, report.soundResult);
  if (report.redrawLayout) Redraw();
  if (report.refreshControls) {
    RefreshControls();
  } else if (report.changed) {
    SetMuteBoxes();  // solo and unmute show in the "M" boxes
  }
  FocusKeyCatcher();
}

void SongEditor::Redraw() {
  view_->RedrawLayout();
  view_->RedrawRuler();
}

void SongEditor::PlaybackUpdate(PlaybackChange change) {
  AppContext& ctx = context();
  if (change == PlaybackChange::stopped) {
    pauseButton_->setChecked(false);
    view_->RedrawRuler();
    return;
  }
  bool playing = false;
  {
    EngineLock hold(ctx.session.engine.lock);
    playing = ctx.session.engine.playing;
  }
  if (playing) view_->FollowPlayback();
  const int load = CpuMeterValue(ctx.session.sound().CpuHistory());
  cpuText_->setText(QString::number(load));
  cpuBar_->setValue(std::clamp(load, 0, 100));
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

void SongEditor::wheelEvent(QWheelEvent* event) {
  // The view lets the mouse through: the wheel over the pictures reaches the screen.
  if (view_->geometry().contains(event->position().toPoint())) {
    view_->TurnWheel(*event);
    event->accept();
    return;
  }
  EditorScreen::wheelEvent(event);
}

}  // namespace sonimox
