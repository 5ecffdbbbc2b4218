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
#include "ui/control_table.h"
#include "ui/prompts.h"
#include "ui/screen_parts.h"
#include "ui/song_text_qt.h"

namespace sonimox {

namespace {

// Top y of each channel lane. The steps between lanes are 9 or 10, which matches the lane heights
// chosen in AddLanes.
constexpr int kLaneY[kChannels] = {95, 105, 114, 124, 134, 144, 153, 163, 173, 183, 193, 203, 213, 223, 233, 243};
// Value, "-" and "+" of each lane's echo level.
constexpr int kEchoIds[kChannels][3] = {
    {1106, 1141, 1123}, {1128, 1142, 1129}, {1132, 1148, 1133}, {1149, 1150, 1151},
    {1152, 1154, 1155}, {1156, 1157, 1158}, {1159, 1160, 1161}, {1162, 1163, 1164},
    {1165, 1166, 1167}, {1168, 1169, 1170}, {1171, 1172, 1173}, {1174, 1175, 1176},
    {1177, 1178, 1179}, {1180, 1181, 1182}, {1183, 1184, 1185}, {1186, 1187, 1188}};
// Lane c's "M" toggle gets id kFirstMuteId + c (1067 + c) and its "S" button gets kFirstSoloId +
// c. SetMuteBoxes finds the toggles by the same numbering.
constexpr int kFirstMuteId = 1067;
constexpr int kFirstSoloId = 1107;

constexpr int kSubsongListId = 1143;
constexpr int kSnapListId = 1094;
constexpr int kPatlenListId = 1095;
constexpr int kMeterId = 1147;
constexpr int kPatternListId = 1085;
constexpr int kScrollBarId = 1089;
constexpr int kPauseId = 1124;
constexpr int kGrooveListId = 1130;
constexpr int kUntilEndId = 1255, kStemsId = 1256;  // the render choices
constexpr int kRenderSecondsTag = 1;                // the render seconds' field
constexpr int kSongLoopId = 1145;
constexpr int kChannelListId = 1131;

// The start, loop and end positions: a bar field and a row field on each of three lines.
constexpr SongPosition kPositions[3] = {SongPosition::start, SongPosition::loop, SongPosition::end};
constexpr int kPositionBarIds[3][3] = {{1083, 1135, 1087}, {1090, 1137, 1096}, {1099, 1139, 1100}};
constexpr int kPositionRowIds[3][3] = {{1084, 1136, 1088}, {1097, 1138, 1098}, {1101, 1140, 1102}};
constexpr const char* kPositionTips[3] = {
    "This is the location in the song where the playback will begin",
    "This is the location in the song where the playback will continue when it has reached the end",
    "This is the location in the song where the playback will end (or start looping)"};
// A row field's "-" and "+" move by 8 rows, while a bar field's buttons move by 1 bar.
constexpr int kRowStep = 8;  // "-" and "+" on a row field

// Checked before every CurrentSubsong() call. A negative or too-large index makes the position
// fields show 0 and ignore edits.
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
  // Reached only by a value outside the three enumerators.
  return 0;
}

// A value field of the current Subsong that edit/song_fields.h keeps; its help shows once a typed
// value was accepted.
ControlRow SubsongField(int valueId, int minusId, int plusId, Dlu place, ValueTarget target,
                        const char* toolTip) {
  return {.kind = ControlKind::valueField,
          .id = valueId,
          .place = place,
          .toolTip = toolTip,
          .binding = target,
          .minusId = minusId,
          .plusId = plusId,
          .popupHelp = PopupHelp::whenAccepted};
}

}  // namespace

// The timer polls every 100 ms, but only between OnOpen and OnClose. Each tick follows the play
// position and feeds the CPU meter.
SongEditor::SongEditor(AppContext& ctx) : EditorScreen(ctx, kSongEditor) {
  followTimer_.setInterval(100);
  followTimer_.setObjectName(QStringLiteral("timer123"));
  connect(&followTimer_, &QTimer::timeout, this, [this] { PlaybackUpdate(PlaybackChange::moved); });
  BuildControls();
}

