// The instrument editor screen driven through its controls, keys and MIDI notes, with scripted
// prompts for its questions, popups and file dialogs.
#include <fstream>
#include <map>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "edit/wave_ops.h"
#include "engine/voice.h"
#include "files/instrument_file.h"
#include "files/waveform_file.h"
#include "midi/midi_event_queue.h"
#include "model/effect_types.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/help_messages.h"
#include "ui/instrument_editor.h"
#include "ui/keyboard.h"
#include "ui/scripted_prompts.h"
#include "ui/control_table.h"
#include "ui/wave_display.h"

using namespace sonimox;

namespace {

// Reads the whole file as raw bytes in binary mode; a file that cannot be opened gives an empty
// vector, so a failed save shows up as a mismatch against the expected image rather than as an
// error.
std::vector<uint8_t> ReadBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a wave of points start, start+step, start+2*step, and so on; the tests vary start and
// step so that each wave differs from the others and from the result of the operation under test.
Wave Ramp(int start, int step) {
  Wave w{};
  for (int i = 0; i < kWavePoints; ++i) w[size_t(i)] = int16_t(start + step * i);
  return w;
}

// The controls of the effect slot by the columns of the enabling table, each a value field's
// value, "-" and "+" (or a check box).
struct EffectColumn {
  // Used only in failure messages, to say which column disagreed.
  const char* name;
  // Every id in a column must be enabled or disabled together, as one cell of the expected table
  // decides all of them.
  std::vector<int> ids;
};
// The order of these columns must match the eight columns of the expected table in
// effectControlsFollowTheTypeForAllTypes, because both are indexed by the same c.
const EffectColumn kColumns[] = {
    {"dest", {1047, 1089, 1095}},
    {"source 1", {1012, 1090, 1096}},
    {"source 2", {1029, 1091, 1097}},
    {"variable 1", {1030, 1092, 1098, 1136}},
    {"variable 2", {1031, 1093, 1099, 1137}},
    {"oscillator", {1044, 1101, 1104, 1045, 1106, 1107}},
    {"speed", {1033, 1094, 1100}},
    {"reset", {1054}},
};

}  // namespace

