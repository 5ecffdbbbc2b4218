// The instrument editor's controls, their refresh, its keys, MIDI notes and the wave display's timer.
#include "ui/instrument_editor.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "edit/help_ids.h"
#include "edit/selections.h"
#include "edit/song_fields.h"
#include "edit/wave_ops.h"
#include "midi/midi_module.h"
#include "model/effect_types.h"
#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/prompts.h"
#include "ui/screen_controls.h"
#include "ui/song_text_qt.h"
#include "ui/value_field.h"
#include "ui/wave_display.h"

namespace sonimox {

namespace {

// A value field of the Instrument or of its effect slot, with its label to the left.
struct FieldRow {
  const char* label;
  int valueId, minusId, plusId;
  SongField field;
  bool shownPlusOne;
  const char* toolTip;
  int x, y;    // the label's place
  int fieldX;  // where the field's "-" starts, on the same line
};
constexpr int kValueWidth = 16;
// The fields' columns: beside the labels of the left half of each group and of the right half.
constexpr int kLeftFields = 64;
constexpr int kRightFields = 166;
constexpr int kEffectFields = 162;  // the effect's variables leave room for their "O" boxes

// Timbre, volume and panorama, fine pitch, and the arpeggio table's number.
constexpr FieldRow kInstrumentRows[] = {
    {"Waveform", 1001, 1059, 1075, SongField::waveform, true,
     "Select the number of the waveform which you will hear (1-16)", 10, 67, kLeftFields},
    {"Wavelength", 1002, 1060, 1076, SongField::wavelength, false,
     "Select the wavelength of the waveform which you will hear. The shorter, the higher (32/64/128/256)", 10,
     78, kLeftFields},
    {"Master Volume", 1043, 1061, 1077, SongField::masterVolume, false,
     "Set the master volume of the instrument (0-255)", 10, 89, kLeftFields},
    {"AM wave", 1003, 1062, 1078, SongField::amWave, false,
     "Select the number of the waveform which will indicate the volume progress over time (1-16) (0=no wave)",
     10, 115, kLeftFields},
    {"AM spd", 1004, 1063, 1079, SongField::amSpd, false,
     "Select the speed with which the volume waveform is traversed (0-32)", 10, 126, kLeftFields},
    {"AM looppoint", 1005, 1064, 1080, SongField::amLoopPoint, false,
     "Select the point in the volume waveform where the 'volume-cursor' will be reset to, after completely "
     "traversing the waveform (0-255)",
     10, 137, kLeftFields},
    {"Pan wave", 1116, 1110, 1113, SongField::panWave, false,
     "Select the number of the waveform which will indicate the position of the balance (pan) over time "
     "(1-16) "
     "(0=no wave)",
     10, 150, kLeftFields},
    {"Pan spd", 1117, 1111, 1114, SongField::panSpd, false,
     "Select the speed with which the pan waveform is traversed (0-32)", 10, 161, kLeftFields},
    {"Pan looppoint", 1118, 1112, 1115, SongField::panLoopPoint, false,
     "Select the point in the pan waveform where the 'pan-cursor' will be reset to, after completely "
     "traversing "
     "the waveform (0-255)",
     10, 172, kLeftFields},
    {"Finetune", 1006, 1065, 1081, SongField::finetune, false,
     "Select the amount of fine-tuning (0-15): 0 is no tuning, 15 is tuned (allmost) one note lower", 119, 67,
     kRightFields},
    {"FM wave", 1007, 1070, 1082, SongField::fmWave, false,
     "Select the number of the waveform which will indicate the frequency progress over time (1-16) (0=no "
     "wave)",
     119, 78, kRightFields},
    {"FM spd", 1008, 1071, 1083, SongField::fmSpd, false,
     "Select the speed with which the frequency waveform is traversed (0-32)", 119, 89, kRightFields},
    {"FM looppoint", 1009, 1072, 1084, SongField::fmLoopPoint, false,
     "Select the point in the frequency waveform where the 'frequency-cursor' will be reset to, after "
     "completely "
     "traversing the waveform (0-255)",
     119, 100, kRightFields},
    {"FM delay", 1010, 1073, 1085, SongField::fmDelay, false,
     "Select the time after which the frequency waveform will be traversed (0-255)", 119, 111, kRightFields},
    {"Arpeggio", 1011, 1074, 1086, SongField::arpeggio, false,
     "Select which arpeggio (fast note change) will be used (0-15)", 119, 137, kRightFields},
};

// The effect slot's fields; the two variables are labelled by 1138 and 1139 instead.
constexpr FieldRow kDestRow = {"Dest Wave",
                               1047,
                               1089,
                               1095,
                               SongField::destWave,
                               true,
                               "This is the wave where the result of the effect goes (1-16)",
                               10,
                               233,
                               kLeftFields};
constexpr FieldRow kSourceRows[2] = {
    {"Source Wave 1", 1012, 1090, 1096, SongField::srcWave1, true,
     "This is the wave which is used as the main source for the effect (1-16)", 10, 244, kLeftFields},
    {"Source Wave 2", 1029, 1091, 1097, SongField::srcWave2, true,
     "This is the wave which is used as the second source for the effect (1-16)", 10, 255, kLeftFields},
};
constexpr FieldRow kVariableRows[2] = {
    {"Effect Var 1", 1030, 1092, 1098, SongField::variable1, false,
     "This is an effect specific parameter (0-255)", 116, 233, kEffectFields},
    {"Effect Var 2", 1031, 1093, 1099, SongField::variable2, false,
     "This is an effect specific parameter (0-255)", 116, 244, kEffectFields},
};
constexpr FieldRow kOscWaveRow = {
    "Oscilation Wave",
    1044,
    1101,
    1104,
    SongField::oscWave,
    false,
    "This is the wave which is used to modulate the settings of the first or second effect variable (1-16)",
    10,
    268,
    kLeftFields};
constexpr FieldRow kOscSpeedRow = {"Oscilation Spd", 1045, 1106, 1107,       SongField::oscSpeed, false,
                                   nullptr,          10,   279,  kLeftFields};
constexpr FieldRow kSpeedRow = {"Effect Speed", 1033,    1094, 1100, SongField::fxSpeed,
                                false,          nullptr, 116,  268,  kEffectFields};

constexpr int kVariableLabelIds[2] = {1138, 1139};
constexpr int kOscBoxIds[2] = {1136, 1137};

// Buttons of the wave operations, four to a row.
struct WaveButton {
  int id;
  const char* caption;
  std::optional<WaveOperation> op;  // none for Copy, which changes no wave
  const char* toolTip;
};
constexpr WaveButton kWaveButtons[] = {
    {1035, "Downsample", WaveOperation::downsample, "Transform the wave so that it sounds one octave lower"},
    {1036, "Upsample", WaveOperation::upsample, "Transform the wave so that it sounds one octave higher"},
    {1037, "Scroll Left", WaveOperation::scrollLeft, "Scroll the wave left one pixel"},
    {1038, "Scroll Right", WaveOperation::scrollRight, "Scroll the wave right one pixel"},
    {1039, "Flip X", WaveOperation::flipX, "Flip the wave around it's vertical axes"},
    {1040, "Flip Y", WaveOperation::flipY, "Flip the wave around it's horizontal axes"},
    {1108, "Scroll Up", WaveOperation::scrollUp, "Scroll the wave up by one pixel"},
    {1109, "Scroll Down", WaveOperation::scrollDown, "Scroll the wave down by one pixel"},
    {1048, "Louder", WaveOperation::louder, "Amplify the wave by 10%"},
    {1049, "Softer", WaveOperation::softer, "Soften the wave by 10%"},
    {1050, "Smooth", WaveOperation::smooth, "Smooth out the rough edges of the wave"},
    {1051, "Noise", WaveOperation::noise, "Introduce white noise into the wave"},
    {1041, "Copy", std::nullopt, "Copy the wave into the clipboard"},
    {1042, "Paste", WaveOperation::paste, "Paste the wave on the clipboard into the waveform"},
    {1119, "Mixed", WaveOperation::mixed, "Mix the wave on the clipboard with the waveform"},
};

struct ToolTip {
  std::initializer_list<int> ids;
  const char* text;
};
// The tooltips of the controls other than the value fields (their rows carry their own).
const ToolTip kToolTips[] = {
    {{1102}, "Select the instrument you wish to edit"},
    {{1103}, "Click to rename the instrument"},
    {{1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028},
     "Select a note offset at the current point in the arpeggio (-24 - 24)"},
    {{1131},
     "If you see a name here, a sample is used instead of a waveform. Go to the sample editor to edit it"},
    {{1134}, "Remove the sample attached to this instrument"},
    {{1046, 1087, 1088}, "Select one of the 4 effects which you can configure below (1-4)"},
    {{1136, 1137}, "Set this switch to let this variable be modulated by the oscillator wave"},
    {{1032}, "Select one of the available effects for advanced waveform manipulation"},
    {{1054},
     "If this flag is set, all the internal effect parameters will be reset everytime the instrument is "
     "played"},
    {{1068}, "Add a new instrument to the end of the instrument list"},
    {{1069}, "Delete the current instrument"},
    {{1066}, "Load an instrument and add it to the end of the instrument list"},
    {{1067}, "Save the current instrument"},
    {{1055}, "Reset the wave to it's original contents everytime a note is played"},
    {{1034}, "Select a preset wave from this list to start with"},
    {{1056}, "Load a waveform from disk"},
    {{1057}, "Save the current waveform to disk"},
};

// Which effect controls a slot's type uses; the others are disabled (and keep showing their values).
struct EffectControlUse {
  bool dest, source1, source2;
  bool variable1, variable2;  // each with its "O" box
  bool oscillator;            // the oscillation wave and speed
  bool speed;                 // the effect speed
  bool resetBox;              // "Reset effect on noteplay"
};

// The use of the effect controls by type, in type order (the table of the effect types).
constexpr EffectControlUse kNone{false, false, false, false, false, false, false, false};
constexpr EffectControlUse kDestAndSpeed{true, false, false, false, false, false, true, true};
constexpr EffectControlUse kOneSourceAndSpeed{true, true, false, false, false, false, true, true};
constexpr EffectControlUse kTwoSourcesAndSpeed{true, true, true, false, false, false, true, true};
constexpr EffectControlUse kFilter{true, true, false, true, true, true, false, true};
constexpr EffectControlUse kMorph{true, true, true, true, false, true, false, true};
constexpr EffectControlUse kShape{true, true, false, true, false, true, false, true};
constexpr EffectControlUse kDestOnly{true, false, false, false, false, false, false, true};
constexpr EffectControlUse kUpsample{true, false, false, true, false, false, false, true};
constexpr std::array<EffectControlUse, kWaveEffectTypeCount> kEffectControls{{
    kNone,                // NONE
    kDestAndSpeed,        // NEGATE
    kDestAndSpeed,        // SWEEP
    kOneSourceAndSpeed,   // AVERAGER
    kTwoSourcesAndSpeed,  // WAVEMIX
    kFilter,              // FILTER
    kFilter,              // FILTWHISTLE
    kMorph,               // MORPH
    kMorph,               // DYNAMORPH
    kShape,               // DISTORTION
    kDestOnly,            // SCROLL LEFT
    kUpsample,            // UPSAMPLE
    kShape,               // CLIPPER
    kFilter,              // LOWPASS
    kFilter,              // HIGHPASS
    kFilter,              // BANDPASS
    kDestOnly,            // METALNOISE
    kFilter,              // SQUASH
}};

QString Latin(std::string_view s) {
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// A type outside the 18 is used as NONE.
EffectControlUse EffectControlsOf(int type) {
  return type >= 0 && type < kWaveEffectTypeCount ? kEffectControls[size_t(type)] : kNone;
}

}  // namespace

InstrumentEditor::InstrumentEditor(AppContext& ctx) : EditorScreen(ctx, kInstrumentEditor) {
  waveTimer_.setInterval(kWaveRefreshMs);
  waveTimer_.setObjectName(QStringLiteral("timer%1").arg(kWaveRefreshTimer));
  connect(&waveTimer_, &QTimer::timeout, this, [this] { display_->Refresh(false); });
  BuildInstrumentGroup();
  BuildEffectArea();
  BuildWaveArea();
  for (QGroupBox* g : findChildren<QGroupBox*>()) g->lower();
  for (const ToolTip& tip : kToolTips)
    for (int id : tip.ids) SetToolTipText(id, tip.text);
}

InstrumentEditor::~InstrumentEditor() = default;

ValueField* InstrumentEditor::AddField(ValueFieldSpec spec) {
  if (!spec.changed)
    spec.changed = [this] {
      RefreshControls();
      display_->Refresh(false);
    };
  return new ValueField(*this, std::move(spec));
}

namespace {

ValueFieldSpec FieldSpec(const FieldRow& row) {
  ValueFieldSpec spec;
  spec.valueId = row.valueId;
  spec.minusId = row.minusId;
  spec.plusId = row.plusId;
  spec.place = {row.fieldX, row.y, kValueWidth};
  spec.source = ValueTarget{row.field};
  spec.toolTip = row.toolTip;
  spec.shownPlusOne = row.shownPlusOne;
  return spec;
}

}  // namespace

void InstrumentEditor::BuildInstrumentGroup() {
  PlaceControl<QGroupBox>(this, 0, 3, 19, 220, 191)->setTitle(QStringLiteral("Instrument"));
  const auto focusBack = [this] { FocusKeyCatcher(); };

  instrumentList_ = PlaceDropList(this, 1102, 8, 29, 172, {}, focusBack);
  connect(instrumentList_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    SelectInstrument(context().session.door, i);
    RefreshControls();
    display_->Refresh(true);
    ShowHelp(kHelpInstrumentChosen);
    FocusKeyCatcher();
  });
  connect(PlaceButton(this, 1103, 183, 29, 35, 12, QStringLiteral("Rename")), &QPushButton::clicked, this,
          &InstrumentEditor::RenameCommand);
  connect(PlaceButton(this, 1068, 8, 43, 50, 12, QStringLiteral("New Instr")), &QPushButton::clicked, this,
          &InstrumentEditor::NewInstrumentCommand);
  connect(PlaceButton(this, 1069, 61, 43, 50, 12, QStringLiteral("Delete Instr")), &QPushButton::clicked,
          this, &InstrumentEditor::DeleteInstrumentCommand);
  connect(PlaceButton(this, 1066, 114, 43, 50, 12, QStringLiteral("Load Instr")), &QPushButton::clicked, this,
          &InstrumentEditor::LoadInstrumentCommand);
  connect(PlaceButton(this, 1067, 167, 43, 51, 12, QStringLiteral("Save Instr")), &QPushButton::clicked, this,
          &InstrumentEditor::SaveInstrumentCommand);

