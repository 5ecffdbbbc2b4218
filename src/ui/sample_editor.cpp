// The sample editor's controls, their actions, its keys and the view window.
#include "ui/sample_editor.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "edit/help_ids.h"
#include "edit/sample_ops.h"
#include "edit/selections.h"
#include "midi/midi_module.h"
#include "ui/control_table.h"
#include "ui/dialog_units.h"
#include "ui/screen_controls.h"
#include "ui/song_text_qt.h"

namespace sonimox {

namespace {

// The controls that work only on a played sample carry this tag (Paste has a rule of its own).
constexpr int kNeedsSample = 1;

// These ids name controls that BuildControlTable creates, so Control<T>(id) can fetch them again
// after the table is built.
constexpr int kScrollBarId = 1211;
constexpr int kPasteId = 1042;
constexpr int kLoopBoxId = 1214;
constexpr int kBidirBoxId = 1215;
constexpr int kLengthTextId = 1132;
constexpr int kNameTextId = 1131;
constexpr int kSharingListId = 1102;
// The index in these arrays is the point line: 0 start, 1 loop, 2 end. The same index is the
// button id in modeGroup_, the PointMode value, and the position in kPointModeHelp.
constexpr int kPointModeIds[3] = {1230, 1232, 1233};
constexpr int kSixteenthListIds[3] = {1220, 1218, 1219};
constexpr HelpId kPointModeHelp[] = {kHelpPointModeStart, kHelpPointModeLoop, kHelpPointModeEnd};

// Gives 17 entries, "0/16" to "16/16", so list entry j is exactly the j that the list's binding
// passes to SetSamplePointSixteenth.
QStringList SixteenthEntries() {
  QStringList entries;
  for (int j = 0; j <= 16; ++j) entries << QStringLiteral("%1/16").arg(j);
  return entries;
}

}  // namespace

// The controls are built once, here. Their values, the view and the point mode are filled in by
// OnOpen each time the screen opens.
SampleEditor::SampleEditor(AppContext& ctx) : EditorScreen(ctx, kSampleEditor) {
  setAcceptDrops(true);
  BuildControls();
}

SampleEditor::~SampleEditor() = default;

void SampleEditor::BuildControls() {
  AppContext& ctx = context();
  const ControlRow groups[] = {
      {.kind = ControlKind::group, .place = {4, 182, 148, 59}, .caption = "Sample Points"},
      {.kind = ControlKind::group, .place = {153, 182, 57, 59}, .caption = "Selection"},
      {.kind = ControlKind::group, .place = {210, 182, 48, 59}, .caption = "View"},
      {.kind = ControlKind::group, .place = {258, 182, 151, 59}, .caption = "Edit"},
      {.kind = ControlKind::group, .place = {4, 243, 148, 70}, .caption = "Looping"},
      {.kind = ControlKind::group, .place = {153, 243, 256, 70}, .caption = "Sample Data"},
  };
  // The six group frames go in a table of their own, built before the display and the other
  // controls.
  BuildControlTable(*this, groups);

  // The display works on the session's SongDoor. Its three signals are how mouse actions reach the
  // editor's commands.
  display_ = new SampleDisplay(ctx.session.door, ctx.shell.largeFonts != 0, this);
  // By the time this runs, the display has already written the dragged frames into
  // editor.sampleSelection. ShowSelection redraws the band from that selection, and focus goes
  // back to the key catcher.
  connect(display_, &SampleDisplay::selectionDragged, this, [this] {
    display_->ShowSelection();
    FocusKeyCatcher();
  });
  connect(display_, &SampleDisplay::pointClicked, this, &SampleEditor::SetPointAt);
  connect(display_, &SampleDisplay::zoomRequested, this,
          [this](bool in) { in ? ZoomInCommand() : ZoomOutCommand(); });

  // The scroll bar, and every control made with `button`, carries kNeedsSample. This lets
  // EnableControls switch them all off when there is no played sample.
  std::vector<ControlRow> rows = {
      {.kind = ControlKind::scrollBar, .id = kScrollBarId, .place = {9, 172, 390, 9}, .tag = kNeedsSample},
  };
  AddPointRows(rows);
  // The buttons of the sample area: a sample operation of edit/ or a command of the screen.
  // The operations whose undo may not fit the budget ask first; the others never ask.
  const auto operation = [this](EditReport (*run)(SongDoor&, const sonimox::AskYesNo&)) {
    return Command{[this, run] { AfterOperation(run(context().session.door, AskUser())); }};
  };
  // Wraps operations that never ask a question. Their report takes the same AfterOperation path.
  const auto neverAsks = [this](EditReport (*run)(SongDoor&)) {
    return Command{[this, run] { AfterOperation(run(context().session.door)); }};
  };
  // Turns a screen command, given as a pointer to a member function, into a Command that calls it
  // on this editor.
  const auto command = [this](void (SampleEditor::*run)()) { return Command{[this, run] { (this->*run)(); }}; };
  const auto button = [](int id, Dlu place, const char* caption, const char* toolTip, Command run) {
    return ControlRow{.kind = ControlKind::button,
                      .id = id,
                      .place = place,
                      .caption = caption,
                      .toolTip = toolTip,
                      .binding = std::move(run),
                      .tag = kNeedsSample};
  };
  const ControlRow buttons[] = {
      button(1204, {155, 192, 53, 11}, "Select None", "Cancel the current selection",
             command(&SampleEditor::SelectNoneCommand)),
      button(1205, {155, 205, 53, 11}, "Select All", "Select the entire sample range",
             command(&SampleEditor::SelectAllCommand)),
      button(1210, {155, 218, 53, 11}, "Select Loop", "Select the sample range between the loop- and the endpoint",
             command(&SampleEditor::SelectLoopCommand)),
      button(1213, {155, 231, 53, 11}, "Select Previous",
             "Reset the selection range to the range before applying the effect",
             command(&SampleEditor::SelectPreviousCommand)),
      button(1193, {213, 192, 42, 11}, "Show All", "Show the entire sample in the sampledisplay",
             command(&SampleEditor::ShowAllCommand)),
      button(1192, {213, 205, 42, 11}, "Show Range", "Blow the selected sample range up untill it fits the screen",
             command(&SampleEditor::ShowRangeCommand)),
      button(1195, {213, 218, 42, 11}, "Zoom In", "Zoom a little bit onto the sample",
             command(&SampleEditor::ZoomInCommand)),
      button(1194, {213, 231, 42, 11}, "Zoom Out", "Zoom a little bit out of the sample",
             command(&SampleEditor::ZoomOutCommand)),
      button(1196, {263, 192, 34, 12}, "Cut", "Cut the selected range from the sample into the clipboard",
             operation(CutSample)),
      button(1041, {299, 192, 34, 12}, "Copy", "Copy the selected range from the sample into the clipboard",
             neverAsks(CopySample)),
      button(1044, {371, 192, 34, 12}, "Zero", "Mute the selected range from the sample", operation(ZeroSample)),
      button(1200, {263, 207, 34, 12}, "Reverse", "This will reverse the selected range in the sample",
             neverAsks(ReverseSample)),
      button(1203, {299, 207, 34, 12}, "Average", "This will smoothen out the selected range in the sample",
             operation(AverageSample)),
      button(1209, {335, 207, 28, 12}, "Mix in:",
             "Mix the contents of the clipboard into selected range fom the sample with the selected percentage",
             operation(MixInSample)),
      button(1206, {335, 221, 28, 12}, "Amplify",
             "This will amplify the selected range in the sample by the selected percentage",
             operation(AmplifySample)),
  };
  // The buttons are appended after the point rows, so the whole table is built in one call further
  // down.
  rows.insert(rows.end(), std::begin(buttons), std::end(buttons));
  // The loop search says so before it searches, which may take a while.
  for (const auto& [id, x, caption, toolTip, direction] :
       {std::tuple{1217, 9, "<<", "Reposition the looppoint to the next probable loop on the left", SearchDirection::left},
        std::tuple{1216, 33, ">>", "Reposition the looppoint to the next probable loop on the right",
                   SearchDirection::right}}) {
    // The direction is captured by value for each of the two buttons. SearchLoopPoint is given no
    // AskYesNo.
    ControlRow search = button(id, {x, 277, 22, 12}, caption, toolTip, Command{[this, direction] {
                                 AfterOperation(SearchLoopPoint(context().session.door, direction));
                               }});
    search.help = kHelpSearchLoop;
    search.helpFirst = true;
    rows.push_back(std::move(search));
  }
  // Paste has no kNeedsSample tag. EnableControls also enables it when there is no sample but the
  // clipboard holds frames.
  const ControlRow more[] = {
      button(1212, {59, 277, 60, 12}, "Make Looppoint",
             "Recalculate the sample so that the sample will loop better. (Sample has to loop somewhat already)",
             neverAsks(MakeLoopPoint)),
      button(1057, {215, 254, 50, 14}, "Save Sample", "Save this sample as a Wave file to disk",
             command(&SampleEditor::SaveSampleCommand)),
      button(1228, {270, 254, 50, 14}, "Delete Sample", "Delete the sample from memory",
             command(&SampleEditor::DeleteSampleCommand)),
      {.kind = ControlKind::button,
       .id = kPasteId,
       .place = {335, 192, 34, 12},
       .caption = "Paste",
       .toolTip = "Paste the contents of the clipboard into selected range fom the sample. (If no range is "
                  "selected, the sample will be inserted)",
       .binding = operation(PasteSample)},
      {.kind = ControlKind::button,
       .id = 1056,
       .place = {162, 254, 50, 14},
       .caption = "Load Sample",
       .toolTip = "Load a Wave file from disk",
       .binding = command(&SampleEditor::LoadSampleCommand)},
      // The settings of the operations: editor settings, not undone.
      {.kind = ControlKind::valueField,
       .id = 1049,
       .place = {364, 208, 19},
       .toolTip = "Set the mix percentage with which the 'paste mix' button will mix the clipboard wave into the "
                  "selected range",
       .help = kHelpMixPercent,
       .binding = EditorSetting{&EditorState::mixPercent, 1, 99, 1},
       .minusId = 1093,
       .plusId = 1094,
       .tag = kNeedsSample},
      {.kind = ControlKind::valueField,
       .id = 1050,
       .place = {364, 222, 19},
       .toolTip = "The percentage with which you can amplify the selected sample range",
       .help = kHelpAmplifyPercent,
       .binding = EditorSetting{&EditorState::amplifyPercent, 20, 500, 1},
       .minusId = 1095,
       .plusId = 1096,
       .tag = kNeedsSample},
      {.kind = ControlKind::valueField,
       .id = 1051,
       .place = {60, 295, 28},
       .toolTip = "Select the number of samples which will be affected when you'll calculate a looppoint",
       .help = kHelpCrossfadeFrames,
       .binding = EditorSetting{&EditorState::crossfadeFrames, 20, 19999, 10},
       .minusId = 1097,
       .plusId = 1098,
       .tag = kNeedsSample},
      {.kind = ControlKind::label, .place = {9, 296}, .caption = "Nr of samples:"},
      {.kind = ControlKind::checkBox,
       .id = kLoopBoxId,
       .place = {9, 253, 100, 10},
       .caption = "Looping enabled",
       .toolTip = "If disabled the sample will stop playing when it reaches the endpoint",
       .binding = Choice{[this](int on) { AfterOperation(SetLoopFlag(context().session.door, on != 0)); }},
       .takesNoFocus = true,
       .tag = kNeedsSample},
      {.kind = ControlKind::checkBox,
       .id = kBidirBoxId,
       .place = {9, 264, 100, 10},
       .caption = "Bidirectional looping",
       .toolTip = "If looping is enabled too, the sample will play indefinately back and forth",
       .binding = Choice{[this](int on) { AfterOperation(SetBidirLoopFlag(context().session.door, on != 0)); }},
       .takesNoFocus = true,
       .tag = kNeedsSample},
      // Sample Data.
      {.kind = ControlKind::label, .place = {326, 252}, .caption = "Sample length:"},
      {.kind = ControlKind::label,
       .id = kLengthTextId,
       .place = {326, 261, 78, 9},
       .caption = "0",
       .toolTip = "The size of the sample in bytes"},
      {.kind = ControlKind::label, .place = {162, 273}, .caption = "Sample name:"},
      {.kind = ControlKind::label,
       .id = kNameTextId,
       .place = {210, 273, 195, 9},
       .toolTip = "The name of the sample on disk"},
      {.kind = ControlKind::label, .place = {162, 291}, .caption = "Share sampledata from instrument:"},
      {.kind = ControlKind::dropList,
       .id = kSharingListId,
       .place = {280, 289, 125},
       .toolTip = "Select another instrument whose sampledata will be used",
       .binding = Choice{[this](int i) {
         // The index is checked against sharing_, which FillSharingList refills together with the
         // list. An index of -1 becomes a huge size_t, so it also does nothing.
         if (size_t(i) < sharing_.size())
           AfterOperation(ChooseSharedSample(context().session.door, sharing_[size_t(i)].sharedSample));
       }}},
  };
  rows.insert(rows.end(), std::begin(more), std::end(more));
  // The second table holds the scroll bar, the point lines, the buttons, the fields, the boxes and
  // the labels, in the order they were appended.
  BuildControlTable(*this, rows);

  scrollBar_ = Control<QScrollBar>(kScrollBarId);
  // The scroll bar takes no focus, so clicking it leaves keyboard focus where it was.
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  scrollBar_->setRange(0, kSampleScrollRange);
  // For step and page actions, Qt emits actionTriggered before it moves the slider. ScrollAction
  // therefore works from the action, not from the slider's position.
  connect(scrollBar_, &QAbstractSlider::actionTriggered, this, &SampleEditor::ScrollAction);
  // Releasing the thumb scrolls once more to its final position, so the view ends exactly where
  // the thumb was let go.
  connect(scrollBar_, &QAbstractSlider::sliderReleased, this,
          [this] { ScrollAction(QAbstractSlider::SliderMove); });
  // The point boxes choose one of three: which point a right click in the display sets.
  modeGroup_ = new QButtonGroup(this);
  // Exclusive mode means checking one point box unchecks the other two, so exactly one point mode
  // is shown at a time.
  modeGroup_->setExclusive(true);
  for (int line = 0; line < 3; ++line) modeGroup_->addButton(Control<QCheckBox>(kPointModeIds[line]), line);
  // The button id received here is the line number. That number serves as the PointMode and also
  // picks the help text.
  connect(modeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
    SetPointMode(PointMode(id));
    ShowHelp(kPointModeHelp[id]);
    FocusKeyCatcher();
  });
  // These pointers are kept so that the refresh methods do not have to look the controls up by id
  // each time.
  pasteButton_ = Control<QPushButton>(kPasteId);
  loopBox_ = Control<QCheckBox>(kLoopBoxId);
  bidirBox_ = Control<QCheckBox>(kBidirBoxId);
  lengthText_ = Control<QLabel>(kLengthTextId);
  nameText_ = Control<QLabel>(kNameTextId);
  sharingList_ = Control<QComboBox>(kSharingListId);
}