// Each test slot runs on a fresh AppContext and a freshly opened InstrumentEditor built by init,
// and cleanup closes the screen before the context goes away.
class InstrumentEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  // Non-owning view of the ScriptedPrompts that ctx owns; tests queue answers into it and read
  // what was asked. It is valid only while ctx lives and is replaced on each init.
  ScriptedPrompts* prompts = nullptr;
  // Owned here rather than by ctx, so it can be closed and reopened within one test and destroyed
  // before ctx in cleanup.
  std::unique_ptr<InstrumentEditor> screen;
  // Holds the instrument and waveform files written by the tests; each test uses its own file name
  // inside it.
  QTemporaryDir dir;

  // OpenScreen runs before show, so the screen has read the session before it is first drawn;
  // waiting for exposure lets the tests send mouse events and read pictures.
  void Open() {
    screen = std::make_unique<InstrumentEditor>(*ctx);
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
  }
  // CloseScreen runs while the screen still exists; Open and Close together let a test reopen the
  // screen with different entry settings.
  void Close() {
    screen->CloseScreen();
    screen.reset();
  }
  // Finds a control by the object name ControlName gives its id, anywhere among the screen's
  // descendants. A missing id aborts the whole run with qFatal. The default type covers push
  // buttons and check boxes alike.
  template <class W = QAbstractButton>
  W* Control(int id) {
    W* w = screen->findChild<W*>(ControlName(id));
    if (!w) qFatal("no control %d", id);
    return w;
  }
  // click() emits the button's signals without any mouse events, unlike Press below.
  void Click(int id) { Control(id)->click(); }
  // A button pressed with the mouse, as a user does.
  void Press(int id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
  // Value fields show their value on a button, so a field's displayed value is that button's text.
  QString Shown(int id) { return Control(id)->text(); }
  // Queues one accepted answer before the click, so the value prompt that the click opens returns
  // this number, for example Type(1002, 100) answers the wavelength prompt with 100.
  void Type(int id, int value) {
    prompts->values.push_back(ValueEntry{true, value, QString::number(value)});
    Click(id);
  }
  // setCurrentIndex alone does not emit activated, which Qt emits only on a user's choice, so the
  // signal is emitted by hand to reach the screen's handler.
  void Choose(int comboId, int index) {
    auto* list = Control<QComboBox>(comboId);
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  // Delivered straight to KeyPressed rather than as a Qt key event; it differs from Key only in
  // the fourth flag of the stroke.
  void CtrlZ() { screen->KeyPressed(KeyStroke{'Z', 'Z', false, true, false}); }
  void Key(int code) { screen->KeyPressed(KeyStroke{code, code, false, false, false}); }
  // Looked up on every call, so it follows changes of the current instrument made by the screen.
  Instrument& Current() { return ctx->session.song.Instr(ctx->session.song.currentInstrument); }
  // The slot of the current instrument chosen by the editor's current effect number.
  EffectSlot& Slot() { return Current().effects[size_t(ctx->session.editor.currentEffect)]; }
  // Takes the 80 characters from offset 80 of the help bar text and drops trailing spaces, so it
  // can be compared with the unpadded first line of a help message.
  std::string HelpShown() const {
    std::string shown(ctx->helpBar.text().substr(80, 80));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }
  bool ShowsHelp(int index) const { return HelpShown() == HelpMessageLine(index, 0); }
  // Keeps the order in which the prompts were asked, so back() is the latest prompt of that kind.
  std::vector<const AskedPrompt*> Asked(const QString& kind) const {
    std::vector<const AskedPrompt*> out;
    for (const AskedPrompt& a : prompts->asked)
      if (a.kind == kind) out.push_back(&a);
    return out;
  }
  // Copies the channel while holding the engine lock and returns it by value, so callers read a
  // snapshot after the lock is released.
  ChannelState Channel(int c) {
    EngineLock hold(ctx->session.engine.lock);
    return ctx->session.engine.channels[size_t(c)];
  }

 private slots:
  // Each step prepares state the screen reads when it opens: the scripted prompts must be
  // installed before any control can ask, the engine's channel count is set before NewSong, and
  // Open comes last.
  void init() {
    ctx = std::make_unique<AppContext>();
    // The raw pointer is taken before ownership moves into ctx, because afterwards only ctx holds
    // the object.
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    ctx->prompts = std::move(scripted);
    ctx->helpBar.Create(16);
    ctx->shell.splashPending = 0;
    ctx->session.engine.channelsInUse = 4;
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    // Audio reporting must start successfully before the note tests can read channel states.
    QCOMPARE(ctx->StartAudioReporting(nullptr), 0);  // SDL's dummy driver
    Open();
  }
  // The screen refers to ctx, so it is closed and destroyed first.
  void cleanup() {
    if (screen) Close();
    ctx.reset();
  }

  void controlsSitInsideTheScreenWithoutOverlapping() {
    QCOMPARE(screen->windowTitle(), QStringLiteral("Sonimox - Instrument Edit"));
    QVERIFY(ShowsHelp(kHelpWelcomeInstrumentEditor));
    QVERIFY(!Control(1121)->isEnabled());  // "INST-EDIT"
    WaveDisplay* display = screen->waveDisplay();
    QCOMPARE(display->objectName(), QStringLiteral("id12345"));
    // The display's content area starts at (340, 40) in screen coordinates; the stroke test relies
    // on this origin to turn a mouse position into a wave point and a row.
    QCOMPARE(display->geometry().topLeft() + display->contentsRect().topLeft(), QPoint(340, 40));
    QCOMPARE(display->contentsRect().size(), QSize(256, 256));
    QCOMPARE(screen->waveTimer().objectName(), QStringLiteral("timer99"));
    QCOMPARE(screen->waveTimer().interval(), 40);
    QVERIFY(screen->waveTimer().isActive());

    // Every control a user clicks lies inside the window and on no other one.
    std::vector<QWidget*> controls;
    // Only direct, visible children are collected, and the wave display is the one non-button
    // control included.
    for (QWidget* w : screen->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || w == display))
        controls.push_back(w);
    // Guards against an empty or near-empty collection, which would make the pairwise checks below
    // pass without testing anything.
    QVERIFY(controls.size() > 100);
    // The three buttons of a value field share their borders.
    std::map<QWidget*, ValueField*> fieldOf;
    // Maps each of a field's three buttons to its field, because only buttons of the same field
    // may touch or overlap.
    for (ValueField* f : screen->findChildren<ValueField*>())
      for (QWidget* b : {f->minusButton(), f->valueButton(), f->plusButton()}) fieldOf[b] = f;
    // Every pair is checked once. An overlap is allowed only when controls[i] belongs to a field
    // and controls[j] belongs to the same one; operator[] on a control outside any field yields
    // null, which never equals the non-null field of controls[i].
    for (size_t i = 0; i < controls.size(); ++i) {
      // Direct children's geometry is in the screen's own coordinates, so it is compared with
      // rect(), not with the window frame.
      QVERIFY2(screen->rect().contains(controls[i]->geometry()), qPrintable(controls[i]->objectName()));
      for (size_t j = i + 1; j < controls.size(); ++j)
        QVERIFY2((fieldOf.count(controls[i]) && fieldOf[controls[i]] == fieldOf[controls[j]]) ||
                     !controls[i]->geometry().intersects(controls[j]->geometry()),
                 qPrintable(controls[i]->objectName() + " on " + controls[j]->objectName()));
    }

    auto* types = Control<QComboBox>(1032);
    QCOMPARE(types->count(), 18);
    QCOMPARE(types->itemText(0), QStringLiteral("NONE"));
    QCOMPARE(types->itemText(10), QStringLiteral("SCROLL LEFT"));
    QCOMPARE(types->itemText(17), QStringLiteral("SQUASH"));
    // No preset appears selected when the screen opens, since a preset is an action on the wave
    // rather than a stored setting.
    auto* presets = Control<QComboBox>(1034);
    QCOMPARE(presets->count(), 9);
    QCOMPARE(presets->itemText(0), QStringLiteral("ZERO"));
    QCOMPARE(presets->itemText(8), QStringLiteral("5TH SINE"));
    QCOMPARE(presets->currentIndex(), -1);
    // The instrument list shows 1-based numbers before the names, so instrument 0 appears as "1:"
    // followed by its name.
    QCOMPARE(Control<QComboBox>(1102)->currentText(),
             QStringLiteral("1:") + QString::fromStdString(FixedString(ctx->session.song.Instr(0).name)));
    QCOMPARE(Shown(1001), QStringLiteral("1"));  // waveform 0 shown as 1
    QCOMPARE(Shown(1052), QStringLiteral("1"));
    QCOMPARE(Shown(1002), QStringLiteral("256"));
    QCOMPARE(
        QString::fromLatin1(screen->ToolTipText(1060)),
        QStringLiteral("Select the wavelength of the waveform which you will hear. The shorter, the higher "
                       "(32/64/128/256)"));
    QCOMPARE(QString::fromLatin1(screen->ToolTipText(1020)),
             QStringLiteral("Select a note offset at the current point in the arpeggio (-24 - 24)"));
    // ToolTipText gives a null pointer for a control that has no tip, not an empty string.
    QVERIFY(screen->ToolTipText(1033) == nullptr);  // "Effect Speed" has none
    QVERIFY(screen->ToolTipText(1106) == nullptr);  // nor "Oscilation Spd"
  }

  // Typed values become the largest of 32, 64, 128 or 256 that does not exceed them, with 32 as
  // the floor: 100 gives 64 even though 128 is nearer, 300 gives 256, and 5 gives 32.
  void wavelengthSnapsTypedValuesAndHalvesOrDoubles() {
    Type(1002, 100);
    QCOMPARE(int(Current().wavelength), 64);
    Type(1002, 300);
    QCOMPARE(int(Current().wavelength), 256);
    Type(1002, 128);
    // The "+" button doubles the length; here 128 becomes 256.
    Click(1076);  // "+" at 128
    QCOMPARE(int(Current().wavelength), 256);
    QCOMPARE(Shown(1002), QStringLiteral("256"));
    Click(1076);  // "+" at 256 changes nothing
    QCOMPARE(int(Current().wavelength), 256);
    Type(1002, 5);
    QCOMPARE(int(Current().wavelength), 32);
    // "-" halves the length, but 32 is the bottom, so nothing changes.
    Click(1060);  // "-" at 32 changes nothing
    QCOMPARE(int(Current().wavelength), 32);
    QVERIFY(ShowsHelp(kHelpWavelength));
  }

  // Wave numbers are shown 1-based and held 0-based in currentWave; typing 8 selects index 7.
  void waveFieldsMoveTheWaveShown() {
    Type(1052, 8);  // wave 8 on display
    QCOMPARE(ctx->session.editor.currentWave, 7);
    // Zero is accepted for the AM wave, and because it means no wave, the displayed wave is left
    // where it was.
    Type(1003, 0);  // "AM wave" 0: no wave, the display stays
    QCOMPARE(int(Current().amWave), 0);
    QCOMPARE(ctx->session.editor.currentWave, 7);
    Type(1003, 5);
    QCOMPARE(int(Current().amWave), 5);
    QCOMPARE(ctx->session.editor.currentWave, 4);
    QCOMPARE(Shown(1052), QStringLiteral("5"));
    Type(1001, 3);  // "Waveform" typed as shown, stored less 1
    QCOMPARE(int(Current().waveform), 2);
    QCOMPARE(ctx->session.editor.currentWave, 2);
    // Typing 40 is limited to the last waveform: stored as 15 and shown as 16.
    Type(1001, 40);
    QCOMPARE(int(Current().waveform), 15);
    QCOMPARE(Shown(1001), QStringLiteral("16"));
    Choose(1032, 7);  // MORPH: the wave fields of the slot are in use
    Type(1047, 9);    // "Dest Wave"
    QCOMPARE(Slot().destWave, 8);
    QCOMPARE(ctx->session.editor.currentWave, 8);
    // The oscillation wave is stored as typed, unlike the other wave fields, so typed 2 stays 2
    // while the display moves to index 1.
    Type(1044, 2);  // "Oscilation Wave" is 1-based
    QCOMPARE(Slot().oscWave, 2);
    QCOMPARE(ctx->session.editor.currentWave, 1);
    // The popup's lower limit of 1 turns a typed 0 into wave 1, which is index 0.
    Type(1052, 0);  // the wave number's popup takes 1..16
    QCOMPARE(ctx->session.editor.currentWave, 0);
    QCOMPARE(Shown(1052), QStringLiteral("1"));
  }

  // The effect number is shown as stored, starting at 0.
  void effectNumberCountsFromZeroAndChoosesTheSlot() {
    QCOMPARE(Shown(1046), QStringLiteral("0"));
    Click(1088);
    QCOMPARE(ctx->session.editor.currentEffect, 1);
    QCOMPARE(Shown(1046), QStringLiteral("1"));
    QVERIFY(ShowsHelp(kHelpEffectNumber));
    // Choosing a type writes only the current slot; slot 0 stays at type 0.
    Choose(1032, 13);  // LOWPASS into slot 1
    QCOMPARE(Current().effects[1].type, 13);
    QCOMPARE(Current().effects[0].type, 0);
    QVERIFY(ShowsHelp(kHelpEffectType));
    QCOMPARE(Control<QLabel>(1138)->text(), QStringLiteral("Cut-Off Freq."));
    QCOMPARE(Control<QLabel>(1139)->text(), QStringLiteral("Resonance"));
    // Typing 9 is limited to slot 3, the highest one; the four single steps after it go down to
    // slot 1, then back to slot 0, and each step reloads the controls of the new slot.
    Type(1046, 9);
    QCOMPARE(ctx->session.editor.currentEffect, 3);
    Click(1087);
    Click(1087);
    QCOMPARE(Control<QComboBox>(1032)->currentIndex(), 13);  // slot 1 again
    Click(1087);
    Click(1087);
    QCOMPARE(ctx->session.editor.currentEffect, 0);
    QCOMPARE(Control<QComboBox>(1032)->currentText(), QStringLiteral("NONE"));
    QCOMPARE(Control<QLabel>(1138)->text(), QStringLiteral("Not Used"));
  }

  // The enabling table of the effect controls for all 18 types; disabled controls keep showing
  // their values.
  void effectControlsFollowTheTypeForAllTypes() {
    // clang-format off
    const std::array<std::array<bool, 8>, 18> expected{{
        // dest  src1   src2   var1   var2   osc    speed  reset
        {false, false, false, false, false, false, false, false},  // NONE
        {true,  false, false, false, false, false, true,  true},   // NEGATE
        {true,  false, false, false, false, false, true,  true},   // SWEEP
        {true,  true,  false, false, false, false, true,  true},   // AVERAGER
        {true,  true,  true,  false, false, false, true,  true},   // WAVEMIX
        {true,  true,  false, true,  true,  true,  false, true},   // FILTER
        {true,  true,  false, true,  true,  true,  false, true},   // FILTWHISTLE
        {true,  true,  true,  true,  false, true,  false, true},   // MORPH
        {true,  true,  true,  true,  false, true,  false, true},   // DYNAMORPH
        {true,  true,  false, true,  false, true,  false, true},   // DISTORTION
        {true,  false, false, false, false, false, false, true},   // SCROLL LEFT
        {true,  false, false, true,  false, false, false, true},   // UPSAMPLE
        {true,  true,  false, true,  false, true,  false, true},   // CLIPPER
        {true,  true,  false, true,  true,  true,  false, true},   // LOWPASS
        {true,  true,  false, true,  true,  true,  false, true},   // HIGHPASS
        {true,  true,  false, true,  true,  true,  false, true},   // BANDPASS
        {true,  false, false, false, false, false, false, true},   // METALNOISE
        {true,  true,  false, true,  true,  true,  false, true},   // SQUASH
    }};
    // clang-format on
    // Values on every field, so that a disabled one can be seen to keep showing its own.
    const std::pair<SongField, int> values[] = {{SongField::destWave, 3},  {SongField::srcWave1, 4},
                                                {SongField::srcWave2, 5},  {SongField::variable1, 7},
                                                {SongField::variable2, 8}, {SongField::oscWave, 9},
                                                {SongField::oscSpeed, 10}, {SongField::fxSpeed, 11}};
    // The values are written through the session's door, not through the controls, and SongChanged
    // makes the screen reread them.
    for (const auto& [field, value] : values) SetValue(ctx->session.door, {field}, value);
    screen->SongChanged();
    const QStringList shownBefore = {Shown(1047), Shown(1012), Shown(1029), Shown(1030),
                                     Shown(1031), Shown(1044), Shown(1045), Shown(1033)};
    // Dest and the two source waves are shown one higher than they are stored (3 appears as "4");
    // the variables, oscillation wave and speeds are shown as stored.
    QCOMPARE(shownBefore, (QStringList{"4", "5", "6", "7", "8", "9", "10", "11"}));
    // Counting down makes NONE the last type chosen, so the checks after the loop see the slot as
    // it is under NONE.
    for (int type = 17; type >= 0; --type) {  // NONE last, as the case to end with
      Choose(1032, type);
      QCOMPARE(Slot().type, type);
      // The expected label texts come from the kWaveEffectTypes entry for the type, built from the
      // data pointer and length of each name.
      const auto& info = kWaveEffectTypes[size_t(type)];
      QCOMPARE(Control<QLabel>(1138)->text(),
               QString::fromLatin1(info.variable1.data(), info.variable1.size()));
      QCOMPARE(Control<QLabel>(1139)->text(),
               QString::fromLatin1(info.variable2.data(), info.variable2.size()));
      // Each control in column c must be enabled exactly when the table's cell for this type and
      // column is true.
      for (size_t c = 0; c < std::size(kColumns); ++c)
        for (int id : kColumns[c].ids)
          QVERIFY2(
              Control(id)->isEnabled() == expected[size_t(type)][c],
              qPrintable(QStringLiteral("type %1, %2, control %3").arg(type).arg(kColumns[c].name).arg(id)));
      // The type list must stay usable under every type, or a user could not leave NONE.
      QVERIFY(Control<QComboBox>(1032)->isEnabled());
      // Disabling a control must not change or blank the value it shows.
      QCOMPARE((QStringList{Shown(1047), Shown(1012), Shown(1029), Shown(1030), Shown(1031), Shown(1044),
                            Shown(1045), Shown(1033)}),
               shownBefore);
    }
    // NONE: the values stay in the slot too.
    QCOMPARE(Slot().destWave, 3);
    QCOMPARE(Slot().variable2, 8);
    QCOMPARE(Slot().fxSpeed, 11);
  }

  // The two oscillator boxes behave as a pair writing oscSelect 0 or 1; clicking either checks it
  // and unchecks the other.
  void oscillatorPairAndResetBoxes() {
    Choose(1032, 5);  // FILTER: both variables in use
    QVERIFY(Control(1136)->isChecked());
    QVERIFY(!Control(1137)->isChecked());
    Click(1137);
    QCOMPARE(int(Slot().oscSelect), 1);
    QVERIFY(Control(1137)->isChecked());
    QVERIFY(!Control(1136)->isChecked());
    QVERIFY(ShowsHelp(kHelpOscSelect));
    Click(1136);
    QCOMPARE(int(Slot().oscSelect), 0);
    QVERIFY(Control(1136)->isChecked());
    QVERIFY(!Control(1137)->isChecked());
    Click(1136);  // clicking the checked one keeps it checked
    QVERIFY(Control(1136)->isChecked());
    QCOMPARE(int(Slot().oscSelect), 0);

    // The reset-effect box belongs to the current slot and writes that slot's resetEffect.
    Click(1054);
    QCOMPARE(int(Slot().resetEffect), 1);
    QVERIFY(ShowsHelp(kHelpResetEffect));
    // The reset-wave box reflects the flag of the current wave, so moving between waves redraws
    // it.
    Type(1052, 3);  // a new Instrument resets every wave on note-on
    QVERIFY(Control<QCheckBox>(1055)->isChecked());
    // Clearing the box clears resetWave only for wave index 2 (shown as 3); wave 0 keeps its flag,
    // which the box shows again when wave 1 is selected.
    Click(1055);
    QCOMPARE(int(Current().resetWave[2]), 0);
    QCOMPARE(int(Current().resetWave[0]), 1);
    QVERIFY(ShowsHelp(kHelpResetWave));
    Type(1052, 1);
    QVERIFY(Control<QCheckBox>(1055)->isChecked());
    Type(1052, 3);
    QVERIFY(!Control<QCheckBox>(1055)->isChecked());
  }

  // Arpeggio steps are stored 16 per table, step s of table t at index t * 16 + s; buttons 1013 to
  // 1028 are steps 0 to 15, so table 3 step 5 lives at index 53.
  void arpeggioGridEditsTheTableTheInstrumentUses() {
    Type(1011, 3);
    QCOMPARE(int(Current().arpeggio), 3);
    for (int s = 0; s < 16; ++s)
      QCOMPARE(Shown(1013 + s), QString::number(ctx->session.song.arpeggioTables[size_t(3 * 16 + s)]));
    // Step values are limited to the range -24 to 24: 30 is stored as 24 and -30 as -24.
    Type(1018, 30);  // step 5, limited to 24
    QCOMPARE(int(ctx->session.song.arpeggioTables[3 * 16 + 5]), 24);
    QCOMPARE(Shown(1018), QStringLiteral("24"));
    QVERIFY(ShowsHelp(kHelpArpeggioStep));
    Type(1028, -30);  // step 15
    QCOMPARE(int(ctx->session.song.arpeggioTables[3 * 16 + 15]), -24);
    // A default entry is a refused prompt, so the click leaves the step as it was.
    prompts->values.push_back(ValueEntry{});  // Escape keeps the step
    Click(1028);
    QCOMPARE(int(ctx->session.song.arpeggioTables[3 * 16 + 15]), -24);
    // The tables belong to the Song: another Instrument on table 3 shows the same steps.
    Click(1068);
    Type(1011, 3);
    QCOMPARE(Shown(1018), QStringLiteral("24"));
    Type(1011, 0);
    QCOMPARE(Shown(1018), QString::number(ctx->session.song.arpeggioTables[5]));
  }

  // Each of the fifteen wave buttons and the presets work on wave `currentWave`.
  void waveButtonsRunTheirOperations() {
    // Pairs a button with the operation expected from it, applied to a copy of the wave to predict
    // the result.
    struct Case {
      int id;
      std::function<void(Wave&)> expected;
    };
    // Also serves as the clipboard content used by the Paste and Mix cases.
    Wave clip = Ramp(-20000, 97);
    const std::vector<Case> cases = {
        {1035, DownsampleWave},
        {1036, UpsampleWave},
        {1037, ScrollWaveLeft},
        {1038, ScrollWaveRight},
        {1039, FlipWaveX},
        {1040, FlipWaveY},
        {1108, ScrollWaveUp},
        {1109, ScrollWaveDown},
        {1048, LouderWave},
        {1049, SofterWave},
        {1050, SmoothWave},
        {1051,
         [this](Wave& w) {
           // The noise is predicted from a copy of the engine's random source, so the expected
           // wave uses the same sequence the button will draw, without advancing the engine's own
           // source.
           RandomSource copy = ctx->session.engine.random;
           NoiseWave(w, copy);
         }},
        {1042, [&clip](Wave& w) { w = clip; }},
        {1119, [&clip](Wave& w) { MixWave(w, clip); }},
    };
    // Wave 4 as shown is index 3, the wave every button below works on.
    Type(1052, 4);
    Wave& wave = Current().waves[3];
    // Wave 0 is given known content, so any operation that strays onto it is caught.
    Current().waves[0] = Ramp(5, 5);
    const Wave others = Current().waves[0];
    // Copy first: the clipboard holds `clip` for Paste and Mixed.
    wave = clip;
    Click(1041);
    QVERIFY(ShowsHelp(kHelpWaveCopied));
    QCOMPARE(ctx->session.editor.waveClipboard, clip);
    // Each case starts from a fresh ramp with its own step, so a button that did nothing would
    // still fail the comparison.
    for (const Case& c : cases) {
      wave = Ramp(-30000, 211 + c.id);
      Wave expected = wave;
      c.expected(expected);
      Click(c.id);
      QVERIFY2(wave == expected, qPrintable(QString::number(c.id)));
      QCOMPARE(Current().waves[0], others);  // other waves untouched
      // The white pixel at column 100, on the row of the new point, shows the display was redrawn
      // after the operation.
      QCOMPARE(screen->waveDisplay()->picture().pixel(100, WaveRow(wave[100])), 0xFFFFFFFFu);
    }
    Choose(1034, 4);  // SAW
    QCOMPARE(wave, PresetWaves()[4].points);
    QVERIFY(ShowsHelp(kHelpWavePreset));
  }

  // A new instrument is appended and becomes current at index 1.
  void listButtonsAddRenameAndDelete() {
    Click(1068);  // New Instr
    QCOMPARE(ctx->session.song.InstrumentCount(), 2);
    QCOMPARE(ctx->session.song.currentInstrument, 1);
    QVERIFY(ShowsHelp(kHelpInstrumentCreated));
    // The rename prompt takes its answer from the entry's text, not from its number.
    prompts->values.push_back(ValueEntry{true, 0, QStringLiteral("Glass bells")});
    Click(1103);  // Rename
    QCOMPARE(FixedString(Current().name), std::string("Glass bells"));
    QCOMPARE(Control<QComboBox>(1102)->currentText(), QStringLiteral("2:Glass bells"));
    QCOMPARE(Control<QComboBox>(1102)->count(), 2);
    Choose(1102, 0);
    QCOMPARE(ctx->session.song.currentInstrument, 0);
    QVERIFY(ShowsHelp(kHelpInstrumentChosen));
    Choose(1102, 1);

    // Instrument 2 is used in a pattern: Delete asks, No keeps it, Yes deletes it.
    ctx->session.song.Cell(0, 5).instrument = 2;
    // No yes/no answer has been queued, and the instrument stays.
    Click(1069);
    QCOMPARE(Asked("question").back()->text,
             QStringLiteral("The instrument is still used in some of the patterns\nContinue anyway?"));
    QCOMPARE(Asked("question").back()->caption, QStringLiteral("Oh oh..."));
    QCOMPARE(ctx->session.song.InstrumentCount(), 2);
    prompts->yesNo.push_back(true);
    Click(1069);
    // After a confirmed delete, cells that used the instrument are set to 0.
    QCOMPARE(ctx->session.song.InstrumentCount(), 1);
    QCOMPARE(int(ctx->session.song.Cell(0, 5).instrument), 0);
    QCOMPARE(Control<QComboBox>(1102)->count(), 1);
    QVERIFY(ShowsHelp(kHelpInstrumentDeleted));
    Click(1069);  // the last one stays
    QCOMPARE(Asked("message").back()->text, QStringLiteral("There should always be at least 1 instrument"));
    QCOMPARE(Asked("message").back()->caption, QStringLiteral("Bummer"));
    QCOMPARE(ctx->session.song.InstrumentCount(), 1);
  }

  // The sample is installed while holding the engine lock, with 1000 points and an end point at
  // the last of them.
  void sampleNameAndDeleteSample() {
    auto* box = Control<QLineEdit>(1131);
    QCOMPARE(box->text(), QString());
    const std::string name = "a rather long sample name that does not fit into the box at all.wav";
    {
      EngineLock hold(ctx->session.engine.lock);
      Current().sampleData.assign(1000, 1200);
      Current().endPoint = 1000;
      SetFixedString(Current().sampleName, name);
    }
    screen->SongChanged();
    QCOMPARE(box->text(), QString::fromStdString(name));
    // The cursor at the end scrolls the long name so that its end stays visible in the read-only
    // box.
    QCOMPARE(box->cursorPosition(), int(name.size()));  // scrolled to its end
    QVERIFY(box->isReadOnly());
    // Another Instrument sharing that sample shows no name and is asked before its sharing ends.
    Click(1068);
    {
      EngineLock hold(ctx->session.engine.lock);
      // Instrument 2 now refers to the sample of another instrument; the box then shows no name.
      Current().sharedSample = 1;
    }
    screen->SongChanged();
    QCOMPARE(box->text(), QString());
    // With no answer queued, the sharing is kept after the question.
    Click(1134);
    QCOMPARE(
        Asked("question").back()->text,
        QStringLiteral("This instrument uses shared sample data so I can't delete the sample... Shall I stop "
                       "sharing the sample space instead?"));
    QCOMPARE(int(Current().sharedSample), 1);
    prompts->yesNo.push_back(true);
    Click(1134);
    QCOMPARE(int(Current().sharedSample), 0);
    QVERIFY(ShowsHelp(kHelpSharingEnded));
    Choose(1102, 0);
    // Back on instrument 0, which owns its sample, the delete goes ahead without a question.
    Click(1134);
    QVERIFY(!ctx->session.song.Instr(0).HasSample());
    QCOMPARE(box->text(), QString());
    QVERIFY(ShowsHelp(kHelpSampleDeleted));
  }

  void instrumentFilesRoundTripTheirBytes() {
    Current().waves[2] = Ramp(-1000, 37);
    // Every field of the slot gets its own value, so a field lost or swapped on the round trip
    // changes the image.
    Current().effects[1] = EffectSlot{2, 3, 4, 5, 6, 7, 8, 9, 13, 1, 1, {}};
    Current().finetune = 7;
    SetFixedString(Current().name, "Round trip");
    Current().sampleData.assign(1000, -321);
    Current().endPoint = 1000;
    // The expected bytes come from the instrument in memory before any file exists.
    const std::vector<uint8_t> image = InstrumentFileImage(Current());
    const QString path = dir.filePath(QStringLiteral("round.smi"));
    prompts->files.push_back(path);
    Click(1067);  // Save Instr
    QCOMPARE(Asked("save").back()->text,
             QStringLiteral("Sonimox Instrument (*.smi)|*.smi|All Files (*.*)|*.*||"));
    QCOMPARE(ReadBytes(path), image);
    // The 2000 bytes after the fixed part are the 1000 sample points at two bytes each.
    QCOMPARE(image.size(), size_t(8712 + 2000));
    QVERIFY(ShowsHelp(kHelpInstrumentSaved));

    prompts->files.push_back(path);
    // Loading appends the instrument as index 1 and selects it, rather than replacing the current
    // one.
    Click(1066);  // Load Instr appends and selects
    QCOMPARE(Asked("open").back()->text,
             QStringLiteral("Sonimox Instrument (*.smi)|*.smi|All Files (*.*)|*.*||"));
    QCOMPARE(ctx->session.song.InstrumentCount(), 2);
    QCOMPARE(ctx->session.song.currentInstrument, 1);
    QCOMPARE(InstrumentFileImage(Current()), image);
    QCOMPARE(Control<QComboBox>(1102)->currentText(), QStringLiteral("2:Round trip"));
    QVERIFY(ShowsHelp(kHelpInstrumentLoaded));

    // A waveform file is no instrument file: refused, nothing added.
    const QString wavePath = dir.filePath(QStringLiteral("w.smw"));
    // A valid waveform file makes sure the refusal comes from the file's kind, not from a missing
    // or empty file.
    QCOMPARE(SaveWaveform(Ramp(0, 1), wavePath.toStdString()), kWaveformOk);
    prompts->files.push_back(wavePath);
    Click(1066);
    QCOMPARE(
        Asked("message").back()->text,
        QStringLiteral("The instrument isn't saved with a compatible version of Sonimox or is not saved with "
                       "Sonimox at all"));
    QCOMPARE(ctx->session.song.InstrumentCount(), 2);

    // An Instrument playing another's sample is refused before any dialog.
    Current().sharedSample = 1;
    // The number of save dialogs before the click; an equal count after it shows that no dialog
    // was opened.
    const size_t dialogs = Asked("save").size();
    Click(1067);
    QCOMPARE(Asked("save").size(), dialogs);
    QCOMPARE(Asked("message").back()->caption, QStringLiteral("Oh oh..."));
    QVERIFY(Asked("message").back()->text.startsWith(
        QStringLiteral("This instrument uses shared sample data so I can't save the instrument.\n")));
    // An empty path is the dialog's cancel, and nothing is added.
    prompts->files.push_back(QString());  // Cancel
    Click(1066);
    QCOMPARE(ctx->session.song.InstrumentCount(), 2);
  }

  void waveformFilesRoundTripTheirBytes() {
    // Wave 6 as shown is index 5.
    Type(1052, 6);
    // Starting at -32768 with a step of 255 covers most of the 16-bit range, so byte order and
    // sign errors in the file would show.
    Current().waves[5] = Ramp(-32768, 255);
    const Wave saved = Current().waves[5];
    const QString path = dir.filePath(QStringLiteral("wave.smw"));
    prompts->files.push_back(path);
    Click(1057);  // Save
    QCOMPARE(Asked("save").back()->text,
             QStringLiteral("Sonimox Waveform (*.smw)|*.smw|All Files (*.*)|*.*||"));
    QCOMPARE(ReadBytes(path), WaveformFileImage(saved));
    QVERIFY(ShowsHelp(kHelpWaveformSaved));

    // Loading into index 1 shows that the file fills the current wave, whichever one it was saved
    // from.
    Type(1052, 2);  // into another wave
    prompts->files.push_back(path);
    Click(1056);  // Load
    QCOMPARE(Current().waves[1], saved);
    QVERIFY(ShowsHelp(kHelpWaveformLoaded));
    // The loaded wave also reaches the working waves of the last note channel, read under the
    // engine lock.
    QCOMPARE(Channel(ctx->session.engine.lastNoteChannel).workWaves[1], saved);  // published
    for (int x : {0, 77, 255})
      QCOMPARE(screen->waveDisplay()->picture().pixel(x, WaveRow(saved[size_t(x)])), 0xFFFFFFFFu);

    // A missing file: "Couldn't load waveform", the wave unchanged.
    prompts->files.push_back(dir.filePath(QStringLiteral("missing.smw")));
    Click(1056);
    QCOMPARE(Asked("message").back()->text, QStringLiteral("Couldn't load waveform"));
    QCOMPARE(Current().waves[1], saved);
  }

  // A drawing stroke, a preset and a run of "+" clicks are each taken back by one Ctrl+Z.
  void strokePresetAndPlusRunUndoInOneStepEach() {
    WaveDisplay* display = screen->waveDisplay();
    QWindow* window = screen->windowHandle();
    const QPoint origin = display->geometry().topLeft() + display->contentsRect().topLeft();
    std::vector<uint8_t> before = InstrumentFileImage(Current());
    QTest::mousePress(window, Qt::LeftButton, {}, origin + QPoint(40, 10));
    // The moves jump seven columns at a time, from x 41 up to 118, with y following x, so the
    // stroke has to fill the columns between events.
    for (int x = 41; x < 120; x += 7) QTest::mouseMove(window, origin + QPoint(x, 10 + x));
    QTest::mouseRelease(window, Qt::LeftButton, {}, origin + QPoint(120, 130));
    QVERIFY(InstrumentFileImage(Current()) != before);
    // The press at column 40 and row 10 sets point 40 to the value of row 10.
    QCOMPARE(Current().waves[0][40], int16_t(WavePointValue(10)));
    CtrlZ();
    QCOMPARE(InstrumentFileImage(Current()), before);
    QCOMPARE(display->picture().pixel(60, WaveRow(Current().waves[0][60])), 0xFFFFFFFFu);

    Choose(1034, 6);  // SINE
    QVERIFY(InstrumentFileImage(Current()) != before);
    CtrlZ();
    QCOMPARE(InstrumentFileImage(Current()), before);

    // Sent as real mouse clicks, five presses take the AM speed from 1 to 6, and a single Ctrl+Z
    // takes the whole run back.
    for (int i = 0; i < 5; ++i) Press(1079);  // "+" on "AM spd"
    QCOMPARE(int(Current().amSpd), 6);
    CtrlZ();
    QCOMPARE(InstrumentFileImage(Current()), before);
    QCOMPARE(Shown(1004), QStringLiteral("1"));
    QVERIFY(HelpShown().find("Undone") != std::string::npos);
  }

  // Entry numbers are 1-based: entry 2 opens instrument index 1, 9 is limited to the last index
  // (2), and 0 gives index 0.
  void openingTakesTheEntryInstrumentLimitedToTheCount() {
    Click(1068);
    Click(1068);  // three Instruments, the third current
    Close();
    // The entry instrument is taken only when arriving from the pattern or song editor.
    ctx->shell.previousScreen = kPatternEditor;
    ctx->session.editor.entryInstrument = 2;
    Open();
    QCOMPARE(ctx->session.song.currentInstrument, 1);
    QCOMPARE(Control<QComboBox>(1102)->currentIndex(), 1);
    Close();
    ctx->shell.previousScreen = kSongEditor;
    ctx->session.editor.entryInstrument = 9;  // beyond the count: the last
    Open();
    QCOMPARE(ctx->session.song.currentInstrument, 2);
    Close();
    ctx->session.editor.entryInstrument = 0;  // none: the first
    Open();
    QCOMPARE(ctx->session.song.currentInstrument, 0);
    Close();
    // Arriving from the sample editor, the entry number is ignored and the current instrument is
    // kept.
    ctx->shell.previousScreen = kSampleEditor;  // from elsewhere the current one stays
    ctx->session.editor.entryInstrument = 3;
    ctx->session.song.currentInstrument = 1;
    Open();
    QCOMPARE(ctx->session.song.currentInstrument, 1);
  }

  // The new instrument at index 1 is current, so notes must play instrument 1, not 0.
  void keysAndMidiNotesPlayTheCurrentInstrument() {
    Click(1068);  // Instrument 2 is current
    // Z plays the keyboard's base note on the channel recorded as lastNoteChannel.
    Key('Z');
    const int channel = ctx->session.engine.lastNoteChannel;
    QCOMPARE(Channel(channel).instrument, 1);
    QCOMPARE(Channel(channel).note, ctx->session.editor.keyboardBaseNote);
    Key(vk::kSpace);  // all notes stop
    // After the stop, the channel's instrument reads -1.
    QCOMPARE(Channel(channel).instrument, -1);
    QVERIFY(ShowsHelp(kHelpAllMuted));
    Key(vk::kF1 + 2);  // F3: the octave
    QCOMPARE(ctx->session.editor.keyboardBaseNote, 36);

    ctx->midi.queue = std::make_shared<MidiEventQueue>();
    // Each event packs the status in the lowest byte, the note in the next byte and the velocity
    // above it: 0x90 with note 60 and velocity 100.
    QVERIFY(pushEvent(*ctx->midi.queue, MidiEvent{0, 0, 0, 0x90u | (60u << 8) | (100u << 16)}));
    QVERIFY(pushEvent(*ctx->midi.queue,
                      MidiEvent{0, 1, 0, 0x90u | (61u << 8) | (100u << 16)}));  // another device
    // Called through the EditorScreen interface; every queued event is handled in this one call.
    static_cast<EditorScreen&>(*screen).MidiEventsQueued();
    // The last note channel plays note 60, with instrument 1, and not the 61 from the other
    // device.
    const ChannelState played = Channel(ctx->session.engine.lastNoteChannel);
    QCOMPARE(played.instrument, 1);
    QCOMPARE(played.note, 60);
    // A note on with velocity 0 is the key's release: it plays nothing.
    QVERIFY(pushEvent(*ctx->midi.queue, MidiEvent{0, 0, 0, 0x90u | (62u << 8)}));
    static_cast<EditorScreen&>(*screen).MidiEventsQueued();
    QCOMPARE(Channel(ctx->session.engine.lastNoteChannel).note, 60);
  }
};

// QTEST_MAIN creates the application and runs every private slot, wrapped in init and cleanup.
QTEST_MAIN(InstrumentEditorTest)
#include "instrument_editor_test.moc"