  PlaceControl<QGroupBox>(this, 0, 6, 57, 108, 47)->setTitle(QStringLiteral("Timbre"));
  PlaceControl<QGroupBox>(this, 0, 6, 105, 108, 83)->setTitle(QStringLiteral("Volume"));
  PlaceControl<QGroupBox>(this, 0, 116, 57, 104, 69)->setTitle(QStringLiteral("Pitch Fine"));
  PlaceControl<QGroupBox>(this, 0, 116, 127, 104, 61)->setTitle(QStringLiteral("Pitch Coarse"));
  for (const FieldRow& row : kInstrumentRows) {
    PlaceLabel(this, row.x, row.y + 1, QString::fromLatin1(row.label));
    AddField(FieldSpec(row));
  }
  BuildArpeggioGrid(119, 148);

  PlaceLabel(this, 10, 195, QStringLiteral("Sample:"));
  sampleName_ = PlaceControl<QLineEdit>(this, 1131, 38, 193, 126, 12);
  sampleName_->setReadOnly(true);
  sampleName_->setFocusPolicy(Qt::NoFocus);
  connect(PlaceButton(this, 1134, 167, 193, 51, 12, QStringLiteral("Delete Sample")), &QPushButton::clicked,
          this, &InstrumentEditor::DeleteSampleCommand);
}

void InstrumentEditor::BuildArpeggioGrid(int x, int y) {
  for (int r = 0; r < 4; ++r) {
    PlaceLabel(this, x, y + 9 * r + 1, QString::number(4 * r));
    for (int c = 0; c < 4; ++c) {
      const int step = 4 * r + c;
      QPushButton* b = PlaceButton(this, 1013 + step, x + 14 + 21 * c, y + 9 * r, 20, 9, QString());
      b->setFlat(true);
      arpeggioSteps_[size_t(step)] = b;
      connect(b, &QPushButton::clicked, this, [this, step] { EnterArpeggioStep(step); });
    }
  }
}

void InstrumentEditor::BuildEffectArea() {
  PlaceControl<QGroupBox>(this, 0, 3, 211, 220, 104)->setTitle(QStringLiteral("Wave Synthesis:"));
  SongDoor& door = context().session.door;

  PlaceLabel(this, 10, 222, QStringLiteral("Effect nr"));
  ValueFieldSpec number;
  number.valueId = 1046;
  number.minusId = 1087;
  number.plusId = 1088;
  number.place = {kLeftFields, 221, kValueWidth};
  number.source = EditorSetting{&EditorState::currentEffect, 0, kEffectSlots - 1, 1};
  number.help = kHelpEffectNumber;
  AddField(std::move(number));

  PlaceLabel(this, 116, 222, QStringLiteral("Effect Type"));
  QStringList types;
  for (const WaveEffectTypeInfo& info : kWaveEffectTypes) types << Latin(info.name);
  typeList_ = PlaceDropList(this, 1032, 160, 220, 59, types, [this] { FocusKeyCatcher(); });
  connect(typeList_, qOverload<int>(&QComboBox::activated), this,
          [this, &door](int i) { AfterOperation(SetValue(door, {SongField::effectType}, i), false); });

  PlaceLabel(this, kDestRow.x, kDestRow.y + 1, QString::fromLatin1(kDestRow.label));
  destField_ = AddField(FieldSpec(kDestRow));
  for (int i = 0; i < 2; ++i) {
    PlaceLabel(this, kSourceRows[i].x, kSourceRows[i].y + 1, QString::fromLatin1(kSourceRows[i].label));
    sourceFields_[i] = AddField(FieldSpec(kSourceRows[i]));

    const FieldRow& v = kVariableRows[i];
    variableLabels_[i] = PlaceControl<QLabel>(this, kVariableLabelIds[i], v.x, v.y + 1, v.fieldX - v.x - 1, 8,
                                              QString::fromLatin1(v.label));
    variableFields_[i] = AddField(FieldSpec(v));
    oscBoxes_[i] = PlaceControl<QCheckBox>(this, kOscBoxIds[i], v.fieldX + kValueWidth + 21, v.y + 1, 21, 9,
                                           QStringLiteral("O"));
    connect(oscBoxes_[i], &QCheckBox::clicked, this,
            [this, &door, i] { AfterOperation(SetValue(door, {SongField::oscSelect}, i), false); });
  }
  PlaceLabel(this, kOscWaveRow.x, kOscWaveRow.y + 1, QString::fromLatin1(kOscWaveRow.label));
  oscFields_[0] = AddField(FieldSpec(kOscWaveRow));
  PlaceLabel(this, kOscSpeedRow.x, kOscSpeedRow.y + 1, QString::fromLatin1(kOscSpeedRow.label));
  oscFields_[1] = AddField(FieldSpec(kOscSpeedRow));
  PlaceLabel(this, kSpeedRow.x, kSpeedRow.y + 1, QString::fromLatin1(kSpeedRow.label));
  speedField_ = AddField(FieldSpec(kSpeedRow));

  resetEffectBox_ =
      PlaceControl<QCheckBox>(this, 1054, 116, 281, 100, 10, QStringLiteral("Reset effect on noteplay"));
  connect(resetEffectBox_, &QCheckBox::clicked, this, [this, &door](bool checked) {
    AfterOperation(SetValue(door, {SongField::resetEffect}, checked ? 1 : 0), false);
  });
}

void InstrumentEditor::BuildWaveArea() {
  AppContext& ctx = context();
  SongDoor& door = ctx.session.door;
  display_ = new WaveDisplay(door, ctx.shell.largeFonts != 0, this);

  PlaceControl<QGroupBox>(this, 0, 224, 188, 186, 92)->setTitle(QStringLiteral("Waveform:"));
  PlaceLabel(this, 229, 199, QStringLiteral("Wave"));
  ValueFieldSpec wave;
  wave.valueId = 1052;
  wave.minusId = 1053;
  wave.plusId = 1058;
  wave.place = {250, 198, kValueWidth};
  wave.source = EditorSetting{&EditorState::currentWave, 0, kWaves - 1, 1};
  wave.toolTip = "Select the number of the waveform which you wan to view/edit";
  wave.shownPlusOne = true;
  AddField(std::move(wave));
  resetWaveBox_ =
      PlaceControl<QCheckBox>(this, 1055, 300, 198, 105, 10, QStringLiteral("Reset wave on noteplay"));
  connect(resetWaveBox_, &QCheckBox::clicked, this, [this, &door](bool checked) {
    AfterOperation(SetValue(door, {SongField::resetWave, door.editor.currentWave}, checked ? 1 : 0), false);
  });

  PlaceLabel(this, 229, 212, QStringLiteral("Presets:"));
  QStringList presets;
  for (const PresetWave& p : PresetWaves()) presets << Latin(p.name);
  presetList_ = PlaceDropList(this, 1034, 258, 210, 70, presets, [this] { FocusKeyCatcher(); });
  presetList_->setCurrentIndex(-1);  // a list of actions: nothing chosen until the user picks one
  connect(presetList_, qOverload<int>(&QComboBox::activated), this,
          [this, &door](int i) { AfterOperation(LoadPresetWave(door, i), true); });
  connect(PlaceButton(this, 1056, 333, 210, 35, 12, QStringLiteral("Load")), &QPushButton::clicked, this,
          &InstrumentEditor::LoadWaveformCommand);
  connect(PlaceButton(this, 1057, 370, 210, 35, 12, QStringLiteral("Save")), &QPushButton::clicked, this,
          &InstrumentEditor::SaveWaveformCommand);

  int n = 0;
  for (const WaveButton& b : kWaveButtons) {
    QPushButton* button = PlaceButton(this, b.id, 229 + 44 * (n % 4), 225 + 13 * (n / 4), 44, 12,
                                      QString::fromLatin1(b.caption));
    SetToolTipText(b.id, b.toolTip);
    if (!b.op) {
      connect(button, &QPushButton::clicked, this, [this, &door] { AfterOperation(CopyWave(door), false); });
    } else {
      const WaveOperation op = *b.op;
      connect(button, &QPushButton::clicked, this,
              [this, &door, op] { AfterOperation(ApplyWaveOperation(door, op), WantsFullWaveRefresh(op)); });
    }
    ++n;
  }

  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap::fromImage(DrawArtwork(QSize(DluX(50), DluY(45)), QString())));
  picture->move(DluX(358), DluY(283));
  picture->adjustSize();
}

