// The tracker end to end: start-up, the screen loop, hand-overs, the exit question, settings.
#include <atomic>
#include <thread>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "ui/about_box.h"
#include "ui/app_context.h"
#include "ui/editor_screen.h"
#include "ui/key_catcher.h"
#include "ui/preferences_dialog.h"
#include "platform/midi_inputs.h"
#include "ui/scripted_midi.h"
#include "ui/screen_driver.h"
#include "ui/scripted_prompts.h"
#include "ui/splash_screen.h"
#include "ui/tracker_app.h"

using namespace sonimox;

namespace {

// Whether a thread other than the UI thread could take the engine lock right now.
bool OtherThreadCanLock(PlaybackEngine& engine) {
  // The attempt is made from a new thread because the UI thread may itself hold the lock; join
  // ends the attempt before got is read.
  std::atomic<bool> got{false};
  std::thread t([&] {
    if (engine.lock.try_lock()) {
      got = true;
      engine.lock.unlock();
    }
  });
  t.join();
  return got;
}

// Active<EditorScreen> gives the modal dialog in front only when it is an EditorScreen; it counts
// only when it is the wanted screen and visible, so a step waits through the hand-over from one
// screen to the next.
EditorScreen* ScreenShowing(int id) {
  EditorScreen* s = Active<EditorScreen>();
  return s && s->screenId() == id && s->isVisible() ? s : nullptr;
}

// Settings file of the user's store, under the directory the test points QSettings at.
QString StorePath(const QTemporaryDir& dir) { return dir.path() + QStringLiteral("/Korvell/Sonimox.conf"); }

}  // namespace

