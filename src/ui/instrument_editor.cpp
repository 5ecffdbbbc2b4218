// The instrument editor's controls, their refresh, its keys, MIDI notes and the wave display's timer.
#include "ui/instrument_editor.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "edit/help_ids.h"
#include "edit/selections.h"
#include "edit/song_fields.h"
#include "edit/wave_ops.h"
#include "midi/midi_module.h"
#include "model/effect_types.h"
#include "ui/control_table.h"
#include "ui/screen_parts.h"
#include "ui/song_text_qt.h"
#include "ui/wave_display.h"

namespace sonimox {

namespace {

// Width given to every value field's place; the effect area also uses it to put each "O" box past
// its variable's field.
constexpr int kValueWidth = 16;
// The fields' columns: beside the labels of the left half of each group and of the right half.
constexpr int kLeftFields = 64;
constexpr int kRightFields = 166;
constexpr int kEffectFields = 162;  // the effect's variables leave room for their "O" boxes

// A label at (x, y + 1) and, on the same line, a value field of the Instrument or of its effect
// slot whose "-" starts at fieldX.
void AddField(std::vector<ControlRow>& rows, const char* label, int x, int y, int fieldX, int valueId,
              int minusId, int plusId, SongField field, bool shownPlusOne, const char* toolTip) {
  rows.push_back({.kind = ControlKind::label, .place = {x, y + 1}, .caption = label});
  // Each field is bound to a SongField through ValueTarget and gets its own minus and plus button
  // ids. Waveform, Dest Wave and the two source waves pass shownPlusOne as true; every other call
  // passes false.
  rows.push_back({.kind = ControlKind::valueField,
                  .id = valueId,
                  .place = {fieldX, y, kValueWidth},
                  .toolTip = toolTip,
                  .binding = ValueTarget{field},
                  .minusId = minusId,
                  .plusId = plusId,
                  .shownPlusOne = shownPlusOne});
}

// These ids are shared between the rows built below and the later lookups through Control<T>(id)
// and Field(id). Element i of each two-element array belongs to effect variable or source wave i,
// matching the loop in BuildEffectArea.
constexpr int kVariableLabelIds[2] = {1138, 1139};
constexpr int kOscBoxIds[2] = {1136, 1137};
constexpr int kSourceFieldIds[2] = {1012, 1029};
constexpr int kVariableFieldIds[2] = {1030, 1031};
constexpr int kDestFieldId = 1047;
constexpr int kOscWaveFieldId = 1044;
constexpr int kOscSpeedFieldId = 1045;
constexpr int kSpeedFieldId = 1033;
constexpr int kInstrumentListId = 1102;
constexpr int kSampleNameId = 1131;
constexpr int kEffectTypeListId = 1032;
constexpr int kResetEffectBoxId = 1054;
constexpr int kResetWaveBoxId = 1055;
constexpr int kPresetListId = 1034;
// The sixteen arpeggio step buttons take consecutive ids starting here. Step 4 * row + column gets
// 1013 plus that number, so the last step, 15, gets 1028.
constexpr int kFirstArpeggioStepId = 1013;

// Converts byte for byte as Latin-1 and passes the length explicitly, so the view needs no
// terminating null.
QString Latin(std::string_view s) {
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

}  // namespace

// The timer is set up here but only started in OnOpen, by which time BuildWaveArea has created
// display_. Each tick calls Refresh(false), the same call ControlChanged makes, while OnOpen,
// SongChanged and instrument selection pass true.
InstrumentEditor::InstrumentEditor(AppContext& ctx) : EditorScreen(ctx, kInstrumentEditor) {
  waveTimer_.setInterval(kWaveRefreshMs);
  waveTimer_.setObjectName(QStringLiteral("timer%1").arg(kWaveRefreshTimer));
  connect(&waveTimer_, &QTimer::timeout, this, [this] { display_->Refresh(false); });
  BuildInstrumentGroup();
  BuildEffectArea();
  BuildWaveArea();
}

InstrumentEditor::~InstrumentEditor() = default;

// Re-reads every control from the song, then redraws the display with Refresh(false).
void InstrumentEditor::ControlChanged() {
  RefreshControls();
  display_->Refresh(false);
}

void InstrumentEditor::BuildInstrumentGroup() {
  // Wraps a parameterless member function into a Command that calls it on this editor, so each
  // button row below names only its handler.
  const auto command = [this](void (InstrumentEditor::*run)()) { return Command{[this, run] { (this->*run)(); }}; };
  std::vector<ControlRow> rows = {
      {.kind = ControlKind::group, .place = {3, 19, 220, 191}, .caption = "Instrument"},
      {.kind = ControlKind::dropList,
       .id = kInstrumentListId,
       .place = {8, 29, 172},
       .toolTip = "Select the instrument you wish to edit",
       .help = kHelpInstrumentChosen,
       .binding = Choice{[this](int i) {
         // Picking from the list selects that instrument in the song, refreshes the controls and
         // redraws the display with Refresh(true).
         SelectInstrument(session().door, i);
         RefreshControls();
         display_->Refresh(true);
       }}},
      {.kind = ControlKind::button,
       .id = 1103,
       .place = {183, 29, 35, 12},
       .caption = "Rename",
       .toolTip = "Click to rename the instrument",
       .binding = command(&InstrumentEditor::RenameCommand)},
      {.kind = ControlKind::button,
       .id = 1068,
       .place = {8, 43, 50, 12},
       .caption = "New Instr",
       .toolTip = "Add a new instrument to the end of the instrument list",
       .binding = command(&InstrumentEditor::NewInstrumentCommand)},
      {.kind = ControlKind::button,
       .id = 1069,
       .place = {61, 43, 50, 12},
       .caption = "Delete Instr",
       .toolTip = "Delete the current instrument",
       .binding = command(&InstrumentEditor::DeleteInstrumentCommand)},
      {.kind = ControlKind::button,
       .id = 1066,
       .place = {114, 43, 50, 12},
       .caption = "Load Instr",
       .toolTip = "Load an instrument and add it to the end of the instrument list",
       .binding = command(&InstrumentEditor::LoadInstrumentCommand)},
      {.kind = ControlKind::button,
       .id = 1067,
       .place = {167, 43, 51, 12},
       .caption = "Save Instr",
       .toolTip = "Save the current instrument",
       .binding = command(&InstrumentEditor::SaveInstrumentCommand)},
      {.kind = ControlKind::group, .place = {6, 57, 108, 47}, .caption = "Timbre"},
      {.kind = ControlKind::group, .place = {6, 105, 108, 83}, .caption = "Volume"},
      {.kind = ControlKind::group, .place = {116, 57, 104, 69}, .caption = "Pitch Fine"},
      {.kind = ControlKind::group, .place = {116, 127, 104, 61}, .caption = "Pitch Coarse"},
  };
  // Timbre, volume and panorama, fine pitch, and the arpeggio table's number.
  AddField(rows, "Waveform", 10, 67, kLeftFields, 1001, 1059, 1075, SongField::waveform, true,
           "Select the number of the waveform which you will hear (1-16)");
  AddField(rows, "Wavelength", 10, 78, kLeftFields, 1002, 1060, 1076, SongField::wavelength, false,
           "Select the wavelength of the waveform which you will hear. The shorter, the higher (32/64/128/256)");
  AddField(rows, "Master Volume", 10, 89, kLeftFields, 1043, 1061, 1077, SongField::masterVolume, false,
           "Set the master volume of the instrument (0-255)");
  AddField(rows, "AM wave", 10, 115, kLeftFields, 1003, 1062, 1078, SongField::amWave, false,
           "Select the number of the waveform which will indicate the volume progress over time (1-16) (0=no "
           "wave)");
  AddField(rows, "AM spd", 10, 126, kLeftFields, 1004, 1063, 1079, SongField::amSpd, false,
           "Select the speed with which the volume waveform is traversed (0-32)");
  AddField(rows, "AM looppoint", 10, 137, kLeftFields, 1005, 1064, 1080, SongField::amLoopPoint, false,
           "Select the point in the volume waveform where the 'volume-cursor' will be reset to, after "
           "completely traversing the waveform (0-255)");
  AddField(rows, "Pan wave", 10, 150, kLeftFields, 1116, 1110, 1113, SongField::panWave, false,
           "Select the number of the waveform which will indicate the position of the balance (pan) over time "
           "(1-16) (0=no wave)");
  AddField(rows, "Pan spd", 10, 161, kLeftFields, 1117, 1111, 1114, SongField::panSpd, false,
           "Select the speed with which the pan waveform is traversed (0-32)");
  AddField(rows, "Pan looppoint", 10, 172, kLeftFields, 1118, 1112, 1115, SongField::panLoopPoint, false,
           "Select the point in the pan waveform where the 'pan-cursor' will be reset to, after completely "
           "traversing the waveform (0-255)");
  AddField(rows, "Finetune", 119, 67, kRightFields, 1006, 1065, 1081, SongField::finetune, false,
           "Select the amount of fine-tuning (0-15): 0 is no tuning, 15 is tuned (allmost) one note lower");
  AddField(rows, "FM wave", 119, 78, kRightFields, 1007, 1070, 1082, SongField::fmWave, false,
           "Select the number of the waveform which will indicate the frequency progress over time (1-16) "
           "(0=no wave)");
  AddField(rows, "FM spd", 119, 89, kRightFields, 1008, 1071, 1083, SongField::fmSpd, false,
           "Select the speed with which the frequency waveform is traversed (0-32)");
  AddField(rows, "FM looppoint", 119, 100, kRightFields, 1009, 1072, 1084, SongField::fmLoopPoint, false,
           "Select the point in the frequency waveform where the 'frequency-cursor' will be reset to, after "
           "completely traversing the waveform (0-255)");
  AddField(rows, "FM delay", 119, 111, kRightFields, 1010, 1073, 1085, SongField::fmDelay, false,
           "Select the time after which the frequency waveform will be traversed (0-255)");
  AddField(rows, "Arpeggio", 119, 137, kRightFields, 1011, 1074, 1086, SongField::arpeggio, false,
           "Select which arpeggio (fast note change) will be used (0-15)");
  // The arpeggio table: four lines of four steps, each line labelled with its first step.
  constexpr int kGridX = 119, kGridY = 148;
  // Row r shows steps 4r to 4r + 3 behind a label naming 4r; each button is 20 wide, 9 high and
  // placed 21 apart. Step 9 (r = 2, c = 1) gets id 1022 and sits at x = 119 + 14 + 21 = 154, y =
  // 148 + 18 = 166. Its binding passes the step number as the index into SongField::arpeggioStep,
  // and any change refreshes all controls.
  for (int r = 0; r < 4; ++r) {
    static const char* const kLineLabels[4] = {"0", "4", "8", "12"};
    rows.push_back({.kind = ControlKind::label, .place = {kGridX, kGridY + 9 * r + 1}, .caption = kLineLabels[r]});
    for (int c = 0; c < 4; ++c)
      rows.push_back({.kind = ControlKind::stepButton,
                      .id = kFirstArpeggioStepId + 4 * r + c,
                      .place = {kGridX + 14 + 21 * c, kGridY + 9 * r, 20, 9},
                      .toolTip = "Select a note offset at the current point in the arpeggio (-24 - 24)",
                      .help = kHelpArpeggioStep,
                      .binding = ValueTarget{SongField::arpeggioStep, 4 * r + c},
                      .changed = [this] { RefreshControls(); }});
  }
  rows.push_back({.kind = ControlKind::label, .place = {10, 195}, .caption = "Sample:"});
  // Has no binding; RefreshControls fills it with the attached sample's name when the current
  // instrument has one and clears it otherwise.
  rows.push_back({.kind = ControlKind::textBox,
                  .id = kSampleNameId,
                  .place = {38, 193, 126, 12},
                  .toolTip = "If you see a name here, a sample is used instead of a waveform. Go to the sample "
                             "editor to edit it"});
  rows.push_back({.kind = ControlKind::button,
                  .id = 1134,
                  .place = {167, 193, 51, 12},
                  .caption = "Delete Sample",
                  .toolTip = "Remove the sample attached to this instrument",
                  .binding = command(&InstrumentEditor::DeleteSampleCommand)});
  // Creates the widgets for all rows; the Control<T> lookups that follow depend on it, so they
  // must come after this call.
  BuildControlTable(*this, rows);
  instrumentList_ = Control<QComboBox>(kInstrumentListId);
  sampleName_ = Control<QLineEdit>(kSampleNameId);
}

void InstrumentEditor::BuildEffectArea() {
  SongDoor& door = session().door;
  QStringList types;
  // The type names follow the order of kWaveEffectTypes, so a list index is an effect type number.
  // RefreshControls relies on this when it sets the list to the stored type.
  for (const WaveEffectTypeInfo& info : kWaveEffectTypes) types << Latin(info.name);
  std::vector<ControlRow> rows = {
      {.kind = ControlKind::group, .place = {3, 211, 220, 104}, .caption = "Wave Synthesis:"},
      {.kind = ControlKind::label, .place = {10, 222}, .caption = "Effect nr"},
      {.kind = ControlKind::valueField,
       .id = 1046,
       .place = {kLeftFields, 221, kValueWidth},
       .toolTip = "Select one of the 4 effects which you can configure below (1-4)",
       .help = kHelpEffectNumber,
       .binding = EditorSetting{&EditorState::currentEffect, 0, kEffectSlots - 1, 1},
       .minusId = 1087,
       .plusId = 1088},
      {.kind = ControlKind::label, .place = {116, 222}, .caption = "Effect Type"},
      {.kind = ControlKind::dropList,
       .id = kEffectTypeListId,
       .place = {160, 220, 59},
       .toolTip = "Select one of the available effects for advanced waveform manipulation",
       .binding = Choice{[this, &door](int i) { AfterOperation(SetValue(door, {SongField::effectType}, i), false); }},
       .entries = types},
  };
  AddField(rows, "Dest Wave", 10, 233, kLeftFields, kDestFieldId, 1089, 1095, SongField::destWave, true,
           "This is the wave where the result of the effect goes (1-16)");
  constexpr const char* kSourceLabels[2] = {"Source Wave 1", "Source Wave 2"};
  constexpr int kSourceMinus[2] = {1090, 1091}, kSourcePlus[2] = {1096, 1097};
  constexpr SongField kSources[2] = {SongField::srcWave1, SongField::srcWave2};
  constexpr const char* kSourceTips[2] = {
      "This is the wave which is used as the main source for the effect (1-16)",
      "This is the wave which is used as the second source for the effect (1-16)"};
  constexpr int kVariableMinus[2] = {1092, 1093}, kVariablePlus[2] = {1098, 1099};
  constexpr SongField kVariables[2] = {SongField::variable1, SongField::variable2};
  constexpr const char* kVariableLabels[2] = {"Effect Var 1", "Effect Var 2"};
  // Builds both source fields and both variable rows. For i = 0 the source field sits at y = 244
  // and the variable at y = 233; for i = 1 they sit at 255 and 244. Each variable row is a label,
  // a field at kEffectFields, and an "O" box at x = 162 + 16 + 21 = 199.
  for (int i = 0; i < 2; ++i) {
    AddField(rows, kSourceLabels[i], 10, 244 + 11 * i, kLeftFields, kSourceFieldIds[i], kSourceMinus[i],
             kSourcePlus[i], kSources[i], true, kSourceTips[i]);
    // The variables' labels name what the effect type makes of them.
    const int y = 233 + 11 * i;
    // The label gets an id and a width of kEffectFields - 116 - 1 = 45. The caption given here is
    // replaced on each refresh with the names the current effect type gives its variables.
    rows.push_back({.kind = ControlKind::label,
                    .id = kVariableLabelIds[i],
                    .place = {116, y + 1, kEffectFields - 116 - 1, 8},
                    .caption = kVariableLabels[i]});
    rows.push_back({.kind = ControlKind::valueField,
                    .id = kVariableFieldIds[i],
                    .place = {kEffectFields, y, kValueWidth},
                    .toolTip = "This is an effect specific parameter (0-255)",
                    .binding = ValueTarget{kVariables[i]},
                    .minusId = kVariableMinus[i],
                    .plusId = kVariablePlus[i]});
    // Clicking box i stores i as SongField::oscSelect, whatever the box's checked state. The
    // refresh through AfterOperation then checks box 0 only when oscSelect is 0 and box 1
    // otherwise, so exactly one box shows as checked.
    rows.push_back({.kind = ControlKind::checkBox,
                    .id = kOscBoxIds[i],
                    .place = {kEffectFields + kValueWidth + 21, y + 1, 21, 9},
                    .caption = "O",
                    .toolTip = "Set this switch to let this variable be modulated by the oscillator wave",
                    .binding = Choice{[this, &door, i](int) {
                      AfterOperation(SetValue(door, {SongField::oscSelect}, i), false);
                    }}});
  }
  AddField(rows, "Oscilation Wave", 10, 268, kLeftFields, kOscWaveFieldId, 1101, 1104, SongField::oscWave, false,
           "This is the wave which is used to modulate the settings of the first or second effect variable "
           "(1-16)");
  // This field and Effect Speed are built without a tooltip.
  AddField(rows, "Oscilation Spd", 10, 279, kLeftFields, kOscSpeedFieldId, 1106, 1107, SongField::oscSpeed, false,
           nullptr);
  AddField(rows, "Effect Speed", 116, 268, kEffectFields, kSpeedFieldId, 1094, 1100, SongField::fxSpeed, false,
           nullptr);
  rows.push_back({.kind = ControlKind::checkBox,
                  .id = kResetEffectBoxId,
                  .place = {116, 281, 100, 10},
                  .caption = "Reset effect on noteplay",
                  .toolTip = "If this flag is set, all the internal effect parameters will be reset everytime the "
                             "instrument is played",
                  .binding = Choice{[this, &door](int on) {
                    AfterOperation(SetValue(door, {SongField::resetEffect}, on), false);
                  }}});
  BuildControlTable(*this, rows);
  typeList_ = Control<QComboBox>(kEffectTypeListId);
  for (int i = 0; i < 2; ++i) {
    variableLabels_[i] = Control<QLabel>(kVariableLabelIds[i]);
    oscBoxes_[i] = Control<QCheckBox>(kOscBoxIds[i]);
  }
  resetEffectBox_ = Control<QCheckBox>(kResetEffectBoxId);
}

void InstrumentEditor::BuildWaveArea() {
  AppContext& ctx = context();
  SongDoor& door = ctx.session.door;
  // The display is created with this screen as its Qt parent, which deletes it along with the
  // screen. It is created before the rows because the timer, the commands and AfterOperation all
  // redraw it.
  display_ = new WaveDisplay(door, ctx.shell.largeFonts != 0, this);

  QStringList presets;
  for (const PresetWave& p : PresetWaves()) presets << Latin(p.name);
  std::vector<ControlRow> rows = {
      {.kind = ControlKind::group, .place = {224, 188, 186, 92}, .caption = "Waveform:"},
      {.kind = ControlKind::label, .place = {229, 199}, .caption = "Wave"},
      {.kind = ControlKind::valueField,
       .id = 1052,
       .place = {250, 198, kValueWidth},
       .toolTip = "Select the number of the waveform which you wan to view/edit",
       .binding = EditorSetting{&EditorState::currentWave, 0, kWaves - 1, 1},
       .minusId = 1053,
       .plusId = 1058,
       .shownPlusOne = true},
      {.kind = ControlKind::checkBox,
       .id = kResetWaveBoxId,
       .place = {300, 198, 105, 10},
       .caption = "Reset wave on noteplay",
       .toolTip = "Reset the wave to it's original contents everytime a note is played",
       .binding = Choice{[this, &door](int on) {
         // The reset-wave flag is stored per wave and indexed by the current wave, the same index
         // RefreshControls reads it with, so changing waves shows that wave's own flag.
         AfterOperation(SetValue(door, {SongField::resetWave, door.editor.currentWave}, on), false);
       }}},
      {.kind = ControlKind::label, .place = {229, 212}, .caption = "Presets:"},
      {.kind = ControlKind::dropList,
       .id = kPresetListId,
       .place = {258, 210, 70},
       .toolTip = "Select a preset wave from this list to start with",
       .binding = Choice{[this, &door](int i) { AfterOperation(LoadPresetWave(door, i), true); }},
       .entries = presets},
      {.kind = ControlKind::button,
       .id = 1056,
       .place = {333, 210, 35, 12},
       .caption = "Load",
       .toolTip = "Load a waveform from disk",
       .binding = Command{[this] { LoadWaveformCommand(); }}},
      {.kind = ControlKind::button,
       .id = 1057,
       .place = {370, 210, 35, 12},
       .caption = "Save",
       .toolTip = "Save the current waveform to disk",
       .binding = Command{[this] { SaveWaveformCommand(); }}},
  };
  // The wave operations, four to a row.
  struct {
    int id;
    const char* caption;
    std::optional<WaveOperation> op;  // none for Copy, which changes no wave
    const char* toolTip;
  } const kWaveButtons[] = {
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
  // Lays out the fifteen buttons four to a row, filling rows 0 to 3. Button n goes to x = 229 + 44
  // * (n % 4), y = 225 + 13 * (n / 4), so Paste, with n = 13, lands at (273, 264).
  int n = 0;
  for (const auto& b : kWaveButtons) {
    // Starts as the Copy action, which copies the wave and redraws without a full refresh; every
    // button that has an operation replaces it just below.
    Command run{[this, &door] { AfterOperation(CopyWave(door), false); }};
    if (b.op) {
      const WaveOperation op = *b.op;
      // WantsFullWaveRefresh decides, per operation, whether the display gets a full refresh.
      run.run = [this, &door, op] { AfterOperation(ApplyWaveOperation(door, op), WantsFullWaveRefresh(op)); };
    }
    rows.push_back({.kind = ControlKind::button,
                    .id = b.id,
                    .place = {229 + 44 * (n % 4), 225 + 13 * (n / 4), 44, 12},
                    .caption = b.caption,
                    .toolTip = b.toolTip,
                    .binding = std::move(run)});
    ++n;
  }
  rows.push_back({.kind = ControlKind::artwork, .place = {358, 283, 50, 45}});
  BuildControlTable(*this, rows);
  resetWaveBox_ = Control<QCheckBox>(kResetWaveBoxId);
  presetList_ = Control<QComboBox>(kPresetListId);
  presetList_->setCurrentIndex(-1);  // a list of actions: nothing chosen until the user picks one
}

// Common tail of the edits made from this screen: it re-reads the controls, redraws the display
// with the requested refresh, then hands the edit's report to ApplyReport.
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
  // The clamp keeps the choice inside the list: with five instruments, index 7 becomes 4. With
  // none, the upper bound is max(-1, 0) = 0, so index 0 is passed.
  SelectInstrument(ctx.session.door, std::clamp(instrument, 0, std::max(song.InstrumentCount() - 1, 0)));
  // The wave display's periodic refresh runs only while the screen is open; OnClose stops it.
  waveTimer_.start();
  RefreshControls();
  display_->Refresh(true);
}

void InstrumentEditor::OnClose() {
  waveTimer_.stop();
  // Releases the display when drawing() still reports true as the screen closes.
  if (display_->drawing()) display_->Release();
}

void InstrumentEditor::RefreshControls() {
  const AppContext& ctx = context();
  const Song& song = ctx.session.song;
  ShowControls();
  resetEffectBox_->setChecked(GetValue(song, ctx.session.editor, {SongField::resetEffect}) != 0);
  // An oscSelect of 0 checks the first box and any other value checks the second, so exactly one
  // of the two is checked.
  const bool oscOnVariable2 = GetValue(song, ctx.session.editor, {SongField::oscSelect}) != 0;
  oscBoxes_[0]->setChecked(!oscOnVariable2);
  oscBoxes_[1]->setChecked(oscOnVariable2);
  resetWaveBox_->setChecked(GetValue(song, ctx.session.editor, {SongField::resetWave, ctx.session.editor.currentWave}) != 0);

  const int type = GetValue(song, ctx.session.editor, {SongField::effectType});
  // A stored type outside the table leaves the list with no selection (-1), while the variable
  // labels fall back to type 0's names. Either way, kWaveEffectTypes is never indexed out of
  // range.
  const bool known = type >= 0 && type < kWaveEffectTypeCount;
  typeList_->setCurrentIndex(known ? type : -1);
  for (int i = 0; i < 2; ++i) {
    const WaveEffectTypeInfo& info = kWaveEffectTypes[size_t(known ? type : 0)];
    variableLabels_[i]->setText(Latin(i == 0 ? info.variable1 : info.variable2));
  }
  // Gets the raw stored type, whether it is known or not.
  EnableEffectControls(type);

  const bool hasInstrument = song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
  // Instr is only called once the current index is known to be inside the list.
  if (hasInstrument && song.Instr(song.currentInstrument).HasSample()) {
    sampleName_->setText(ShownText(song.Instr(song.currentInstrument).sampleName));
    sampleName_->end(false);  // scrolled to its end
  } else {
    sampleName_->clear();
  }

  FillInstrumentList(instrumentList_, song);
  // Blocks the list's signals until the function returns, so setting its index here does not fire
  // the Choice handler. That handler would select the instrument again and call this refresh
  // again.
  const QSignalBlocker quiet(instrumentList_);
  instrumentList_->setCurrentIndex(song.currentInstrument);
}

void InstrumentEditor::EnableEffectControls(int type) {
  // Each control's enabled state follows one flag of the type's settings: the "O" boxes share
  // their variable's flag, and the oscillator wave and speed share the oscillator flag.
  const EffectSettingUse use = EffectSettingsOf(type);
  Field(kDestFieldId)->SetEnabled(use.dest);
  Field(kSourceFieldIds[0])->SetEnabled(use.source1);
  Field(kSourceFieldIds[1])->SetEnabled(use.source2);
  const bool variables[2] = {use.variable1, use.variable2};
  for (int i = 0; i < 2; ++i) {
    Field(kVariableFieldIds[i])->SetEnabled(variables[i]);
    oscBoxes_[i]->setEnabled(variables[i]);
  }
  Field(kOscWaveFieldId)->SetEnabled(use.oscillator);
  Field(kOscSpeedFieldId)->SetEnabled(use.oscillator);
  Field(kSpeedFieldId)->SetEnabled(use.speed);
  resetEffectBox_->setEnabled(use.resetEffect);
}

void InstrumentEditor::SongChanged() {
  RefreshControls();
  // A song change gets the full display refresh (true), as when the screen opens.
  display_->Refresh(true);
}

void InstrumentEditor::KeyMessage(const KeyStroke& key) {
  // Keys on this screen are handed only to PlayKeys.
  PlayKeys(key);
}

void InstrumentEditor::MidiEventsQueued() {
  AppContext& ctx = context();
  // The keyboard setting is stored as a number and handed on as a bool, true when nonzero.
  handleEditorMidiEvents(ctx.midi, ctx.session.engine, ctx.settings.polyphonicKeyboard != 0);
}

void InstrumentEditor::mousePressEvent(QMouseEvent* event) {
  FocusKeyCatcher();  // a click on the screen's background
  // The base class still receives the event after the focus has moved.
  EditorScreen::mousePressEvent(event);
}

}  // namespace sonimox