SongEditor::~SongEditor() = default;

ControlRow SongEditor::PositionField(int line, bool isRow) {
  const int* ids = isRow ? kPositionRowIds[line] : kPositionBarIds[line];
  const SongPosition which = kPositions[line];
  return {.kind = ControlKind::valueField,
          .id = ids[0],
          .place = {isRow ? 125 : 85, 280 + 10 * line},
          .toolTip = kPositionTips[line],
          .binding = CustomValue{[this, which, isRow] {
                                   // With no current subsong the field shows 0.
                                   const Song& song = session().song;
                                   return HasSubsong(song) ? PositionPart(song.CurrentSubsong(), which, isRow) : 0;
                                 },
                                 [this, which, isRow](int value) { SetPositionPart(which, isRow, value, false); },
                                 [this, which, isRow](int direction) {
                                   const Song& song = session().song;
                                   if (!HasSubsong(song)) return;
                                   const int now = PositionPart(song.CurrentSubsong(), which, isRow);
                                   // Pressing "+" on a row field holding 16 asks for row 24, and
                                   // pressing "-" on a bar field holding 3 asks for bar 2.
                                   SetPositionPart(which, isRow, now + direction * (isRow ? kRowStep : 1), true);
                                 }},
          .minusId = ids[1],
          .plusId = ids[2],
          .popupHelp = PopupHelp::whenAccepted};
}

// Builds the full bar/row pair by taking the part not being edited from the current subsong, then
// hands both parts to SetPosition.
void SongEditor::SetPositionPart(SongPosition which, bool isRow, int value, bool stepped) {
  AppContext& ctx = context();
  if (!HasSubsong(ctx.session.song)) return;
  const Subsong& sub = ctx.session.song.CurrentSubsong();
  const int bar = isRow ? PositionPart(sub, which, false) : value;
  const int row = isRow ? value : PositionPart(sub, which, true);
  // Clicks of one field's "-"/"+" make one undo step.
  std::string run;
  // The name includes the position and the part, so clicks on different fields never merge into
  // one undo step.
  if (stepped) run = "position " + std::to_string(int(which)) + (isRow ? " row" : " bar");
  const ArrangementReport report =
      SetPosition(ctx.session.door, which, bar, row, PositionSource::valueButton, std::move(run));
  if (which == SongPosition::start && !isRow) {
    // A start bar outside the six bars shown brings the view there.
    const int start = ctx.session.song.CurrentSubsong().startBar;
    const int scroll = ctx.session.editor.layoutScroll;
    // With scroll 10 and start bar 20, 20 > 16, so the scroll becomes 16 and the start bar sits
    // four bars in from the left.
    if (start < scroll || start > scroll + 6) view_->SetScroll(start - 4);
  }
  // Runs after the scroll change, so any redraw or refresh the report asks for sees the new view.
  ApplyReport(report);
}