void SampleEditor::AddPointRows(std::vector<ControlRow>& rows) {
  // Each line: the box that makes a right click set the point, the point's value field and the list
  // that sets it to a sixteenth of the sample.
  const struct {
    SamplePoint point;
    const char* modeCaption;
    const char* modeTip;
    int valueId, minusId, plusId;
    const char* valueTip;
    HelpId help;
    const char* listTip;
  } kLines[] = {
      {SamplePoint::start, "Startpoint:",
       "Click here to let the right mouse button change the start position in the sample display", 1224, 1225, 1226,
       "This is the offset in the sample at which the sample will start to play", kHelpStartPoint,
       "Set the samplestart to x/16'th of the samplelength. Useful for cutting beats"},
      {SamplePoint::loop, "Looppoint:",
       "Click here to let the right mouse button change the loop position in the sample display", 1047, 1089, 1090,
       "This is the offset in the sample at which the sample will continue to play after it has reached the "
       "endpoint",
       kHelpLoopPoint, "Set the looppoint to x/16'th of the samplelength. Useful for cutting beats"},
      {SamplePoint::end, "Endpoint:",
       "Click here to let the right mouse button change the end position in the sample display", 1048, 1091, 1092,
       "This is the offset in the sample at which the sample will either end or loop", kHelpEndPoint,
       "Set the endpoint to x/16'th of the samplelength. Useful for cutting beats"},
  };
  for (int line = 0; line < 3; ++line) {
    const auto& l = kLines[line];
    // The three lines sit 13 dialog units apart, at y = 193, 206 and 219.
    const int y = 193 + 13 * line;
    // The point is copied out of the table so that each lambda captures a SamplePoint by value.
    const SamplePoint point = l.point;
    rows.push_back({.kind = ControlKind::checkBox,
                    .id = kPointModeIds[line],
                    .place = {9, y, 46, 10},
                    .caption = l.modeCaption,
                    .toolTip = l.modeTip,
                    .takesNoFocus = true,
                    .tag = kNeedsSample});
    rows.push_back(
        {.kind = ControlKind::valueField,
         .id = l.valueId,
         .place = {56, y, 36},
         .toolTip = l.valueTip,
         .help = l.help,
         .binding = CustomValue{[this, point] {
                                  const Song& song = context().session.song;
                                  if (song.currentInstrument < 0 || song.currentInstrument >= song.InstrumentCount())
                                    return 0;
                                  const Instrument& in = song.Instr(song.currentInstrument);
                                  // Chooses the instrument's start, loop or end point according to
                                  // the line this field belongs to.
                                  return int(point == SamplePoint::start  ? in.startPoint
                                             : point == SamplePoint::loop ? in.loopPoint
                                                                          : in.endPoint);
                                },
                                [this, point](int value) { SetSamplePoint(context().session.door, point, value); },
                                [this, point](int direction) {
                                  // The field's minus and plus buttons step the point through
                                  // StepSamplePoint rather than through the setter.
                                  StepSamplePoint(context().session.door, point, direction);
                                }},
         .changed =
             [this] {
               // After any change in the field, the display redraws (point lines included), and
               // then the length, name, boxes and enabling follow.
               display_->ShowSelection();
               RefreshValues();
             },
         .minusId = l.minusId,
         .plusId = l.plusId,
         .tag = kNeedsSample});
    rows.push_back({.kind = ControlKind::dropList,
                    .id = kSixteenthListIds[line],
                    .place = {114, y - 1, 34},
                    .toolTip = l.listTip,
                    .binding = Choice{[this, point](int j) {
                      // Entry j sets the point to j sixteenths of the sample. For example, entry 8
                      // on a 1600-frame sample gives frame 800, if the operation scales linearly.
                      AfterOperation(SetSamplePointSixteenth(context().session.door, point, j));
                    }},
                    .entries = SixteenthEntries(),
                    .tag = kNeedsSample});
  }
}