void InstrumentEditor::EnterArpeggioStep(int step) {
  AppContext& ctx = context();
  ctx.session.door.history.BreakRun();
  ShowHelp(kHelpArpeggioStep);
  const ValueEntry entry = ctx.prompts->EnterValue(this);
  if (entry.accepted) {
    SetValue(ctx.session.door, {SongField::arpeggioStep, step}, entry.value);
    RefreshControls();
  }
  FocusKeyCatcher();
}

void InstrumentEditor::AfterOperation(const EditReport& report, bool fullWaveRefresh) {
  RefreshControls();
  display_->Refresh(fullWaveRefresh);
  ApplyReport(report);
}

void InstrumentEditor::OnOpen() {
  AppContext& ctx = context();
  Song& song = ctx.session.song;
  const int previous = ctx.shell.previousScreen;
  int instrument = song.currentInstrument;
  if (previous == kSongEditor || previous == kPatternEditor)
    instrument = std::max(ctx.session.editor.entryInstrument - 1, 0);
  SelectInstrument(ctx.session.door, std::clamp(instrument, 0, std::max(song.InstrumentCount() - 1, 0)));
  waveTimer_.start();
  RefreshControls();
  display_->Refresh(true);
}

void InstrumentEditor::OnClose() {
  waveTimer_.stop();
  if (display_->drawing()) display_->Release();
}

