// The value field as every screen builds it from a table row: a Song field through the door, an
// editor setting, a number the screen keeps; shown as value + 1; help before the popup; undo.
#include <QPushButton>
#include <QtTest>

#include "ui/app_context.h"
#include "ui/editor_screen.h"
#include "ui/help_messages.h"
#include "ui/key_catcher.h"
#include "ui/scripted_prompts.h"
#include "ui/control_table.h"

using namespace sonimox;

// Each test builds its fields on a fresh instrument-editor screen; the popup answers come from a
// queue, so every click on a value button takes the next queued ValueEntry instead of waiting for
// a user.
class ValueFieldTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  // Points into the ScriptedPrompts that ctx->prompts owns, so it stays usable only until ctx is
  // reset in cleanup.
  ScriptedPrompts* prompts = nullptr;
  std::unique_ptr<EditorScreen> screen;

  ValueField* Field(const ControlRow& row) { return new ValueField(*screen, row); }
  // Queues an accepted answer before the click, because the click opens the popup, which reads its
  // answer from the queue at once.
  void Type(ValueField* field, int value) {
    prompts->values.push_back(ValueEntry{true, value, QString::number(value)});
    field->valueButton()->click();
  }
  // Queues a default-built entry, which the field takes as the declined answer.
  void Cancel(ValueField* field) {
    prompts->values.push_back(ValueEntry{});
    field->valueButton()->click();
  }
  QString Shown(ValueField* field) { return field->valueButton()->text(); }
  // Reads the help bar's second 80-character line and drops its trailing spaces before comparing
  // it with the first line of message `index`.
  bool ShowsHelp(int index) const {
    std::string shown(ctx->helpBar.text().substr(80, 80));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown == HelpMessageLine(index, 0);
  }
  // Puts "-" on the bar so a later check can tell that a field showed no help of its own.
  void ShowNoHelp() { ctx->helpBar.ShowText("-"); }
  void Open() {
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
  }

 private slots:
  // The prompts are installed and the song is made before the screen is built, so the screen's
  // fields read the new song and answer through the scripted queue.
  void init() {
    ctx = std::make_unique<AppContext>();
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    ctx->prompts = std::move(scripted);
    ctx->helpBar.Create(16);
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    screen = std::make_unique<EditorScreen>(*ctx, kInstrumentEditor);
  }
  // The screen is closed and destroyed before ctx because it was built on *ctx.
  void cleanup() {
    screen->CloseScreen();
    screen.reset();
    ctx.reset();
  }

  void aSongFieldShownPlusOneChangesThroughTheDoor() {
    ValueField* waveform = Field({.kind = ControlKind::valueField,
                                  .id = 1001,
                                  .place = {10, 10},
                                  .toolTip = "Select the number of the waveform which you will hear (1-16)",
                                  .binding = ValueTarget{SongField::waveform},
                                  .minusId = 1059,
                                  .plusId = 1075,
                                  .shownPlusOne = true});
    Open();
    QCOMPARE(Shown(waveform), QStringLiteral("1"));
    for (int id : {1001, 1059, 1075})
      QCOMPARE(QString::fromLatin1(screen->ToolTipText(id)),
               QStringLiteral("Select the number of the waveform which you will hear (1-16)"));
    QCOMPARE(waveform->minusButton()->geometry().left(), 15);  // "-" at 10 units
    QCOMPARE(waveform->valueButton()->geometry().left(), 30);  // the value at 20 units, 15 wide
    // The value spans units 20 to 34; at 1.5 pixels per unit (10 units gave 15), its last unit 34
    // gives 51.
    QCOMPARE(waveform->plusButton()->geometry().left(), 51);   // "+" from its last unit on

    Type(waveform, 5);  // typed as shown: wave 5 is waveform 4, and the wave on display follows
    QCOMPARE(int(ctx->session.song.Instr(0).waveform), 4);
    QCOMPARE(ctx->session.editor.currentWave, 4);
    QCOMPARE(Shown(waveform), QStringLiteral("5"));
    QVERIFY(ShowsHelp(kHelpWaveform));
    // Typing 0 gives -1 after the shift, which is limited to waveform 0; typing 99 gives 98, which
    // is limited to 15 and shown as 16.
    Type(waveform, 0);
    QCOMPARE(int(ctx->session.song.Instr(0).waveform), 0);
    Type(waveform, 99);
    QCOMPARE(Shown(waveform), QStringLiteral("16"));
    waveform->plusButton()->click();  // at the top already
    QCOMPARE(int(ctx->session.song.Instr(0).waveform), 15);
    waveform->minusButton()->click();
    waveform->minusButton()->click();
    QCOMPARE(Shown(waveform), QStringLiteral("14"));

    // The clicks are one step; the screen's fields show the restored numbers.
    screen->UndoLast();
    QCOMPARE(int(ctx->session.song.Instr(0).waveform), 15);
    QCOMPARE(Shown(waveform), QStringLiteral("16"));
    // These two undo the typed 99 and then the typed 0, which leaves waveform 4; the plus click at
    // the top left no step of its own, or this would stop at 0.
    screen->UndoLast();
    screen->UndoLast();
    QCOMPARE(Shown(waveform), QStringLiteral("5"));
    QCOMPARE(std::string(ctx->helpBar.text().substr(80, 16)), std::string("Undone: Waveform"));
    // Redo puts back the typed 0, so the field shows 1.
    screen->RedoLast();
    QCOMPARE(Shown(waveform), QStringLiteral("1"));
  }

  void anEditorSettingIsLimitedAndNotUndone() {
    ValueField* mix = Field({.kind = ControlKind::valueField,
                             .id = 1200,
                             .place = {10, 30, 30},
                             .help = kHelpMixPercent,
                             .binding = EditorSetting{&EditorState::mixPercent, 1, 99, 1},
                             .minusId = 1201,
                             .plusId = 1202});
    ValueField* wave = Field({.kind = ControlKind::valueField,
                              .id = 1052,
                              .place = {10, 50},
                              .binding = EditorSetting{&EditorState::currentWave, 0, 15, 1},
                              .minusId = 1053,
                              .plusId = 1058,
                              .shownPlusOne = true});
    Open();
    QCOMPARE(Shown(mix), QStringLiteral("50"));
    Cancel(mix);  // the help comes before the popup, whatever the answer
    QVERIFY(ShowsHelp(kHelpMixPercent));
    QCOMPARE(ctx->session.editor.mixPercent, 50);
    // The setting's range is 1 to 99, so 500 is stored as 99 and the plus click after it changes
    // nothing.
    Type(mix, 500);
    QCOMPARE(ctx->session.editor.mixPercent, 99);
    mix->plusButton()->click();
    QCOMPARE(ctx->session.editor.mixPercent, 99);
    mix->minusButton()->click();
    QCOMPARE(Shown(mix), QStringLiteral("98"));

    ShowNoHelp();
    // Shown plus one, so typing 16 stores 15, the top of the 0 to 15 range.
    Type(wave, 16);
    QCOMPARE(ctx->session.editor.currentWave, 15);
    QCOMPARE(Shown(wave), QStringLiteral("16"));
    QVERIFY(!ShowsHelp(kHelpMixPercent));  // no help of its own: the bar keeps what it showed
    wave->plusButton()->click();
    QCOMPARE(ctx->session.editor.currentWave, 15);
    // Settings of the editor leave the door's history empty, so none of these changes can be
    // undone.
    QVERIFY(!ctx->session.door.history.CanUndo());
    // After the clicks, keyboard focus goes back to the screen's key catcher.
    QCOMPARE(screen->focusWidget(), static_cast<QWidget*>(screen->keyCatcher()));
  }

  void aNumberTheScreenKeepsAndAFieldSwitchedOff() {
    int kept = 7;
    std::vector<int> steps;
    ValueField* own = Field(
        {.kind = ControlKind::valueField,
         .id = 1300,
         .place = {10, 70},
         .help = kHelpQuantize,
         .binding = CustomValue{[&kept] { return kept; }, [&kept](int v) { kept = std::clamp(v, 0, 9); },
                                [&steps](int d) { steps.push_back(d); }},
         .changed = [&steps] { steps.push_back(0); },
         .minusId = 1301,
         .plusId = 1302,
         .popupHelp = PopupHelp::whenAccepted});
    Open();
    QCOMPARE(Shown(own), QStringLiteral("7"));
    Cancel(own);
    QVERIFY(!ShowsHelp(kHelpQuantize));  // shown only when the popup was accepted
    QVERIFY(steps.empty());
    Type(own, 12);
    QCOMPARE(kept, 9);
    QCOMPARE(Shown(own), QStringLiteral("9"));
    QVERIFY(ShowsHelp(kHelpQuantize));
    own->minusButton()->click();
    own->plusButton()->click();
    // Typing 12 is clamped to 9 by the setter and calls `changed`, which adds 0; minus adds -1
    // through the step function and then 0; plus adds 1 and then 0; the cancel added nothing.
    QCOMPARE(steps, (std::vector<int>{0, -1, 0, 1, 0}));  // each change, then what the screen shows

    // One call disables the minus, value and plus buttons together.
    own->SetEnabled(false);
    for (QPushButton* b : {own->minusButton(), own->valueButton(), own->plusButton()})
      QVERIFY(!b->isEnabled());
    QCOMPARE(Shown(own), QStringLiteral("9"));  // a disabled field still shows its number
  }
};

QTEST_MAIN(ValueFieldTest)
#include "value_field_test.moc"
