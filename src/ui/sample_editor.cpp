// The sample editor's controls, their actions, its keys and the view window.
#include "ui/sample_editor.h"

#include <algorithm>
#include <initializer_list>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "edit/help_ids.h"
#include "edit/sample_ops.h"
#include "edit/selections.h"
#include "midi/midi_module.h"
#include "ui/dialog_units.h"
#include "ui/screen_controls.h"
#include "ui/song_text_qt.h"
#include "ui/value_field.h"

namespace sonimox {

namespace {

// A button of the sample area: where it sits (dialog units), its caption and tooltip, and what it
// does: a sample operation of edit/ or a command of the screen.
struct SampleButton {
  int id;
  int x, y, w, h;
  const char* caption;
  const char* toolTip;
  EditReport (*operation)(SongDoor&, const AskYesNo&);
  void (SampleEditor::*command)();
};

EditReport SearchLeft(SongDoor& door, const AskYesNo&) {
  return SearchLoopPoint(door, SearchDirection::left);
}
EditReport SearchRight(SongDoor& door, const AskYesNo&) {
  return SearchLoopPoint(door, SearchDirection::right);
}
// An operation that never asks (its undo is small or holds no frames), in the form of those that may.
template <EditReport (*Operation)(SongDoor&)>
EditReport NeverAsks(SongDoor& door, const AskYesNo&) {
  return Operation(door);
}

// The point rows: check box, value field, sixteenth list.
struct PointRow {
  SamplePoint point;
  int modeId;
  const char* modeCaption;
  const char* modeTip;
  int valueId, minusId, plusId;
  const char* valueTip;
  int help;
  int listId;
  const char* listTip;
};
constexpr PointRow kPointRows[] = {
    {SamplePoint::start, 1230, "Startpoint:",
     "Click here to let the right mouse button change the start position in the sample display", 1224, 1225,
     1226, "This is the offset in the sample at which the sample will start to play", kHelpStartPoint, 1220,
     "Set the samplestart to x/16'th of the samplelength. Useful for cutting beats"},
    {SamplePoint::loop, 1232,
     "Looppoint:", "Click here to let the right mouse button change the loop position in the sample display",
     1047, 1089, 1090,
     "This is the offset in the sample at which the sample will continue to play after it has reached the "
     "endpoint",
     kHelpLoopPoint, 1218, "Set the looppoint to x/16'th of the samplelength. Useful for cutting beats"},
    {SamplePoint::end, 1233,
     "Endpoint:", "Click here to let the right mouse button change the end position in the sample display",
     1048, 1091, 1092, "This is the offset in the sample at which the sample will either end or loop",
     kHelpEndPoint, 1219, "Set the endpoint to x/16'th of the samplelength. Useful for cutting beats"},
};
constexpr int kPointModeHelp[] = {kHelpPointModeStart, kHelpPointModeLoop, kHelpPointModeEnd};

// The settings of the operations: editor settings, not undone.
struct SettingRow {
  int valueId, minusId, plusId;
  FieldPlace place;
  EditorSetting setting;
  const char* toolTip;
  int help;
};
constexpr SettingRow kSettingRows[] = {
    {1049,
     1093,
     1094,
     {364, 208, 19},
     {&EditorState::mixPercent, 1, 99, 1},
     "Set the mix percentage with which the 'paste mix' button will mix the clipboard wave into the selected "
     "range",
     kHelpMixPercent},
    {1050,
     1095,
     1096,
     {364, 222, 19},
     {&EditorState::amplifyPercent, 20, 500, 1},
     "The percentage with which you can amplify the selected sample range",
     kHelpAmplifyPercent},
    {1051,
     1097,
     1098,
     {60, 295, 28},
     {&EditorState::crossfadeFrames, 20, 19999, 10},
     "Select the number of samples which will be affected when you'll calculate a looppoint",
     kHelpCrossfadeFrames},
};

QStringList SixteenthEntries() {
  QStringList entries;
  for (int j = 0; j <= 16; ++j) entries << QStringLiteral("%1/16").arg(j);
  return entries;
}

// The buttons of the sample area (Paste's enabling has its own rule; Load Sample is always on).
const SampleButton kSampleButtons[] = {
    {1204, 155, 192, 53, 11, "Select None", "Cancel the current selection", nullptr,
     &SampleEditor::SelectNoneCommand},
    {1205, 155, 205, 53, 11, "Select All", "Select the entire sample range", nullptr,
     &SampleEditor::SelectAllCommand},
    {1210, 155, 218, 53, 11, "Select Loop", "Select the sample range between the loop- and the endpoint",
     nullptr, &SampleEditor::SelectLoopCommand},
    {1213, 155, 231, 53, 11, "Select Previous",
     "Reset the selection range to the range before applying the effect", nullptr,
     &SampleEditor::SelectPreviousCommand},
    {1193, 213, 192, 42, 11, "Show All", "Show the entire sample in the sampledisplay", nullptr,
     &SampleEditor::ShowAllCommand},
    {1192, 213, 205, 42, 11, "Show Range", "Blow the selected sample range up untill it fits the screen",
     nullptr, &SampleEditor::ShowRangeCommand},
    {1195, 213, 218, 42, 11, "Zoom In", "Zoom a little bit onto the sample", nullptr,
     &SampleEditor::ZoomInCommand},
    {1194, 213, 231, 42, 11, "Zoom Out", "Zoom a little bit out of the sample", nullptr,
     &SampleEditor::ZoomOutCommand},
    {1196, 263, 192, 34, 12, "Cut", "Cut the selected range from the sample into the clipboard", CutSample,
     nullptr},
    {1041, 299, 192, 34, 12, "Copy", "Copy the selected range from the sample into the clipboard",
     NeverAsks<CopySample>, nullptr},
    {1044, 371, 192, 34, 12, "Zero", "Mute the selected range from the sample", ZeroSample, nullptr},
    {1200, 263, 207, 34, 12, "Reverse", "This will reverse the selected range in the sample",
     NeverAsks<ReverseSample>, nullptr},
    {1203, 299, 207, 34, 12, "Average", "This will smoothen out the selected range in the sample",
     AverageSample, nullptr},
    {1209, 335, 207, 28, 12, "Mix in:",
     "Mix the contents of the clipboard into selected range fom the sample with the selected percentage",
     MixInSample, nullptr},
    {1206, 335, 221, 28, 12, "Amplify",
     "This will amplify the selected range in the sample by the selected percentage", AmplifySample, nullptr},
    {1217, 9, 277, 22, 12, "<<", "Reposition the looppoint to the next probable loop on the left", SearchLeft,
     nullptr},
    {1216, 33, 277, 22, 12, ">>", "Reposition the looppoint to the next probable loop on the right",
     SearchRight, nullptr},
    {1212, 59, 277, 60, 12, "Make Looppoint",
     "Recalculate the sample so that the sample will loop better. (Sample has to loop somewhat already)",
     NeverAsks<MakeLoopPoint>, nullptr},
    {1057, 215, 254, 50, 14, "Save Sample", "Save this sample as a Wave file to disk", nullptr,
     &SampleEditor::SaveSampleCommand},
    {1228, 270, 254, 50, 14, "Delete Sample", "Delete the sample from memory", nullptr,
     &SampleEditor::DeleteSampleCommand},
};

}  // namespace

SampleEditor::SampleEditor(AppContext& ctx) : EditorScreen(ctx, kSampleEditor) {
  setAcceptDrops(true);
  BuildControls();
}

SampleEditor::~SampleEditor() = default;

ValueField* SampleEditor::AddField(ValueFieldSpec spec) {
  auto* field = new ValueField(*this, std::move(spec));
  for (QWidget* w : {static_cast<QWidget*>(field->minusButton()), static_cast<QWidget*>(field->valueButton()),
                     static_cast<QWidget*>(field->plusButton())})
    sampleControls_.push_back(w);
  return field;
}

void SampleEditor::BuildControls() {
  AppContext& ctx = context();
  const auto focusBack = [this] { FocusKeyCatcher(); };
  PlaceControl<QGroupBox>(this, 0, 4, 182, 148, 59)->setTitle(QStringLiteral("Sample Points"));
  PlaceControl<QGroupBox>(this, 0, 153, 182, 57, 59)->setTitle(QStringLiteral("Selection"));
  PlaceControl<QGroupBox>(this, 0, 210, 182, 48, 59)->setTitle(QStringLiteral("View"));
  PlaceControl<QGroupBox>(this, 0, 258, 182, 151, 59)->setTitle(QStringLiteral("Edit"));
  PlaceControl<QGroupBox>(this, 0, 4, 243, 148, 70)->setTitle(QStringLiteral("Looping"));
  PlaceControl<QGroupBox>(this, 0, 153, 243, 256, 70)->setTitle(QStringLiteral("Sample Data"));
  for (QGroupBox* g : findChildren<QGroupBox*>()) g->lower();

  display_ = new SampleDisplay(ctx.session.door, ctx.shell.largeFonts != 0, this);
  connect(display_, &SampleDisplay::selectionDragged, this, [this] {
    display_->ShowSelection();
    FocusKeyCatcher();
  });
  connect(display_, &SampleDisplay::pointClicked, this, &SampleEditor::SetPointAt);
  connect(display_, &SampleDisplay::zoomRequested, this,
          [this](bool in) { in ? ZoomInCommand() : ZoomOutCommand(); });

  scrollBar_ = PlaceControl<QScrollBar>(this, 1211, 9, 172, 390, 9, Qt::Horizontal);
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  scrollBar_->setRange(0, kSampleScrollRange);
  connect(scrollBar_, &QAbstractSlider::actionTriggered, this, &SampleEditor::ScrollAction);
  connect(scrollBar_, &QAbstractSlider::sliderReleased, this,
          [this] { ScrollAction(QAbstractSlider::SliderMove); });
  sampleControls_.push_back(scrollBar_);

  BuildPointRows();

  for (const SampleButton& b : kSampleButtons) {
    QPushButton* button = PlaceButton(this, b.id, b.x, b.y, b.w, b.h, QString::fromLatin1(b.caption));
    SetToolTipText(b.id, b.toolTip);
    sampleControls_.push_back(button);
    if (b.operation) {
      const auto operation = b.operation;
      const bool search = b.id == 1216 || b.id == 1217;
      connect(button, &QPushButton::clicked, this, [this, operation, search] {
        if (search) ShowHelp(kHelpSearchLoop);  // before searching
        AfterOperation(operation(context().session.door, AskUser()));
      });
    } else {
      connect(button, &QPushButton::clicked, this, b.command);
    }
  }
  pasteButton_ = PlaceButton(this, 1042, 335, 192, 34, 12, QStringLiteral("Paste"));
  SetToolTipText(1042,
                 "Paste the contents of the clipboard into selected range fom the sample. (If no range is "
                 "selected, the sample will be inserted)");
  connect(pasteButton_, &QPushButton::clicked, this,
          [this] { AfterOperation(PasteSample(context().session.door, AskUser())); });
  QPushButton* load = PlaceButton(this, 1056, 162, 254, 50, 14, QStringLiteral("Load Sample"));
  SetToolTipText(1056, "Load a Wave file from disk");
  connect(load, &QPushButton::clicked, this, &SampleEditor::LoadSampleCommand);

  for (const SettingRow& row : kSettingRows) {
    ValueFieldSpec spec;
    spec.valueId = row.valueId;
    spec.minusId = row.minusId;
    spec.plusId = row.plusId;
    spec.place = row.place;
    spec.source = row.setting;
    spec.toolTip = row.toolTip;
    spec.help = row.help;
    AddField(std::move(spec));
  }
  PlaceLabel(this, 9, 296, QStringLiteral("Nr of samples:"));

  loopBox_ = PlaceControl<QCheckBox>(this, 1214, 9, 253, 100, 10, QStringLiteral("Looping enabled"));
  SetToolTipText(1214, "If disabled the sample will stop playing when it reaches the endpoint");
  connect(loopBox_, &QCheckBox::clicked, this,
          [this](bool on) { AfterOperation(SetLoopFlag(context().session.door, on)); });
  bidirBox_ = PlaceControl<QCheckBox>(this, 1215, 9, 264, 100, 10, QStringLiteral("Bidirectional looping"));
  SetToolTipText(1215, "If looping is enabled too, the sample will play indefinately back and forth");
  connect(bidirBox_, &QCheckBox::clicked, this,
          [this](bool on) { AfterOperation(SetBidirLoopFlag(context().session.door, on)); });
  for (QCheckBox* box : {loopBox_, bidirBox_}) {
    box->setFocusPolicy(Qt::NoFocus);
    sampleControls_.push_back(box);
  }

  // Sample Data.
  PlaceLabel(this, 326, 252, QStringLiteral("Sample length:"));
  lengthText_ = PlaceControl<QLabel>(this, 1132, 326, 261, 78, 9, QStringLiteral("0"));
  SetToolTipText(1132, "The size of the sample in bytes");
  PlaceLabel(this, 162, 273, QStringLiteral("Sample name:"));
  nameText_ = PlaceControl<QLabel>(this, 1131, 210, 273, 195, 9, QString());
  SetToolTipText(1131, "The name of the sample on disk");
  PlaceLabel(this, 162, 291, QStringLiteral("Share sampledata from instrument:"));
  sharingList_ = PlaceDropList(this, 1102, 280, 289, 125, {}, focusBack);
  SetToolTipText(1102, "Select another instrument whose sampledata will be used");
  connect(sharingList_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    if (i < 0 || size_t(i) >= sharing_.size()) return;
    AfterOperation(ChooseSharedSample(context().session.door, sharing_[size_t(i)].sharedSample));
  });
}