void SongEditor::BuildControls() {
  SongDoor& door = session().door;
  // Wraps a free function that takes the SongDoor and returns an ArrangementReport into a Command
  // that applies that report.
  const auto report = [this](ArrangementReport (*run)(SongDoor&)) {
    return Command{[this, run] { ApplyReport(run(session().door)); }};
  };
  // Wraps a SongEditor member action into a Command.
  const auto command = [this](void (SongEditor::*run)()) { return Command{[this, run] { (this->*run)(); }}; };
  std::vector<ControlRow> rows = {
      {.kind = ControlKind::group, .place = {5, 18, 205, 35}, .caption = "Subsong Data"},
      {.kind = ControlKind::group, .place = {210, 18, 200, 35}, .caption = "Song Storage"},
      {.kind = ControlKind::group, .place = {5, 48, 405, 224}, .caption = "Subsong Layout"},
      {.kind = ControlKind::group, .place = {5, 267, 290, 50}, .caption = "Playback"},
      {.kind = ControlKind::group, .place = {294, 267, 116, 54}},  // wide enough for the render choices
      // Subsong Data.
      {.kind = ControlKind::label, .place = {50, 28}, .caption = "SubSong:"},
      {.kind = ControlKind::dropList,
       .id = kSubsongListId,
       .place = {20, 36, 100},
       .toolTip = "Select one of the subsongs of which this complete 'song' can exist",
       .binding = Choice{[this, &door](int i) { ApplyReport(SelectSubsong(door, i)); }}},
      {.kind = ControlKind::button,
       .id = 1062,
       .place = {130, 28, 35, 9},
       .caption = "New",
       .toolTip = "Add a new subsong to the collection of subsongs",
       .binding = report(&AddSubsong)},
      {.kind = ControlKind::button,
       .id = 1105,
       .place = {130, 38, 35, 10},
       .caption = "Rename",
       .toolTip = "Rename the current subsong into something else",
       .binding = Command{[this, &door] {
         // The help appears before the prompt, so it describes what is being asked for.
         ShowHelp(kHelpRenameSubsong);
         const ValueEntry entry = context().prompts->EnterValue(this);
         // A cancelled prompt leaves the subsong name unchanged.
         if (entry.accepted) {
           const SongText name = TypedText(entry.text);
           ApplyReport(RenameSubsong(door, name.text));
           // When TypedText had to replace characters, an extra help text says so after the
           // rename.
           if (name.replaced) ShowHelpText(kReplacedCharactersText);
         }
       }}},
      {.kind = ControlKind::button,
       .id = 1103,
       .place = {170, 28, 35, 10},
       .caption = "Delete",
       .toolTip = "Delete the currently selected subsong",
       .binding = Command{[this, &door] { ApplyReport(DeleteSubsong(door, AskUser())); }}},
      // Song Storage.
      {.kind = ControlKind::button,
       .id = 1241,
       .place = {215, 30, 25, 14},
       .caption = "Import",
       .toolTip = "Import and convert a Mugician (Amiga format) module",
       .binding = command(&SongEditor::ImportCommand)},
      {.kind = ControlKind::button,
       .id = 1063,
       .place = {245, 30, 50, 14},
       .caption = "Load Song",
       .toolTip = "Load a Sonimox song",
       .binding = command(&SongEditor::LoadSongCommand)},
      {.kind = ControlKind::button,
       .id = 1104,
       .place = {300, 30, 50, 14},
       .caption = "Save Song",
       .toolTip = "Save your song and all instruments/patterns/subsongs",
       .binding = command(&SongEditor::SaveSongCommand)},
      {.kind = ControlKind::button,
       .id = 1144,
       .place = {355, 30, 50, 14},
       .caption = "Clear All",
       .toolTip = "Re-initialize everything including instruments/patterns/subsongs",
       .binding = command(&SongEditor::ClearAllCommand)},
      // Subsong Layout.
      {.kind = ControlKind::label, .place = {9, 65}, .caption = "DelayTime"},
      SubsongField(1189, 1190, 1191, {45, 65, 30}, {SongField::echoDelay},
                   "The amount of actual samples played before it is echoed (44100 samples is 1 second) "
                   "(2000-60000)"),
      {.kind = ControlKind::button,
       .id = 1091,
       .place = {101, 63, 26, 14},
       .caption = "Insert",
       .toolTip = "Insert the selected pattern from the patternlist into the song at the songcursor",
       .binding =
           Command{[this, &door] { ApplyReport(InsertLayoutEntry(door, patternList_->currentRow())); }}},
      {.kind = ControlKind::button,
       .id = 1092,
       .place = {131, 63, 26, 14},
       .caption = "Delete",
       .toolTip = "Remove the selected pattern from the song",
       .binding = report(&DeleteLayoutEntry)},
      {.kind = ControlKind::button,
       .id = 1093,
       .place = {161, 63, 25, 14},
       .caption = "Break",
       .toolTip = "Trim the selected pattern at the location of the songcursor",
       .binding = report(&BreakLayoutEntry)},
      {.kind = ControlKind::label, .place = {190, 66}, .caption = "Snap:"},
      {.kind = ControlKind::dropList,
       .id = kSnapListId,
       .place = {210, 64, 29},
       .toolTip = "Set the degree of which the songcursor should be 'snapped' to a neighbouring value",
       .help = kHelpSnap,
       .binding = CustomValue{
           [this] { return std::clamp(std::countr_zero(unsigned(session().editor.snapValue)) - 3, 0, 3); },
           [this](int i) { session().editor.snapValue = 8 << std::clamp(i, 0, 3); }},
       // The cursor line and the selection's offset follow the snap.
       .changed = [this] { view_->RedrawLayout(); },
       .entries = {"8", "16", "32", "64"}},
      {.kind = ControlKind::label, .place = {239, 66}, .caption = "Patlen:"},
      {.kind = ControlKind::dropList,
       .id = kPatlenListId,
       .place = {265, 64, 30},
       .toolTip = "Change the default pattern length when inserting patterns into the song",
       .help = kHelpPatternLength,
       .binding =
           CustomValue{[this] { return std::clamp(session().editor.newPatternLength / 8 - 1, 0, 7); },
                       [this](int i) { session().editor.newPatternLength = 8 * (std::clamp(i, 0, 7) + 1); }},
       .entries = {"8", "16", "24", "32", "40", "48", "56", "64"}},
      {.kind = ControlKind::meter,
       .id = kMeterId,
       .place = {317, 65, 89, 9},
       .toolTip = "This meter shows a fair indication of the processortime used for sound generation"},
      {.kind = ControlKind::label, .place = {317, 54}, .caption = "Processor Overhead:"},
      {.kind = ControlKind::label, .place = {31, 83}, .caption = "Delay Amt"},
      {.kind = ControlKind::button,
       .id = 1195,
       .place = {13, 85, 10, 10},
       .caption = "R",
       .toolTip = "Enable all channels",
       .binding = report(&UnmuteAllChannels)},
  };
  // Adds the three controls of each channel lane between the "R" button and the pattern list.
  AddLanes(rows);
  const ControlRow after[] = {
      {.kind = ControlKind::label, .place = {350, 82}, .caption = "Patterns:"},
      {.kind = ControlKind::listBox,
       .id = kPatternListId,
       .place = {350, 93, 56, 144},
       .toolTip = "Select the current pattern which you can insert into the song (Doubleclick is rename)"},
      {.kind = ControlKind::label, .place = {349, 243}, .caption = "Song Amplification:"},
      SubsongField(1192, 1193, 1194, {353, 257, 30}, {SongField::amplification},
                   "Set the amplification of volume output of the song (20-999)"),
  };
  rows.insert(rows.end(), std::begin(after), std::end(after));
  // Every Control<> lookup below depends on this call having created the widgets.
  BuildControlTable(*this, rows);
  subsongList_ = Control<QComboBox>(kSubsongListId);
  // The meter is found by its type, not by kMeterId.
  meter_ = findChild<CpuMeter*>();
  patternList_ = Control<QListWidget>(kPatternListId);
  // When SelectPattern refuses the row, no help is shown.
  connect(patternList_, &QListWidget::currentRowChanged, this, [this, &door](int row) {
    if (!SelectPattern(door, row)) return;
    ShowHelp(kHelpPatternList);  // the focus stays in the list
  });
  // A double-click renames the list's current row, which the click has just selected.
  connect(patternList_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { RenamePatternAt(patternList_->currentRow()); });

  // Layout picture, ruler and scroll bar.
  view_ = new SongLayoutView(door, LayoutOrigin(context().shell.largeFonts), this);
  const ControlRow scroll[] = {{.kind = ControlKind::scrollBar, .id = kScrollBarId, .place = {73, 258, 267, 10}}};
  // The scroll bar gets its own table so the view exists and can take it right away.
  BuildControlTable(*this, scroll);
  view_->AttachScrollBar(Control<QScrollBar>(kScrollBarId));
  // Keeps the view above the widgets built before it, such as the layout group box.
  view_->raise();
  connect(view_, &SongLayoutView::helpRequested, this, [this](HelpId index) { ShowHelp(index); });
  // Setting the start position by clicking in the view updates the position fields.
  connect(view_, &SongLayoutView::startPositionSet, this, &SongEditor::RefreshControls);
  // Opening a pattern from the view switches to the pattern editor, whatever index it sends.
  connect(view_, &SongLayoutView::patternOpened, this, [this](int) { HandOver(kPatternEditor); });

  // Playback.
  std::vector<ControlRow> playback = {
      {.kind = ControlKind::button,
       .id = 1056,
       .place = {15, 280, 35, 10},
       .caption = "Play",
       .toolTip = "Start playback of the song",
       .binding = Command{[this] {
         // Playback starts at the current subsong, and Pause is shown unchecked again.
         PlaySong(session().engine, session().song.currentSubsong);
         pauseButton_->setChecked(false);
         ShowPlayHelp(kHelpPlay);
       }}},
      {.kind = ControlKind::toggle,
       .id = kPauseId,
       .place = {15, 290, 35, 10},
       .caption = "Pause",
       .toolTip = "Pause or continue the playback of the song",
       // Afterwards the focus goes back, so that the next Space stops playback and does not toggle
       // "Pause" again.
       .help = kHelpPause,
       .binding = Choice{[this](int on) { SetPause(session().engine, on != 0); }}},
      {.kind = ControlKind::button,
       .id = 1057,
       .place = {15, 300, 35, 10},
       .caption = "Stop",
       .toolTip = "Stop the playback of the song",
       .binding = command(&SongEditor::StopAction)},
      {.kind = ControlKind::label, .place = {56, 280}, .caption = "Startpos:"},
      {.kind = ControlKind::label, .place = {55, 290}, .caption = "Looppos:"},
      {.kind = ControlKind::label, .place = {57, 300}, .caption = "Endpos:"},
  };
  // Adds the bar and row fields of the start, loop and end lines, six fields in all.
  for (int line = 0; line < 3; ++line) {
    playback.push_back(PositionField(line, false));
    playback.push_back(PositionField(line, true));
  }
  ControlRow bpm = SubsongField(1127, 1134, 1086, {195, 287}, {SongField::bpm},
                                "Set the playback speed of the song in Beats Per Minute(BPM) (10-300)");
  // A BPM change refreshes every control on the screen, not just this field.
  bpm.changed = [this] { RefreshControls(); };
  QStringList channels;
  // Entries run from "1" to kChannels. Entry i stands for i + 1 channels here and in
  // RefreshControls, which selects channelCount - 1.
  for (int n = 1; n <= kChannels; ++n) channels << QString::number(n);
  const ControlRow rest[] = {
      {.kind = ControlKind::label, .place = {188, 277}, .caption = "Songspd (bpm):"},
      bpm,
      {.kind = ControlKind::label, .place = {163, 300}, .caption = "Groove:"},
      {.kind = ControlKind::dropList,
       .id = kGrooveListId,
       .place = {191, 299, 48},
       .toolTip = "Change the groove (subtile rhythm changes) of the song",
       .binding = Choice{[this, &door](int i) { ApplyReport(SetValue(door, {SongField::groove}, i)); }},
       .entries = {"None", "Swing", "Shuffle", "Jerky"}},
      {.kind = ControlKind::checkBox,
       .id = kSongLoopId,
       .place = {245, 278, 46, 10},
       .caption = "Songloop",
       .toolTip = "Specify wether the song should loop when it reaches the end",
       // Afterwards the focus goes back: Space must not toggle the box.
       .binding = Choice{[this, &door](int on) {
         // Handles its own report instead of going through ApplyReport. It ignores stopped,
         // redrawLayout and changed, and it does not call FocusKeyCatcher.
         const ArrangementReport report = SetSongLoop(door, on != 0);
         ShowHelp(report.help);
         if (report.message) Warn(*report.message);
         if (report.refreshControls) RefreshControls();
       }}},
      {.kind = ControlKind::label, .place = {241, 289}, .caption = "nr of channels:"},
      {.kind = ControlKind::dropList,
       .id = kChannelListId,
       .place = {250, 299, 32},
       .toolTip = "Set the amount of used channels in the song",
       .binding = Choice{[this, &door](int i) { ApplyReport(SetChannelCount(door, i + 1)); }},
       .entries = channels},
      // Render to disk: the seconds, or until the song ends, and one file per channel beside the
      // mix; editor settings, no part of the Song.
      {.kind = ControlKind::label, .place = {301, 274}, .caption = "Nr of Seconds:"},
      {.kind = ControlKind::valueField,
       .id = 1202,
       .place = {352, 273, 19},
       .toolTip = "The nr of seconds the .Wav file will contain",
       .help = kHelpRenderSeconds,
       .binding = EditorSetting{&EditorState::renderSeconds, 1, 3600, 10},
       .minusId = 1203,
       .plusId = 1204,
       .popupHelp = PopupHelp::whenAccepted,
       .tag = kRenderSecondsTag},
      {.kind = ControlKind::checkBox,
       .id = kUntilEndId,
       .place = {300, 284, 100, 10},
       .caption = "Until the song ends",
       .toolTip = "Render until the song reaches its end (or loops) and its echo has died away",
       .help = kHelpRenderSeconds,
       .binding = EditorSetting{&EditorState::renderUntilEnd, 0, 1},
       .changed = [this] { ShowRenderChoices(); }},
      {.kind = ControlKind::checkBox,
       .id = kStemsId,
       .place = {300, 294, 100, 10},
       .caption = "One file per channel",
       .toolTip = "Also write each channel that plays, alone, into a folder beside the file",
       .help = kHelpRenderSeconds,
       .binding = EditorSetting{&EditorState::renderStems, 0, 1}},
      {.kind = ControlKind::button,
       .id = 1125,
       .place = {300, 305, 50, 14},
       .caption = "Render to Disk",
       .toolTip = "Output the song into a .Wav file",
       .binding = command(&SongEditor::RenderToDiskCommand)},
      {.kind = ControlKind::artwork, .place = {358, 322, 50, 20}},
  };
  playback.insert(playback.end(), std::begin(rest), std::end(rest));
  BuildControlTable(*this, playback);
  // Like the lookups above, these only work once BuildControlTable has built the playback table.
  pauseButton_ = Control<QPushButton>(kPauseId);
  grooveList_ = Control<QComboBox>(kGrooveListId);
  songLoopBox_ = Control<QCheckBox>(kSongLoopId);
  channelList_ = Control<QComboBox>(kChannelListId);
}