void InstrumentEditor::RefreshControls() {
  const AppContext& ctx = context();
  const Song& song = ctx.session.song;
  ShowValueFields();
  for (int s = 0; s < kArpeggioSteps; ++s)
    arpeggioSteps_[size_t(s)]->setText(
        QString::number(GetValue(song, ctx.session.editor, {SongField::arpeggioStep, s})));
  resetEffectBox_->setChecked(GetValue(song, ctx.session.editor, {SongField::resetEffect}) != 0);
  const bool oscOnVariable2 = GetValue(song, ctx.session.editor, {SongField::oscSelect}) != 0;
  oscBoxes_[0]->setChecked(!oscOnVariable2);
  oscBoxes_[1]->setChecked(oscOnVariable2);
  resetWaveBox_->setChecked(GetValue(song, ctx.session.editor, {SongField::resetWave, ctx.session.editor.currentWave}) != 0);

  const int type = GetValue(song, ctx.session.editor, {SongField::effectType});
  const bool known = type >= 0 && type < kWaveEffectTypeCount;
  typeList_->setCurrentIndex(known ? type : -1);
  for (int i = 0; i < 2; ++i) {
    const WaveEffectTypeInfo& info = kWaveEffectTypes[size_t(known ? type : 0)];
    variableLabels_[i]->setText(Latin(i == 0 ? info.variable1 : info.variable2));
  }
  EnableEffectControls(type);

  const bool hasInstrument = song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
  if (hasInstrument && song.Instr(song.currentInstrument).HasSample()) {
    sampleName_->setText(ShownText(song.Instr(song.currentInstrument).sampleName));
    sampleName_->end(false);  // scrolled to its end
  } else {
    sampleName_->clear();
  }

  const QSignalBlocker quiet(instrumentList_);
  instrumentList_->clear();
  for (int i = 0; i < song.InstrumentCount(); ++i)
    instrumentList_->addItem(QStringLiteral("%1:%2").arg(i + 1).arg(ShownText(song.Instr(i).name)));
  instrumentList_->setCurrentIndex(song.currentInstrument);
}