// Gives the frame count of the current instrument's played sample, or 0 when no valid instrument
// is current. Every view and scroll function on this screen works from this count.
int SampleEditor::Frames() const {
  const Song& song = const_cast<SampleEditor*>(this)->context().session.song;
  if (song.currentInstrument < 0 || song.currentInstrument >= song.InstrumentCount()) return 0;
  return PlayedFrames(song, song.currentInstrument);
}

void SampleEditor::OnOpen() {
  AppContext& ctx = context();
  const int previous = ctx.shell.previousScreen;
  // Coming from the song or pattern editor, the instrument selected first is entryInstrument minus
  // one, and never below 0.
  if (previous == kSongEditor || previous == kPatternEditor)
    SelectInstrument(ctx.session.door, std::max(ctx.session.editor.entryInstrument - 1, 0));
  // Every opening then selects the current instrument, whichever screen came before.
  SelectInstrument(ctx.session.door, ctx.session.song.currentInstrument);
  // On opening, the sixteenth lists show no entry, because a chosen fraction is not kept per
  // point.
  for (int id : kSixteenthListIds) Control<QComboBox>(id)->setCurrentIndex(-1);
  // The screen always opens showing the whole sample, with a right click set to move the start
  // point.
  ShowWholeSample(ctx.session.editor, Frames());
  SetPointMode(PointMode::start);
  display_->ShowSelection();
  RefreshValues();
}