// For each channel, appends a mute toggle, a solo button and an echo level field, all on the
// lane's y.
void SongEditor::AddLanes(std::vector<ControlRow>& rows) {
  SongDoor& door = session().door;
  for (int c = 0; c < kChannels; ++c) {
    const int y = kLaneY[c];
    // Lanes 1, 5, 9 and 13 (c % 4 == 1) are 9 high and the rest are 10.
    const int h = (c % 4 == 1) ? 9 : 10;
    rows.push_back({.kind = ControlKind::toggle,
                    .id = kFirstMuteId + c,
                    .place = {8, y, 10, h},
                    .caption = "M",
                    .toolTip = "Mute the playback of this channel",
                    .binding = Choice{[this, &door, c](int on) { ApplyReport(SetValue(door, {SongField::mute, c}, on)); }}});
    rows.push_back({.kind = ControlKind::button,
                    .id = kFirstSoloId + c,
                    .place = {18, y, 10, h},
                    .caption = "S",
                    .toolTip = "Play nothing but this channel",
                    .binding = Command{[this, &door, c] { ApplyReport(SoloChannel(door, c)); }}});
    // The echo fields of channels 1, 4 and 5 sit one unit higher than their lanes: 104, 133 and
    // 143 instead of 105, 134 and 144.
    const int echoY = c == 1 ? 104 : c == 4 ? 133 : c == 5 ? 143 : y;
    rows.push_back(SubsongField(kEchoIds[c][0], kEchoIds[c][1], kEchoIds[c][2], {33, echoY}, {SongField::echoLevel, c},
                                "Set the amount of echo used on this channel (0-255)"));
  }
}