void InstrumentEditor::EnableEffectControls(int type) {
  const EffectControlUse use = EffectControlsOf(type);
  destField_->SetEnabled(use.dest);
  sourceFields_[0]->SetEnabled(use.source1);
  sourceFields_[1]->SetEnabled(use.source2);
  const bool variables[2] = {use.variable1, use.variable2};
  for (int i = 0; i < 2; ++i) {
    variableFields_[i]->SetEnabled(variables[i]);
    oscBoxes_[i]->setEnabled(variables[i]);
  }
  oscFields_[0]->SetEnabled(use.oscillator);
  oscFields_[1]->SetEnabled(use.oscillator);
  speedField_->SetEnabled(use.speed);
  resetEffectBox_->setEnabled(use.resetBox);
}

void InstrumentEditor::SongChanged() {
  RefreshControls();
  display_->Refresh(true);
}

void InstrumentEditor::KeyMessage(const KeyStroke& key) {
  PlayKeys(key);
}

void InstrumentEditor::MidiEventsQueued() {
  AppContext& ctx = context();
  handleEditorMidiEvents(ctx.midi, ctx.session.engine, ctx.settings.polyphonicKeyboard != 0);
}

void InstrumentEditor::mousePressEvent(QMouseEvent* event) {
  FocusKeyCatcher();  // a click on the screen's background
  EditorScreen::mousePressEvent(event);
}

}  // namespace sonimox