void SampleEditor::SongChanged() {
  // An edit may have shortened the sample, so the view is pulled back inside it before the display
  // draws.
  KeepViewInside(context().session.editor, Frames());
  display_->ShowSelection();
  RefreshValues();
}

void SampleEditor::SetPointMode(PointMode mode) {
  pointMode_ = mode;
  if (QAbstractButton* box = modeGroup_->button(int(mode))) box->setChecked(true);
}

void SampleEditor::SetPointAt(int frame) {
  static constexpr SamplePoint kPoints[] = {SamplePoint::start, SamplePoint::loop, SamplePoint::end};
  // PointMode's value picks the point, so mode 1 makes a right click move the loop point.
  const EditReport report = SetSamplePoint(context().session.door, kPoints[int(pointMode_)], frame);
  // A right click sets the point without a help message.
  if (report.message) Warn(*report.message);
  display_->ShowSelection();
  RefreshValues();
  FocusKeyCatcher();
}

void SampleEditor::RefreshValues() {
  const AppContext& ctx = context();
  const Song& song = ctx.session.song;
  // ShowControls comes first and EnableControls comes last, after every value has been set.
  ShowControls();
  const bool valid = song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
  const int frames = Frames();
  // The length is shown in bytes, two per 16-bit frame, computed in 64 bits. For example, 44100
  // frames shows as 88200.
  lengthText_->setText(QString::number(int64_t{frames} * 2));
  // The name comes from the instrument that owns the played sample, which can differ from the
  // current instrument when the sample is shared. Without a valid instrument the owner is -1.
  const int owner = valid ? PlayedSampleOwner(song, song.currentInstrument) : -1;
  // A long path shows its end: the file's own name.
  const QString name = owner >= 0 && frames > 0 ? ShownText(song.Instr(owner).sampleName) : QString();
  // Eliding on the left keeps the end of the path. For example, a long path shows as
  // "…/drums/kick.wav".
  nameText_->setText(nameText_->fontMetrics().elidedText(name, Qt::ElideLeft, nameText_->width()));
  loopBox_->setChecked(valid && song.Instr(song.currentInstrument).loopFlg != 0);
  bidirBox_->setChecked(valid && song.Instr(song.currentInstrument).bidirLoopFlg != 0);
  FillSharingList();
  EnableControls();
}