void SongEditor::OnOpen() {
  AppContext& ctx = context();
  EditorState& ed = ctx.session.editor;
  // Every opening resets the song cursor.
  ed.songCursor = LayoutPoint{};
  const int previous = ctx.shell.previousScreen;
  // Coming from the instrument, sample or MIDI screen, the entry instrument becomes the current
  // instrument plus one, so instrument 0 gives 1.
  if (previous == kInstrumentEditor || previous == kSampleEditor || previous == kMidiModule)
    ed.entryInstrument = ctx.session.song.currentInstrument + 1;
  // Restores the saved layout scroll before the controls are refreshed and the timer starts.
  view_->SetScroll(ed.layoutScroll);
  RefreshControls();
  followTimer_.start();
  Redraw();
}

void SongEditor::OnClose() { followTimer_.stop(); }

void SongEditor::RefreshControls() {
  const Song& song = context().session.song;
  {
    // Signals are blocked so that refilling the list does not fire currentRowChanged, which would
    // call SelectPattern and show help.
    const QSignalBlocker block(patternList_);
    patternList_->clear();
    // Stops at whichever is shorter, the pattern count or the name list. Items read "1:name", with
    // 1-based numbers.
    for (int p = 0; p < song.PatternCount() && size_t(p) < song.patternNames.size(); ++p)
      patternList_->addItem(QStringLiteral("%1:%2").arg(p + 1).arg(ShownText(song.patternNames[size_t(p)])));
    patternList_->setCurrentRow(song.currentPattern);
  }
  {
    const QSignalBlocker block(subsongList_);
    subsongList_->clear();
    for (size_t s = 0; s < song.subsongs.size(); ++s)
      subsongList_->addItem(QStringLiteral("%1:%2").arg(s + 1).arg(ShownText(song.subsongs[s].name)));
    // A currentSubsong of -1 leaves the combo box with no item selected.
    subsongList_->setCurrentIndex(song.currentSubsong);
  }
  ShowControls();
  ShowRenderChoices();
  // With no current subsong, the groove, channel and loop controls keep what they showed before.
  if (HasSubsong(song)) {
    const Subsong& sub = song.CurrentSubsong();
    grooveList_->setCurrentIndex(sub.groove);
    channelList_->setCurrentIndex(sub.channelCount - 1);
    songLoopBox_->setChecked(sub.songLoop != 0);
  }
  SetMuteBoxes();
  // The focus goes back to the key catcher, so screen keys work again after a refresh.
  FocusKeyCatcher();
}