void SampleEditor::BuildPointRows() {
  modeGroup_ = new QButtonGroup(this);
  modeGroup_->setExclusive(true);
  for (int line = 0; line < 3; ++line) {
    const PointRow& row = kPointRows[line];
    const int y = 193 + 13 * line;
    auto* mode =
        PlaceControl<QCheckBox>(this, row.modeId, 9, y, 46, 10, QString::fromLatin1(row.modeCaption));
    mode->setFocusPolicy(Qt::NoFocus);
    SetToolTipText(row.modeId, row.modeTip);
    modeGroup_->addButton(mode, line);
    sampleControls_.push_back(mode);

    const SamplePoint point = row.point;
    ValueFieldSpec spec;
    spec.valueId = row.valueId;
    spec.minusId = row.minusId;
    spec.plusId = row.plusId;
    spec.place = {56, y, 36};
    spec.toolTip = row.valueTip;
    spec.help = row.help;
    spec.source =
        CustomValue{[this, point] {
                      const Song& song = context().session.song;
                      if (song.currentInstrument < 0 || song.currentInstrument >= song.InstrumentCount())
                        return 0;
                      const Instrument& in = song.Instr(song.currentInstrument);
                      return int(point == SamplePoint::start  ? in.startPoint
                                 : point == SamplePoint::loop ? in.loopPoint
                                                              : in.endPoint);
                    },
                    [this, point](int value) { SetSamplePoint(context().session.door, point, value); },
                    [this, point](int direction) { StepSamplePoint(context().session.door, point, direction); }};
    spec.changed = [this] {
      display_->ShowSelection();
      RefreshValues();
    };
    AddField(std::move(spec));

    DropList* list =
        PlaceDropList(this, row.listId, 114, y - 1, 34, SixteenthEntries(), [this] { FocusKeyCatcher(); });
    SetToolTipText(row.listId, row.listTip);
    sampleControls_.push_back(list);
    sixteenthLists_[size_t(line)] = list;
    connect(list, qOverload<int>(&QComboBox::activated), this,
            [this, point](int j) { AfterOperation(SetSamplePointSixteenth(context().session.door, point, j)); });
  }
  connect(modeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
    SetPointMode(PointMode(id));
    ShowHelp(kPointModeHelp[id]);
    FocusKeyCatcher();
  });
}