void SampleEditor::FillSharingList() {
  const Song& song = context().session.song;
  // Blocks the list's signals while it is cleared, refilled and reselected, so the refill itself
  // never reaches ChooseSharedSample.
  const QSignalBlocker quiet(sharingList_);
  sharing_ = SampleSharingList(song);
  sharingList_->clear();
  for (const SampleSharingEntry& e : sharing_) sharingList_->addItem(ShownText(e.text));
  const bool valid = song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
  // With no valid instrument, the list shows its first entry.
  sharingList_->setCurrentIndex(
      valid ? SharingListIndex(sharing_, song.Instr(song.currentInstrument).sharedSample) : 0);
}

void SampleEditor::EnableControls() {
  const bool sample = HasPlayedSample();
  // Switches every control tagged kNeedsSample on or off at once; Paste is then set by its own
  // rule.
  EnableTagged(kNeedsSample, sample);
  pasteButton_->setEnabled(sample || !context().session.editor.sampleClipboard.empty());
  // The scroll bar: its thumb shows the view; nothing to scroll when the whole sample is in view.
  const int thumb = ViewThumbPosition(context().session.editor, Frames());
  // Changing the range or the position below can trigger SliderMove. This flag makes ScrollAction
  // ignore those changes, so a refresh never scrolls the view.
  movingThumb_ = true;
  if (thumb < 0) {
    // A range of 0..0 with the bar disabled shows that nothing can be scrolled.
    scrollBar_->setRange(0, 0);
    scrollBar_->setEnabled(false);
  } else {
    const EditorState& ed = context().session.editor;
    const int64_t w = int64_t{ed.viewEnd} - ed.viewStart;
    // `room` is the number of frames outside the view. The page step is w × range / room. For
    // example, 10000 frames with 2000 in view gives room 8000, so the thumb covers a quarter of
    // the range.
    const int64_t room = Frames() - w;
    scrollBar_->setRange(0, kSampleScrollRange);
    // The thumb's length shows how much of the sample is in view.
    scrollBar_->setPageStep(
        int(std::clamp<int64_t>(w * kSampleScrollRange / std::max<int64_t>(room, 1), 1, kSampleScrollRange)));
    // The thumb is not moved while the user holds it, so refreshes during a drag do not pull it
    // away from the mouse.
    if (!scrollBar_->isSliderDown()) scrollBar_->setSliderPosition(thumb);
  }
  movingThumb_ = false;
}