// The seconds count only without "Until the song ends".
void SongEditor::ShowRenderChoices() {
  // The seconds field is disabled whenever renderUntilEnd is nonzero.
  EnableTagged(kRenderSecondsTag, context().session.editor.renderUntilEnd == 0);
}

void SongEditor::SongChanged() {
  // Used after the whole song changes: the saved scroll is put back first, then the pictures and
  // every control are rebuilt.
  view_->SetScroll(context().session.editor.layoutScroll);
  Redraw();
  RefreshControls();
}

void SongEditor::SetMuteBoxes() {
  const Song& song = context().session.song;
  // The box is checked only when a current subsong exists and its mute entry for the channel is
  // nonzero.
  for (int c = 0; c < kChannels; ++c)
    Control<QPushButton>(kFirstMuteId + c)
        ->setChecked(HasSubsong(song) && song.CurrentSubsong().mute[size_t(c)] != 0);
}

void SongEditor::RenamePatternAt(int row) {
  AppContext& ctx = context();
  // The pattern is selected before any renaming; if the selection fails, nothing else happens.
  if (!SelectPattern(ctx.session.door, row)) return;
  // Row 0 can be selected, so it returns only after SelectPattern.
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
  // Pause is unchecked so that the next Play does not start out looking paused.
  pauseButton_->setChecked(false);
  Redraw();
  ShowHelp(kHelpStop);
}