int SampleEditor::Frames() const {
  const Song& song = const_cast<SampleEditor*>(this)->context().session.song;
  if (song.currentInstrument < 0 || song.currentInstrument >= song.InstrumentCount()) return 0;
  return PlayedFrames(song, song.currentInstrument);
}

void SampleEditor::OnOpen() {
  AppContext& ctx = context();
  const int previous = ctx.shell.previousScreen;
  if (previous == kSongEditor || previous == kPatternEditor)
    SelectInstrument(ctx.session.door, std::max(ctx.session.editor.entryInstrument - 1, 0));
  SelectInstrument(ctx.session.door, ctx.session.song.currentInstrument);
  for (DropList* list : sixteenthLists_) list->setCurrentIndex(-1);
  ShowWholeSample(ctx.session.editor, Frames());
  SetPointMode(PointMode::start);
  display_->ShowSelection();
  RefreshValues();
}

void SampleEditor::SongChanged() {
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
  ShowValueFields();
  const bool valid = song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
  const int frames = Frames();
  lengthText_->setText(QString::number(int64_t{frames} * 2));
  const int owner = valid ? PlayedSampleOwner(song, song.currentInstrument) : -1;
  // A long path shows its end: the file's own name.
  const QString name = owner >= 0 && frames > 0 ? ShownText(song.Instr(owner).sampleName) : QString();
  nameText_->setText(nameText_->fontMetrics().elidedText(name, Qt::ElideLeft, nameText_->width()));
  loopBox_->setChecked(valid && song.Instr(song.currentInstrument).loopFlg != 0);
  bidirBox_->setChecked(valid && song.Instr(song.currentInstrument).bidirLoopFlg != 0);
  FillSharingList();
  EnableControls();
}