// The order matters. The report is applied, the view is kept inside the possibly changed sample,
// the display redraws, the values follow, and focus returns.
void SampleEditor::AfterOperation(const EditReport& report) {
  ApplyReport(report);
  KeepViewInside(context().session.editor, Frames());
  display_->ShowSelection();
  RefreshValues();
  FocusKeyCatcher();
}

// View and selection commands change only editor state. Showing the display and the enabling is
// therefore enough, and the point values need no refresh.
void SampleEditor::AfterView(HelpId help) {
  ShowHelp(help);
  display_->ShowSelection();
  EnableControls();
  FocusKeyCatcher();
}

void SampleEditor::ScrollAction(int action) {
  // Ignores the slider changes that EnableControls makes itself.
  if (movingThumb_) return;
  EditorState& ed = context().session.editor;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      ScrollView(ed, Frames(), ViewScroll::lineLeft);
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      ScrollView(ed, Frames(), ViewScroll::lineRight);
      break;
    case QAbstractSlider::SliderPageStepSub:
      ScrollView(ed, Frames(), ViewScroll::pageLeft);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      ScrollView(ed, Frames(), ViewScroll::pageRight);
      break;
    case QAbstractSlider::SliderToMinimum:
      // The slider has not moved yet when this arrives, so the ends of the thumb range are passed
      // explicitly.
      ScrollView(ed, Frames(), ViewScroll::thumb, 0);
      break;
    case QAbstractSlider::SliderToMaximum:
      ScrollView(ed, Frames(), ViewScroll::thumb, kSampleScrollRange);
      break;
    case QAbstractSlider::SliderMove:
      ScrollView(ed, Frames(), ViewScroll::thumb, scrollBar_->sliderPosition());
      break;
    // Any other action leaves the view unchanged and skips the redraw.
    default:
      return;
  }
  display_->ShowSelection();
  EnableControls();
}