void SongEditor::KeyMessage(const KeyStroke& key) {
  AppContext& ctx = context();
  const Song& song = ctx.session.song;
  switch (key.vk) {
    case vk::kSpace:
      // Space always stops playback here. PlayingKey then picks the help to show for it.
      StopAction();
      ShowHelp(PlayingKey(ctx.session, key.vk));
      break;
    case vk::kDelete: ApplyReport(DeleteLayoutEntry(ctx.session.door)); break;
    case vk::kInsert: ApplyReport(InsertLayoutEntry(ctx.session.door, patternList_->currentRow())); break;
    case vk::kUp:
    case vk::kDown: {
      if (patternList_->hasFocus()) break;  // the list moves its own selection: one key, one step
      // song refers to the live Song, so the line below reads the index SelectPattern has just
      // set.
      SelectPattern(ctx.session.door, song.currentPattern + (key.vk == vk::kUp ? -1 : 1));  // stops at either end
      const QSignalBlocker quiet(patternList_);  // selecting a line by program is not a user's choice
      patternList_->setCurrentRow(song.currentPattern);
      break;
    }
    default: break;
  }
}

// Handles the report in this order: stop handling, the base report with the sound result, redraw,
// then either a full refresh or the mute boxes, and finally the focus.
void SongEditor::ApplyReport(const ArrangementReport& report) {
  if (report.stopped) PlaybackUpdate(PlaybackChange::stopped);
  EditorScreen::ApplyReport(report, report.soundResult);
  if (report.redrawLayout) Redraw();
  if (report.refreshControls) {
    // RefreshControls also calls SetMuteBoxes, so the else branch covers only reports without a
    // full refresh.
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
    // After a stop, only Pause and the ruler need updating; neither the meter nor following runs.
    pauseButton_->setChecked(false);
    view_->RedrawRuler();
    return;
  }
  bool playing = false;
  {
    // The engine lock is held just long enough to copy the playing flag and is released before the
    // view does its work.
    EngineLock hold(ctx.session.engine.lock);
    playing = ctx.session.engine.playing;
  }
  // The view follows the play position only while playing.
  if (playing) view_->FollowPlayback();
  // The meter gets a new history on every tick, even while nothing plays.
  meter_->Show(ctx.session.sound().CpuHistory());
}

void SongEditor::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A left press takes the focus back to the key catcher before the view handles the press. The
    // base class receives every press afterwards.
    FocusKeyCatcher();
    view_->PressAt(event->position().toPoint());
  }
  EditorScreen::mousePressEvent(event);
}

void SongEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only a left double-click reaches the view; the base class receives every double-click.
  if (event->button() == Qt::LeftButton) view_->DoubleClick();
  EditorScreen::mouseDoubleClickEvent(event);
}

void SongEditor::wheelEvent(QWheelEvent* event) {
  // The view lets the mouse through: the wheel over the pictures reaches the screen.
  if (view_->geometry().contains(event->position().toPoint())) {
    // The wheel is handed to the view and accepted, so the base class never sees it.
    view_->TurnWheel(*event);
    event->accept();
    return;
  }
  // A wheel turned outside the view is left to the base screen.
  EditorScreen::wheelEvent(event);
}

}  // namespace sonimox
