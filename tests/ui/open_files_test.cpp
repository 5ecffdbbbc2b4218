// Songs from the desktop: the file named on the command line opens on the first screen, a song or a
// module dropped on any screen loads as Load Song and Import do, with their question and messages.
#include <fstream>

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "edit/help_ids.h"
#include "edit/layout_selection.h"
#include "edit/replace_song.h"
#include "files/module_builder.h"
#include "files/song_file.h"
#include "midi/midi_module.h"
#include "ui/app_context.h"
#include "ui/editor_screen.h"
#include "ui/help_messages.h"
#include "ui/key_catcher.h"
#include "ui/screen_driver.h"
#include "ui/screen_switcher.h"
#include "ui/scripted_prompts.h"
#include "ui/song_editor.h"
#include "ui/splash_screen.h"
#include "ui/tracker_app.h"

using namespace sonimox;

namespace {

// The question a drop or start file asks before it replaces the current song; the split literal
// joins into "...want to continue?", which must match the prompt text exactly.
const QString kLoseQuestion = QStringLiteral(
    "If you continue you'll lose all current Songdata, Patterndata and Instrumentdata\nAre you sure you want "
    "to "
    "continue?");

// A song as a musician leaves it: two Subsongs, named patterns laid out on 6 channels, two
// Instruments.
Song MusiciansSong() {
  // Built so every screen has something a new song lacks: the names "Glass Pad" and "Lead riff", a
  // second Subsong and 6 channels, which the checks below look for.
  Song song;
  NewSong(song);
  InstallDefaultArpeggioTables(song);
  SetFixedString(song.subsongs[0].name, "Main theme");
  // The copy gives the second Subsong the same settings as the first before it gets its own name.
  song.subsongs.push_back(song.subsongs[0]);
  SetFixedString(song.subsongs[1].name, "Coda");
  song.patternNames = {"Empty", "Lead riff", "Bassline"};
  // Cells are kept per pattern, kPatternRows each, so with three names the cell array is sized to
  // 3 * kPatternRows and pattern p starts at p * kPatternRows.
  song.patterns.assign(song.patternNames.size() * kPatternRows, PatternCell{});
  song.Cell(1, 0) = PatternCell{60, 0, 1, 0, 0};
  Subsong& sub = song.subsongs[0];
  sub.channelCount = 6;
  // Only the first blocks of lanes 0 and 1 hold patterns; lane 2 stays empty, which the layout
  // picture check tells apart.
  sub.layout[0][0] = LayoutEntry{1, 64};
  sub.layout[1][0] = LayoutEntry{2, 64};
  SetFixedString(song.Instr(0).name, "Saw Lead");
  song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  SetFixedString(song.instruments.back()->name, "Glass Pad");
  Instrument& pad = song.Instr(1);  // plays a short sample
  // A thousand silent frames with the end point at their end give Glass Pad a sample.
  pad.sampleData.assign(1000, 0);
  pad.endPoint = 1000;
  return song;
}

void WriteBytes(const QString& path, const std::vector<uint8_t>& bytes) {
  // Opens the file in binary mode, creating it or cutting any old content, so earlier runs leave
  // nothing behind.
  std::ofstream out(path.toStdString(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

QString SaveSongFile(const QTemporaryDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  // qFatal stops the whole run, so no later check compares against a file that was never written.
  if (SaveSong(MusiciansSong(), path.toStdString()) != kSongSaved)
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

// Every text the screen shows in its lists, labels and buttons.
QStringList ShownTexts(const QWidget* screen) {
  // Gathers combo items, list items, labels and button texts, so a name counts as shown in
  // whichever kind of widget a screen lists it.
  QStringList texts;
  for (const QComboBox* list : screen->findChildren<QComboBox*>())
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  for (const QListWidget* list : screen->findChildren<QListWidget*>())
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  for (const QLabel* label : screen->findChildren<QLabel*>()) texts << label->text();
  for (const QAbstractButton* button : screen->findChildren<QAbstractButton*>()) texts << button->text();
  return texts;
}

bool Shows(const QWidget* screen, const QString& text) {
  // A substring match: "2:Lead riff" in a list counts as showing "Lead riff".
  for (const QString& t : ShownTexts(screen))
    if (t.contains(text)) return true;
  return false;
}

// A file dragged onto the screen and let go there; whether the screen took the drag.
bool DropFile(QWidget* screen, const QString& path) {
  // The drop follows a real drag: the screen must accept the enter event before it is sent the
  // drop, and a refused enter returns false without any drop.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  const QPoint at(300, 150);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(screen, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(screen, &drop);
  return drop.isAccepted();
}

std::vector<AskedPrompt> Asked(const ScriptedPrompts& prompts, const QString& kind) {
  // Keeps the recorded prompts of one kind ("message" or "question") in the order they were asked.
  std::vector<AskedPrompt> out;
  for (const AskedPrompt& a : prompts.asked)
    if (a.kind == kind) out.push_back(a);
  return out;
}

// Whether the help bar shows message `index` (its text follows the line it replaces).
bool ShowsHelp(const AppContext& ctx, int index) {
  const std::string message = HelpMessageText(index);
  // The help bar's second line starts at character 80; only as many characters as the message has
  // are compared, so padding after it is ignored (a 20-character message is checked against
  // characters 80 to 99).
  return ctx.helpBar.text().substr(80, message.size()) == message;
}

// A screen opened on its own, on a new song as the program starts with.
std::unique_ptr<EditorScreen> OpenAlone(AppContext& ctx, ScreenId id) {
  // No splash and a new song, as the program has after starting, so each screen starts from the
  // same state.
  ctx.shell.splashPending = 0;
  ReplaceWithNewSong(ctx.session.door);
  std::unique_ptr<EditorScreen> screen = CreateScreen(ctx, id);
  screen->OpenScreen();
  screen->show();
  // The drop tests send events to a shown window; if it never shows, the run is stopped.
  if (!QTest::qWaitForWindowExposed(screen.get())) qFatal("screen %d not shown", int(id));
  return screen;
}

EditorScreen* ScreenShowing(int id) {
  EditorScreen* s = Active<EditorScreen>();
  // Null unless the active screen is the one asked for and visible, so a driver condition waits
  // until that screen is really up.
  return s && s->screenId() == id && s->isVisible() ? s : nullptr;
}

}  // namespace

class OpenFilesTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // Runs the tracker with `file` on its command line; `check` looks at the first song editor.
  void RunWithStartFile(const QString& file, ScriptedPrompts*& prompts,
                        const std::function<void(AppContext&, SongEditor&)>& check) {
    AppContext ctx;
    // ctx takes ownership through prompts.reset; the caller's pointer is valid only while ctx
    // lives, that is, inside the check.
    prompts = new ScriptedPrompts;
    ctx.prompts.reset(prompts);
    // TrackerApp opens this file and then clears startFile, which the driver's condition and the
    // last check both rely on.
    ctx.shell.startFile = file.toStdString();
    TrackerApp app(ctx);
    ScreenDriver driver(ctx);
    driver.PastTheSplash();
    // Then waits for its condition before running its action, so the check sees the song editor
    // only after the start file has been handled.
    driver.Then(
        "the song editor with the file opened",
        [&] { return ScreenShowing(kSongEditor) != nullptr && ctx.shell.startFile.empty(); },
        [&] {
          auto* editor = dynamic_cast<SongEditor*>(ScreenShowing(kSongEditor));
          QVERIFY(editor);
          check(ctx, *editor);
          // Answering yes to the exit question lets close end the app, so Run returns 0.
          prompts->yesNo = {true};  // the exit question
          editor->close();
        });
    driver.Start();
    QCOMPARE(app.Run(), 0);
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
    QVERIFY(ctx.shell.startFile.empty());  // opened once
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Settings go to the temporary folder, so runs share remembered folders without touching the
    // user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    // Removing any leftover settings file lets the first run of the folder test start with nothing
    // remembered.
    QFile::remove(dir_.path() + QStringLiteral("/Korvell/Sonimox.conf"));
  }

  void songNamedAtStartIsShownOnTheSongEditor() {
    const QString path = SaveSongFile(dir_, QStringLiteral("theme.sms"));
    ScriptedPrompts* prompts = nullptr;
    RunWithStartFile(path, prompts, [&](AppContext& ctx, SongEditor& editor) {
      QVERIFY(prompts->asked.empty());  // nothing to lose at start: no question, no message
      QCOMPARE(ctx.session.song.subsongs.size(), size_t(2));
      auto* subsongs = editor.findChild<QComboBox*>(QStringLiteral("id1143"));
      QCOMPARE(subsongs->count(), 2);
      QCOMPARE(subsongs->itemText(0), QStringLiteral("1:Main theme"));
      QCOMPARE(subsongs->itemText(1), QStringLiteral("2:Coda"));
      auto* patterns = editor.findChild<QListWidget*>(QStringLiteral("id1085"));
      QCOMPARE(patterns->count(), 3);
      QCOMPARE(patterns->item(1)->text(), QStringLiteral("2:Lead riff"));
      // The layout picture shows the blocks of the first two lanes; the third lane is empty.
      const QImage& layout = editor.layoutView()->layoutImage();
      // Each lane is kLaneHeight pixels tall; lane n is sampled at x 30, y = n * kLaneHeight +
      // belowNames.
      const int belowNames = kLaneHeight - 2;
      QCOMPARE(layout.pixel(30, belowNames), layout_colour::kBlock);
      QCOMPARE(layout.pixel(30, kLaneHeight + belowNames), layout_colour::kBlock);
      QCOMPARE(layout.pixel(30, 2 * kLaneHeight + belowNames), layout_colour::kEmptyBlock);
      QCOMPARE(ctx.session.engine.channelsInUse, 6);
      QVERIFY(ctx.session.sound().Running());
      QVERIFY(ShowsHelp(ctx, kHelpSongLoaded));
      // Opening the start file counts as no change, so closing later asks nothing about unsaved
      // work.
      QCOMPARE(ctx.session.door.changeCount, 0);
    });
  }

  void fileThatFailsAtStartShowsWhyAndLeavesANewSong() {
    // All zeros except the version word, which the next two lines set to 0x1234, low byte first.
    QByteArray notASong(26243, '\0');
    notASong[0] = char(0x34);  // version 0x1234
    notASong[1] = char(0x12);
    const QString damaged = dir_.filePath(QStringLiteral("damaged.sms"));
    WriteBytes(damaged, std::vector<uint8_t>(notASong.begin(), notASong.end()));
    const QString truncated = dir_.filePath(QStringLiteral("truncated.sms"));
    {
      std::ifstream in(SaveSongFile(dir_, QStringLiteral("whole.sms")).toStdString(), std::ios::binary);
      std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      // Keeping the first half of a saved song gives a file that begins as a song but ends early.
      bytes.resize(bytes.size() / 2);
      WriteBytes(truncated, bytes);
    }
    ModuleBuilder brokenModule = MinimalModule();
    // A module whose only song has no sequence and no steps.
    brokenModule.songs[0].sequence.clear();  // no song with a sequence
    brokenModule.songs[0].steps = 0;
    const QString module = dir_.filePath(QStringLiteral("broken.dmu"));
    WriteBytes(module, brokenModule.Bytes());
    const struct {
      QString file;
      QString message;
    } cases[] = {
        {damaged, QStringLiteral("Couldn't load song.\nThe file you specified isn't a valid Sonimox song")},
        {truncated, QStringLiteral("Couldn't load song.\nThe file is corrupt")},
        {dir_.filePath(QStringLiteral("missing.sms")),
         QStringLiteral("Couldn't load song.\nCheck if the filename or filelocation is valid")},
        {module, QStringLiteral("Header information seems invalid")},
    };
    // Each file gets its own tracker run; at start there is nothing to lose, so exactly one
    // "Bummer" message and no question are expected, and a new song is left.
    for (const auto& c : cases) {
      ScriptedPrompts* prompts = nullptr;
      RunWithStartFile(c.file, prompts, [&](AppContext& ctx, SongEditor& editor) {
        const std::vector<AskedPrompt> messages = Asked(*prompts, QStringLiteral("message"));
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].text, c.message);
        QCOMPARE(messages[0].caption, QStringLiteral("Bummer"));
        QVERIFY(Asked(*prompts, QStringLiteral("question")).empty());
        // The loaded song must equal a freshly made one in Subsongs and pattern names.
        Song fresh;  // a new song
        NewSong(fresh);
        QCOMPARE(ctx.session.song.subsongs.size(), size_t(1));
        QCOMPARE(ctx.session.song.patternNames, fresh.patternNames);
        QCOMPARE(editor.findChild<QComboBox*>(QStringLiteral("id1143"))->itemText(0),
                 QStringLiteral("1:Empty"));
        QVERIFY(ctx.session.sound().Running());
      });
    }
  }

  void moduleNamedAtStartIsImported() {
    // Known by its extension, and by its signature whatever it is called.
    const QString named = dir_.filePath(QStringLiteral("tiny.dmu"));
    const QString unnamed = dir_.filePath(QStringLiteral("tiny.mod"));
    WriteBytes(named, MinimalModule().Bytes());
    WriteBytes(unnamed, MinimalModule().Bytes());
    // The .mod name does not mark the module, so that case is found by its signature alone.
    for (const QString& file : {named, unnamed}) {
      ScriptedPrompts* prompts = nullptr;
      RunWithStartFile(file, prompts, [&](AppContext& ctx, SongEditor& editor) {
        QVERIFY(prompts->asked.empty());
        QCOMPARE(editor.findChild<QComboBox*>(QStringLiteral("id1143"))->itemText(0),
                 QStringLiteral("1:Tiny"));
        QCOMPARE(ctx.session.song.patternNames[1], std::string("pat001"));
      });
    }
  }

  void fileDialogFoldersAreKeptFromRunToRun() {
    // The filter string is the key under which the dialog's last folder is remembered.
    const QString filter = QStringLiteral("Sonimox Song (*.sms)|*.sms|All Files (*.*)|*.*||");
    const QString folder = QDir(dir_.path()).absolutePath();
    // Two runs with their own AppContext: only settings written to the redirected folder can carry
    // the folder from the first to the second.
    for (int run = 0; run < 2; ++run) {
      AppContext ctx;
      auto* prompts = new ScriptedPrompts;
      ctx.prompts.reset(prompts);
      TrackerApp app(ctx);
      ScreenDriver driver(ctx);
      driver.PastTheSplash();
      driver.Then(
          "the song editor", [] { return ScreenShowing(kSongEditor) != nullptr; },
          [&] {
            if (run == 0) {
              QCOMPARE(ctx.fileFolders.FolderFor(filter), QString());
              // Remember takes a file path; its folder is what the second run reads back.
              ctx.fileFolders.Remember(filter, folder + QStringLiteral("/theme.sms"));
            } else {
              QCOMPARE(ctx.fileFolders.FolderFor(filter), folder);
            }
            prompts->yesNo = {true};
            ScreenShowing(kSongEditor)->close();
          });
      driver.Start();
      app.Run();
      QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
    }
  }

  void droppedSongLoadsOnEveryScreenAfterLoadSongsQuestion() {
    const QString song = SaveSongFile(dir_, QStringLiteral("dropped.sms"));
    // Every screen takes the drop, including the MIDI module, whose reserved channels change the
    // expected channel count.
    for (int id = 0; id < kScreenCount; ++id) {
      AppContext ctx;
      auto* prompts = new ScriptedPrompts;
      ctx.prompts.reset(prompts);
      // The MIDI module plays on 3 reserved channels, so after a load it stays at 3 while the
      // other screens take the Subsong's 6.
      SetReservedChannels(ctx.midi, 0, 3);  // the MIDI module plays on 3 channels
      std::unique_ptr<EditorScreen> screen = OpenAlone(ctx, ScreenId(id));
      // Neither name shows before the drop, so finding one afterwards proves the screen reloaded.
      QVERIFY(!Shows(screen.get(), QStringLiteral("Glass Pad")) &&
              !Shows(screen.get(), QStringLiteral("Lead riff")));

      // No: nothing changes.
      prompts->yesNo = {false};
      // With "no" answered the drop is still taken; the question is asked but the song keeps its
      // single Subsong.
      QVERIFY(DropFile(screen.get(), song));
      // QTRY waits because the load after a drop need not finish inside sendEvent.
      QTRY_COMPARE(prompts->asked.size(), size_t(1));
      QCOMPARE(prompts->asked[0].kind, QStringLiteral("question"));
      QCOMPARE(prompts->asked[0].text, kLoseQuestion);
      QCOMPARE(prompts->asked[0].caption, QStringLiteral("Oh oh..."));
      QCOMPARE(ctx.session.song.subsongs.size(), size_t(1));

      // Yes: the song takes over and the screen shows it.
      prompts->yesNo = {true};
      QVERIFY(DropFile(screen.get(), song));
      QTRY_COMPARE(ctx.session.song.subsongs.size(), size_t(2));
      QCOMPARE(prompts->asked.size(), size_t(2));
      QCOMPARE(prompts->asked[1].text, kLoseQuestion);
      QCOMPARE(FixedString(ctx.session.song.Instr(1).name), std::string("Glass Pad"));
      // Screens list different things, so either the Instrument name or the pattern name counts as
      // showing the song.
      QVERIFY2(Shows(screen.get(), QStringLiteral("Glass Pad")) ||
                   Shows(screen.get(), QStringLiteral("Lead riff")),
               qPrintable(QStringLiteral("screen %1").arg(id)));
      QVERIFY(ShowsHelp(ctx, kHelpSongLoaded));
      QVERIFY(ctx.session.sound().Running());
      // The MIDI module keeps playing on its reserved channels; the other screens play the Subsong's.
      QCOMPARE(ctx.session.engine.channelsInUse, id == kMidiModule ? 3 : 6);
      // After the load, keys go back to this screen and focus to its key catcher.
      QCOMPARE(ctx.keyboard.target, static_cast<KeyTarget*>(screen.get()));
      QCOMPARE(screen->focusWidget(), static_cast<QWidget*>(screen->keyCatcher()));
      screen->CloseScreen();
    }
  }

  void droppedModuleImportsAndOtherFilesAreRefused() {
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    ctx.prompts.reset(prompts);
    std::unique_ptr<EditorScreen> screen = OpenAlone(ctx, kPatternEditor);

    // Files that hold no song are not taken.
    const QString text = dir_.filePath(QStringLiteral("notes.txt"));
    WriteBytes(text, {'h', 'i'});
    // A text file and, on the pattern editor, a wave are refused at the drag's enter, so no
    // question is asked.
    QVERIFY(!DropFile(screen.get(), text));
    QVERIFY(!DropFile(screen.get(), QStringLiteral(SONIMOX_FIXTURES "/wav/tone_mono16.wav")));
    QVERIFY(prompts->asked.empty());

    // A module: Import's help, its question, and the module as the song.
    const QString module = dir_.filePath(QStringLiteral("dropped.DMU"));
    WriteBytes(module, MinimalModule().Bytes());
    prompts->yesNo = {true};
    QVERIFY(DropFile(screen.get(), module));
    QTRY_COMPARE(FixedString(ctx.session.song.subsongs[0].name), std::string("Tiny"));
    QCOMPARE(prompts->asked.size(), size_t(1));
    QCOMPARE(prompts->asked[0].text, kLoseQuestion);

    // A damaged song: Load Song's message, and the song stays, as with Load Song.
    const QString damaged = dir_.filePath(QStringLiteral("damaged.zip"));
    // Six bytes that begin like a zip archive and end there; the expected message is the one Load
    // Song gives for a zip it cannot unzip.
    WriteBytes(damaged, {'P', 'K', 3, 4, 0, 0});
    prompts->yesNo = {true};
    QVERIFY(DropFile(screen.get(), damaged));
    QTRY_COMPARE(Asked(*prompts, QStringLiteral("message")).size(), size_t(1));
    QCOMPARE(Asked(*prompts, QStringLiteral("message"))[0].text,
             QString::fromStdString(SongLoadMessage(kZipCannotUnzip).text));
    // The failed load keeps the module imported just before.
    QCOMPARE(FixedString(ctx.session.song.subsongs[0].name), std::string("Tiny"));
    // The help bar's second line says nothing was loaded.
    QVERIFY(ctx.helpBar.text().substr(80).starts_with("Nothing was loaded: the current song is kept as it was."));
    screen->CloseScreen();
  }

  void sampleEditorTakesWavesAsSamplesAndSongsAsSongs() {
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    ctx.prompts.reset(prompts);
    std::unique_ptr<EditorScreen> screen = OpenAlone(ctx, kSampleEditor);
    // On the sample editor a wave goes into Instrument 0 as a sample, without a question.
    QVERIFY(DropFile(screen.get(), QStringLiteral(SONIMOX_FIXTURES "/wav/tone_mono16.wav")));
    QVERIFY(ctx.session.song.Instr(0).HasSample());
    QVERIFY(prompts->asked.empty());  // a sample loads without a question
    prompts->yesNo = {true};
    QVERIFY(DropFile(screen.get(), SaveSongFile(dir_, QStringLiteral("for_samples.sms"))));
    QTRY_COMPARE(ctx.session.song.subsongs.size(), size_t(2));
    QCOMPARE(prompts->asked.size(), size_t(1));
    // A song dropped on that screen replaces the whole song, so Instrument 0 no longer has the
    // sample.
    QVERIFY(!ctx.session.song.Instr(0).HasSample());
    screen->CloseScreen();
  }
};

QTEST_MAIN(OpenFilesTest)
#include "open_files_test.moc"