// The view and selection commands.
void SampleEditor::ShowAllCommand() {
  ShowAllFrames(context().session.editor, Frames());
  AfterView(kHelpShowAll);
}

void SampleEditor::ShowRangeCommand() {
  // ShowSelectedRange returns false when there is no selection. The help line then asks for a
  // selection instead of confirming the command.
  AfterView(ShowSelectedRange(context().session.editor, Frames()) ? kHelpShowRange : kHelpNeedSelection);
}

void SampleEditor::ZoomInCommand() {
  ZoomViewIn(context().session.editor);  // a view narrower than the display stays as it is
  AfterView(kHelpZoomIn);
}

void SampleEditor::ZoomOutCommand() {
  ZoomViewOut(context().session.editor, Frames());
  AfterView(kHelpZoomOut);
}

void SampleEditor::SelectNoneCommand() {
  context().session.editor.sampleSelection.Clear();
  AfterView(kHelpSelectNone);
}

void SampleEditor::SelectAllCommand() {
  SelectView(context().session.editor);
  AfterView(kHelpSelectAll);
}

void SampleEditor::SelectLoopCommand() {
  const Song& song = context().session.song;
  SelectLoopRange(context().session.editor, song.Instr(song.currentInstrument), Frames());
  AfterView(kHelpSelectLoop);
}

void SampleEditor::SelectPreviousCommand() {
  SelectPreviousRange(context().session.editor);
  AfterView(kHelpReselect);
}

void SampleEditor::MidiEventsQueued() {
  AppContext& ctx = context();
  // Incoming notes play with the current instrument, polyphonic or not according to the keyboard
  // preference.
  handleEditorMidiEvents(ctx.midi, ctx.session.engine, ctx.settings.polyphonicKeyboard != 0);
}

void SampleEditor::KeyMessage(const KeyStroke& key) {
  PlayKeys(key);
  // With a played sample, the Delete key cuts the selection just like the Cut button, and asks the
  // user first when it has to.
  if (key.vk == vk::kDelete && HasPlayedSample()) AfterOperation(CutSample(context().session.door, AskUser()));
}

}  // namespace sonimox