// Each test builds its own AppContext and TrackerApp, lays out ScreenDriver steps, and calls Start
// before Run so the first poll fires inside the program's event loop; the driver's failure text is
// checked once Run returns.
class ShellTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // User-scope native settings are placed under the temporary directory, which is where
    // StorePath looks for the store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
  }
  // Removing the store before each test makes every test start without saved settings unless it
  // writes some first.
  void init() { QFile::remove(StorePath(dir_)); }

  void startupReachesTheSongEditorWithItsDefaults() {
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    // ctx.prompts owns the object; the raw pointer stays for scripting answers and reading asked.
    ctx.prompts.reset(prompts);
    TrackerApp app(ctx);
    ScreenDriver driver(ctx);
    driver
        .Then("the splash over the first song editor", [] { return Active<SplashScreen>() != nullptr; },
              [&] {
                SplashScreen* splash = Active<SplashScreen>();
                QCOMPARE(splash->size(), QSize(402, 502));
                QVERIFY(ctx.shell.splashPending == 0);
                // The point (200, 250) lies inside the 402 by 502 splash checked above.
                QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(200, 250));
              })
        .Then("the song editor", [] { return ScreenShowing(kSongEditor) != nullptr; },
              [&] {
                EditorScreen* s = ScreenShowing(kSongEditor);
                QCOMPARE(s->windowTitle(), QStringLiteral("Sonimox - Song Edit"));
                // With no store, the settings, shell and session hold their start-up values here.
                QCOMPARE(ctx.settings.latencyBytes, 27648);
                QCOMPARE(ctx.settings.polyphonicKeyboard, 0);
                QCOMPARE(ctx.settings.helpBarDisabled, 0);
                QCOMPARE(ctx.settings.popupHelpDisabled, 0);
                QCOMPARE(ctx.shell.previousScreen, 0);
                QCOMPARE(ctx.shell.largeFonts, 0);
                QCOMPARE(ctx.shell.dialogUnitHeight, int16_t(16));
                QCOMPARE(ctx.session.engine.channelsInUse, 4);
                QVERIFY(ctx.session.sound().Running());  // started with the settings' latency
                QCOMPARE(ctx.session.sound().Latency(), 27648);
                QCOMPARE(ctx.session.song.subsongs.size(), size_t(1));
                QCOMPARE(ctx.session.song.arpeggioTables, DefaultArpeggioTables());
                const EditorState& ed = ctx.session.editor;
                QCOMPARE(ed.keyboardBaseNote, 84);
                QCOMPARE(ctx.session.engine.liveNoteChannel, 0);
                QCOMPARE(int(ctx.session.engine.midiMix.midiAmplification), 100);
                QCOMPARE(int(ctx.session.engine.midiMix.midiEchoDelay), 32768);
                QCOMPARE(ctx.midi.selectedMidiDevice, 0);
                QCOMPARE(ed.entryInstrument, 0);
                QCOMPARE(ed.currentWave, 0);
                QCOMPARE(ed.currentEffect, 0);
                QCOMPARE(ed.layoutScroll, 0);
                QCOMPARE(ed.amplifyPercent, 100);
                QCOMPARE(ed.newPatternLength, 64);
                QCOMPARE(ed.snapValue, 64);
                QCOMPARE(ed.mixPercent, 50);
                QCOMPARE(ed.crossfadeFrames, 500);
                QCOMPARE(ed.quantizeValue, 1);
                QCOMPARE(ed.renderSeconds, 10);
                QVERIFY(ed.sampleClipboard.empty());
                // The screen's opening: keyboard target, welcome message, tooltips, lock released.
                QCOMPARE(ctx.keyboard.target, static_cast<KeyTarget*>(s));
                QVERIFY(ctx.midiWindow == nullptr);  // the song editor takes no MIDI
                // The help bar text is read at offsets in steps of 80: the welcome at 80 and the
                // manual line two steps later, at 240.
                QVERIFY(std::string(ctx.helpBar.text().substr(80, 29)) == "Welcome to the Song Editor...");
                // The first screen of a run says where the manual is, after its welcome.
                QCOMPARE(std::string(ctx.helpBar.text().substr(80 + 2 * 80, 74)),
                         std::string(
                             "F1 opens the manual here and in the MIDI module; About has its button too."));
                QVERIFY(s->tooltipsEnabled());
                QCOMPARE(s->findChild<QPushButton*>("id1061")->toolTip(), QStringLiteral("Switch to the pattern editor"));
                QVERIFY(!s->screenButton(kSongEditor)->isEnabled());
                QCOMPARE(s->focusWidget(), static_cast<QWidget*>(s->keyCatcher()));
                // Both checks tell that opening the screen left the engine lock released: no holds
                // are counted and another thread can take it.
                QCOMPARE(ctx.engineLockHolds(), 0);
                QVERIFY(OtherThreadCanLock(ctx.session.engine));
                // The answer is queued before close, since closing asks the exit question at once
                // and pops this Yes.
                prompts->yesNo = {true};
                s->close();
              });
    driver.Start();
    // Run returns 0 once Yes has ended the program; the driver's steps all ran inside it.
    QCOMPARE(app.Run(), 0);
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
    QVERIFY(driver.finished());
    QVERIFY(!ctx.session.sound().Running());  // stopped at shutdown
    // First start without a store: after the exit it holds all four values.
    QSettings store(StorePath(dir_), QSettings::IniFormat);
    QCOMPARE(store.value("latency").toInt(), 27648);
    QCOMPARE(store.value("polymode").toInt(), 0);
    QCOMPARE(store.value("annoyoffflg").toInt(), 0);
    QCOMPARE(store.value("nopopupflg").toInt(), 0);
  }

  void switchingThroughAllScreensKeepsTheWindowRectangle() {
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    ctx.prompts.reset(prompts);
    // Every screen is built while the UI thread holds the engine lock.
    std::vector<bool> lockedWhileBuilding;
    // The factory passed to TrackerApp records, for each screen built, whether the UI thread held
    // the engine lock at that moment, then builds the screen as usual.
    TrackerApp app(ctx, [&](AppContext& c, ScreenId id) {
      lockedWhileBuilding.push_back(!OtherThreadCanLock(c.session.engine));
      return CreateScreen(c, id);
    });
    // The rectangle set on the song editor must carry over to every later screen.
    const QRect placed(60, 70, 700, 620);
    ScreenDriver driver(ctx);
    driver.PastTheSplash();
    driver.Then("the song editor", [] { return ScreenShowing(kSongEditor) != nullptr; }, [&] {
      EditorScreen* s = ScreenShowing(kSongEditor);
      s->setGeometry(placed);
      s->screenButton(kPatternEditor)->click();
    });
    const int order[] = {kPatternEditor, kInstrumentEditor, kSampleEditor, kMidiModule};
    const char* titles[] = {"Sonimox - Pattern Edit", "Sonimox - Instrument Edit", "Sonimox - Sample Edit",
                            "Sonimox - Midi Module"};
    for (int i = 0; i < 4; ++i) {
      const int id = order[i];
      // previous is the screen before in the cycle, the song editor for the first; next wraps from
      // the MIDI module (i = 3) back to the song editor.
      const int previous = i == 0 ? kSongEditor : order[i - 1];
      const int next = i == 3 ? kSongEditor : order[i + 1];
      // id, previous, next and i are copied because the loop variables change before the steps
      // run; ctx, placed and titles are taken by reference and live until Run returns.
      driver.Then(titles[i], [id] { return ScreenShowing(id) != nullptr; }, [&, id, previous, next, i] {
        EditorScreen* s = ScreenShowing(id);
        QCOMPARE(s->windowTitle(), QString::fromLatin1(titles[i]));
        QCOMPARE(s->geometry(), placed);
        QCOMPARE(ctx.shell.previousScreen, previous);
        QCOMPARE(ctx.keyboard.target, static_cast<KeyTarget*>(s));
        QCOMPARE(ctx.midiWindow, s);  // every screen but the song editor takes MIDI
        QVERIFY(!s->screenButton(id)->isEnabled());
        QVERIFY(OtherThreadCanLock(ctx.session.engine));
        s->screenButton(next)->click();
      });
    }
    // The clock starts in the act of one step and is read by the ready check of the next, holding
    // the song editor for over 300 ms so a second splash would have time to show.
    QElapsedTimer clock;
    driver.Then("the song editor again", [] { return ScreenShowing(kSongEditor) != nullptr; }, [&] {
      QCOMPARE(ScreenShowing(kSongEditor)->geometry(), placed);
      QCOMPARE(ctx.shell.previousScreen, int(kMidiModule));
      clock.start();
    });
    driver.Then("a while on the song editor", [&] { return clock.elapsed() > 300; }, [&] {
      QVERIFY(Active<SplashScreen>() == nullptr);  // the splash came only once
      prompts->yesNo = {true};
      ScreenShowing(kSongEditor)->close();
    });
    driver.Start();
    app.Run();
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
    // Six builds: the first song editor, the four screens of the loop, and the song editor again.
    QCOMPARE(lockedWhileBuilding, std::vector<bool>(6, true));
    // The stored rectangle holds the far corner of placed: 60 + 700 = 760 and 70 + 620 = 690.
    QCOMPARE(ctx.shell.screenRect, (ScreenRect{60, 70, 760, 690}));
  }

  void exitQuestionNoKeepsTheScreenYesEndsAndWritesTheSettings() {
    {
      QSettings store(StorePath(dir_), QSettings::IniFormat);
      store.setValue("latency", 6960);
    }
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    ctx.prompts.reset(prompts);
    TrackerApp app(ctx);
    ScreenDriver driver(ctx);
    driver.PastTheSplash();
    // The step labels name what each act leads to; the ready checks wait for the screen the act
    // works on.
    driver.Then("the pattern editor", [] { return ScreenShowing(kSongEditor) != nullptr; },
                [] { ScreenShowing(kSongEditor)->screenButton(kPatternEditor)->click(); });
    driver.Then("the exit question", [] { return ScreenShowing(kPatternEditor) != nullptr; }, [&] {
      EditorScreen* s = ScreenShowing(kPatternEditor);
      QCOMPARE(ctx.settings.latencyBytes, 6960);
      prompts->yesNo = {false};
      // Focus is moved off the KeyCatcher before closing, so the next step can see that No puts it
      // back.
      s->screenButton(kSongEditor)->setFocus();
      s->close();
      // close has asked the question by the time it returns, so exactly one prompt is recorded.
      QCOMPARE(prompts->asked.size(), size_t(1));
      QCOMPARE(prompts->asked[0].text, QStringLiteral("Are you sure you want to exit?"));
      QCOMPARE(prompts->asked[0].caption, QStringLiteral("Oh oh..."));
      QVERIFY(prompts->asked[0].icon == MessageIcon::warning);
      QVERIFY(std::string(ctx.helpBar.text().substr(80, 45)) == "Make sure everything is saved before exiting.");
    });
    driver.Then("the screen after No", [] { return ScreenShowing(kPatternEditor) != nullptr; }, [&] {
      EditorScreen* s = ScreenShowing(kPatternEditor);
      // After No, nextScreen still names the pattern editor, and the next step finds it showing.
      QCOMPARE(ctx.shell.nextScreen, int(kPatternEditor));
      QCOMPARE(s->focusWidget(), static_cast<QWidget*>(s->keyCatcher()));
      // These in-memory changes must reach the store at exit: polymode and nopopupflg read back as
      // 1 below, while annoyoffflg stays 0.
      ctx.settings.polyphonicKeyboard = 1;
      ctx.settings.popupHelpDisabled = 1;
      prompts->yesNo = {true};
      s->close();
      QCOMPARE(ctx.engineLockHolds(), 0);  // Yes takes no lock
    });
    driver.Start();
    app.Run();
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
    QCOMPARE(ctx.shell.nextScreen, int(kEndProgram));
    QSettings store(StorePath(dir_), QSettings::IniFormat);
    // The latency loaded from the store at start (6960, checked in the pattern editor) is written
    // back unchanged.
    QCOMPARE(store.value("latency").toInt(), 6960);
    QCOMPARE(store.value("polymode").toInt(), 1);
    QCOMPARE(store.value("annoyoffflg").toInt(), 0);
    QCOMPARE(store.value("nopopupflg").toInt(), 1);
  }

  void preferencesAndAboutRunFromEveryScreen() {
    {
      QSettings store(StorePath(dir_), QSettings::IniFormat);
      store.setValue("latency", 27648);
      store.setValue("polymode", 0);
      store.setValue("annoyoffflg", 0);
      store.setValue("nopopupflg", 1);  // no tooltips
    }
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    ctx.prompts.reset(prompts);
    TrackerApp app(ctx);
    ScreenDriver driver(ctx);
    driver.PastTheSplash();
    driver.Then("the sample editor", [] { return ScreenShowing(kSongEditor) != nullptr; },
                [] { ScreenShowing(kSongEditor)->screenButton(kSampleEditor)->click(); });
    driver.Then("Preferences", [] { return ScreenShowing(kSampleEditor) != nullptr; }, [&] {
      EditorScreen* s = ScreenShowing(kSampleEditor);
      // nopopupflg = 1 from the store shows here as tooltips off and an empty tooltip on id1105.
      QVERIFY(!s->tooltipsEnabled());
      QVERIFY(s->findChild<QPushButton*>("id1105")->toolTip().isEmpty());
      s->findChild<QPushButton*>("id1153")->click();
    });
    driver.Then("the preferences dialog", [] { return Active<PreferencesDialog>() != nullptr; }, [&] {
      QVERIFY(std::string(ctx.helpBar.text().substr(80, 39)) == "Please set all your preferences here...");
      PreferencesDialog* d = Active<PreferencesDialog>();
      // Clicking id1192 changes popupHelpDisabled from 1 to 0 at once, before the dialog is closed
      // with id1.
      QTest::mouseClick(d->findChild<QCheckBox*>("id1192"), Qt::LeftButton);
      QCOMPARE(ctx.settings.popupHelpDisabled, 0);
      d->findChild<QPushButton*>("id1")->click();
    });
    driver.Then("About", [] { return ScreenShowing(kSampleEditor) != nullptr; }, [&] {
      EditorScreen* s = ScreenShowing(kSampleEditor);
      // The screen gives focus back to its KeyCatcher after the preferences dialog closes.
      QCOMPARE(s->focusWidget(), static_cast<QWidget*>(s->keyCatcher()));
      s->findChild<QPushButton*>("id1126")->click();
    });
    driver.Then("the about box", [] { return Active<AboutBox>() != nullptr; }, [&] {
      QVERIFY(std::string(ctx.helpBar.text().substr(80, 22)) == "Please read with care.");
      AboutBox* box = Active<AboutBox>();
      QVERIFY(box->findChild<QWidget*>("id1152"));
      box->findChild<QPushButton*>("id2")->click();  // "Cancel" closes it too
    });
    // The sample editor was built with tooltips off; the new setting is checked on the song editor
    // built after this switch.
    driver.Then("the song editor, tooltips now on", [] { return ScreenShowing(kSampleEditor) != nullptr; },
                [] { ScreenShowing(kSampleEditor)->screenButton(kSongEditor)->click(); });
    driver.Then("exit", [] { return ScreenShowing(kSongEditor) != nullptr; }, [&] {
      EditorScreen* s = ScreenShowing(kSongEditor);
      QVERIFY(s->tooltipsEnabled());  // the changed setting acts from the next screen on
      prompts->yesNo = {true};
      s->close();
    });
    driver.Start();
    app.Run();
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
  }

  void midiNotesWaitInTheSongEditorAndPlayInTheNextEditor() {
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    ctx.prompts.reset(prompts);
    // ctx.midiInputs owns the scripted inputs; keyboard stays for sending messages.
    auto* keyboard = new ScriptedMidiInputs;  // notifies as a driver does
    ctx.midiInputs.reset(keyboard);
    TrackerApp app(ctx);
    // 0x90 is a MIDI note-on on the first channel; each call queues one message at velocity 100
    // and notifies once.
    auto noteOn = [&](int note) { QVERIFY(keyboard->Send({PackMidiMessage(0x90, note, 100)})); };
    ScreenDriver driver(ctx);
    driver.PastTheSplash();
    driver.Then("the song editor", [] { return ScreenShowing(kSongEditor) != nullptr; }, [&] {
      ctx.settings.polyphonicKeyboard = 1;
      noteOn(60);  // the song editor takes no MIDI
    });
    QElapsedTimer clock;
    driver.Then("the instrument editor", [] { return ScreenShowing(kSongEditor) != nullptr; }, [&] {
      // The note sent on the song editor is still queued, one message, when the next poll runs.
      QCOMPARE(ctx.midi.queue->count.load(), 1);
      ScreenShowing(kSongEditor)->screenButton(kInstrumentEditor)->click();
    });
    driver.Then("a notification", [] { return ScreenShowing(kInstrumentEditor) != nullptr; }, [&] {
      // The instrument editor became the MIDI window on opening, so the waiting note 60 and the
      // new 62 both go to it.
      QCOMPARE(ctx.midiWindow, static_cast<MidiTarget*>(ScreenShowing(kInstrumentEditor)));
      noteOn(62);
      clock.start();
    });
    // Ready when the queue is drained or after 2 s; in the second case the comparison below fails
    // with its values instead of the driver's timeout.
    driver.Then("the notes played", [&] { return ctx.midi.queue->count.load() == 0 || clock.elapsed() > 2000; },
                [&] {
                  QCOMPARE(ctx.midi.queue->count.load(), 0);
                  QCOMPARE(ctx.session.engine.channels[1].note, 60);  // both, round robin
                  QCOMPARE(ctx.session.engine.channels[2].note, 62);
                  prompts->yesNo = {true};
                  ScreenShowing(kInstrumentEditor)->close();
                });
    driver.Start();
    app.Run();
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
  }

  void startupGoesOnWhateverTheMachinesMidiInputsSay() {
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    ctx.prompts.reset(prompts);
    // The machine's real MIDI inputs are used, so the device list and the messages differ from
    // machine to machine.
    ctx.midiInputs = std::make_unique<RtMidiInputSource>();
    TrackerApp app(ctx);
    ScreenDriver driver(ctx);
    driver.PastTheSplash();
    driver.Then("the song editor", [] { return ScreenShowing(kSongEditor) != nullptr; }, [&] {
      // Any prompt start-up showed must be a MIDI error; there may be none.
      for (const AskedPrompt& p : prompts->asked) QCOMPARE(p.caption, QStringLiteral("Midi error"));
      // With inputs the queue is there; without, the program runs without MIDI.
      QCOMPARE(ctx.midi.queue != nullptr, !ctx.midi.deviceNames.empty());
      // The counts are logged, not compared, since they depend on the machine.
      qInfo("MIDI inputs: %d, messages: %d", int(ctx.midi.deviceNames.size()), int(prompts->asked.size()));
      prompts->yesNo = {true};
      ScreenShowing(kSongEditor)->close();
    });
    driver.Start();
    app.Run();
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
  }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