void SampleEditor::FillSharingList() {
  const Song& song = context().session.song;
  const QSignalBlocker quiet(sharingList_);
  sharing_ = SampleSharingList(song);
  sharingList_->clear();
  for (const SampleSharingEntry& e : sharing_) sharingList_->addItem(ShownText(e.text));
  const bool valid = song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
  sharingList_->setCurrentIndex(
      valid ? SharingListIndex(sharing_, song.Instr(song.currentInstrument).sharedSample) : 0);
}

void SampleEditor::EnableControls() {
  const bool sample = HasPlayedSample();
  for (QWidget* w : sampleControls_) w->setEnabled(sample);
  pasteButton_->setEnabled(sample || !context().session.editor.sampleClipboard.empty());
  // The scroll bar: its thumb shows the view; nothing to scroll when the whole sample is in view.
  const int thumb = ViewThumbPosition(context().session.editor, Frames());
  movingThumb_ = true;
  if (thumb < 0) {
    scrollBar_->setRange(0, 0);
    scrollBar_->setEnabled(false);
  } else {
    const EditorState& ed = context().session.editor;
    const int64_t w = int64_t{ed.viewEnd} - ed.viewStart;
    const int64_t room = Frames() - w;
    scrollBar_->setRange(0, kSampleScrollRange);
    // The thumb's length shows how much of the sample is in view.
    scrollBar_->setPageStep(
        int(std::clamp<int64_t>(w * kSampleScrollRange / std::max<int64_t>(room, 1), 1, kSampleScrollRange)));
    if (!scrollBar_->isSliderDown()) scrollBar_->setSliderPosition(thumb);
  }
  movingThumb_ = false;
}

void SampleEditor::AfterOperation(const EditReport& report) {
  ApplyReport(report);
  KeepViewInside(context().session.editor, Frames());
  display_->ShowSelection();
  RefreshValues();
  FocusKeyCatcher();
}

void SampleEditor::AfterView(int help) {
  ShowHelp(help);
  display_->ShowSelection();
  EnableControls();
  FocusKeyCatcher();
}

void SampleEditor::ScrollAction(int action) {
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
      ScrollView(ed, Frames(), ViewScroll::thumb, 0);
      break;
    case QAbstractSlider::SliderToMaximum:
      ScrollView(ed, Frames(), ViewScroll::thumb, kSampleScrollRange);
      break;
    case QAbstractSlider::SliderMove:
      ScrollView(ed, Frames(), ViewScroll::thumb, scrollBar_->sliderPosition());
      break;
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
  handleEditorMidiEvents(ctx.midi, ctx.session.engine, ctx.settings.polyphonicKeyboard != 0);
}

void SampleEditor::KeyMessage(const KeyStroke& key) {
  PlayKeys(key);
  if (key.vk == vk::kDelete && HasPlayedSample()) AfterOperation(CutSample(context().session.door, AskUser()));
}

}  // namespace sonimox
