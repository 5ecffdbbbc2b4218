// Nothing lost: a tracker killed after an autosave offers it at the next start and restores the
// Song's bytes; SIGTERM, SIGINT and SIGHUP end a playing tracker within a second with status 0, its
// sound stopped and its unsaved changes kept for the next start, also with a dialog or a question
// open; a clean exit leaves no autosave.
//
// The trackers that get killed or signalled are this program started again with "--tracker MODE":
// a whole tracker with Qt's own prompts, driven by a ScreenDriver, reporting on standard output.
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>

#include "edit/arrangement_ops.h"
#include "edit/song_fields.h"
#include "files/song_file.h"
#include "ui/app_context.h"
#include "ui/autosave_run.h"
#include "ui/editor_screen.h"
#include "ui/preferences_dialog.h"
#include "ui/screen_driver.h"
#include "ui/scripted_prompts.h"
#include "ui/splash_screen.h"
#include "ui/tracker_app.h"

using namespace sonimox;

namespace {

EditorScreen* ScreenShowing(int id) {
  EditorScreen* s = Active<EditorScreen>();
  return s && s->screenId() == id && s->isVisible() ? s : nullptr;
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Bytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// The autosave files (and lock files) in a state folder.
QStringList StateFiles(const QString& stateHome) {
  return QDir(stateHome + "/Korvell/Sonimox").entryList(QDir::Files, QDir::Name);
}
QStringList Autosaves(const QString& stateHome) {
  return QDir(stateHome + "/Korvell/Sonimox").entryList({"autosave-*.sms"}, QDir::Files, QDir::Name);
}

// The edits every tracker here makes: a tempo and a new, named Subsong.
void MakeEdits(AppContext& ctx) {
  SetValue(ctx.session.door, {SongField::bpm}, 137);
  AddSubsong(ctx.session.door);
  RenameSubsong(ctx.session.door, "Nothing lost");
}

void Say(const QByteArray& line) {
  std::fwrite(line.data(), 1, size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A tracker in this process for a parent test. MODE: "autosave" (edits, autosaved every 100 ms,
// says "AUTOSAVED <path>" once the file holds the edits), "play" (edits, plays, says "READY"),
// "dialog" (the same with the preferences dialog open), "question" (the same with the exit
// question open). After the end it says "ENDED sound=<0|1> kept=<0|1>": whether the sound still
// ran and whether an autosave holding the edits is in the state folder.
int RunTrackerChild(const QString& mode) {
  AppContext ctx;
  TrackerApp app(ctx);  // the real prompts
  ScreenDriver driver(ctx);
  QByteArray image;
  driver.PastTheSplash();
  driver.Then(
      "the song editor", [] { return ScreenShowing(kSongEditor) != nullptr; },
      [&] {
        MakeEdits(ctx);
        image = Bytes(SongFileImage(ctx.session.song));
        if (mode == "autosave") {
          ctx.autosave->SetPeriod(std::chrono::milliseconds(100));
          return;
        }
        EditorScreen* s = ScreenShowing(kSongEditor);
        s->findChild<QPushButton*>("id1056")->click();                        // Play
        if (mode == "dialog") s->findChild<QPushButton*>("id1153")->click();  // Preferences (modal)
        if (mode == "question") s->close();                                   // the exit question
      });
  const QString state = AutosaveFolder();
  driver.Then(
      "autosaved, playing, a dialog or the question in front",
      [&] {
        if (mode == "autosave") {
          return ctx.autosave && ctx.autosave->store().Exists() &&
                 ReadFile(QString::fromStdString(ctx.autosave->store().Path())) == image;
        }
        const bool playing = ctx.session.engine.playing && ctx.session.sound().Running();
        if (mode == "dialog") return playing && Active<PreferencesDialog>() != nullptr;
        if (mode == "question") return playing && Active<QMessageBox>() != nullptr;
        return playing;
      },
      [&] {
        if (mode == "autosave")
          Say("AUTOSAVED " + QByteArray::fromStdString(ctx.autosave->store().Path()));
        else
          Say("READY");
      });
  driver.Start();
  const int status = app.Run();
  bool kept = false;
  for (const QString& name : QDir(state).entryList({"autosave-*.sms"}, QDir::Files))
    kept = kept || ReadFile(state + "/" + name) == image;
  Say(QByteArray("ENDED sound=") + (ctx.session.sound().Running() ? "1" : "0") + " kept=" + (kept ? "1" : "0"));
  return status;
}

}  // namespace

class RecoveryTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  int runs_ = 0;

  // A fresh state and configuration home for one run of a child and the start after it.
  QString NewHome() {
    const QString home = dir_.path() + "/run" + QString::number(runs_++);
    QDir().mkpath(home + "/state");
    QDir().mkpath(home + "/config");
    return home;
  }

  // Starts this program as a tracker in `mode` with its homes under `home`; waits for its first line.
  std::unique_ptr<QProcess> StartChild(const QString& mode, const QString& home, QByteArray& firstLine) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", home + "/state");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), {"--tracker", mode});
    if (!p->waitForStarted(10000)) return p;
    QElapsedTimer wait;
    wait.start();
    while (!p->canReadLine() && wait.elapsed() < 20000 && p->state() == QProcess::Running)
      p->waitForReadyRead(100);
    firstLine = p->readLine().trimmed();
    return p;
  }

 private slots:
  void killedAfterAnAutosaveItIsOfferedAndRestoredToTheBytesAutosaved() {
    const QString home = NewHome();
    QByteArray line;
    auto child = StartChild("autosave", home, line);
    QVERIFY2(line.startsWith("AUTOSAVED "), line.constData());
    const QString path = QString::fromUtf8(line.mid(10));
    const QByteArray autosaved = ReadFile(path);
    QVERIFY(!autosaved.isEmpty());
    ::kill(pid_t(child->processId()), SIGKILL);
    QVERIFY(child->waitForFinished(5000));
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    QCOMPARE(Autosaves(home + "/state"), QStringList{QFileInfo(path).fileName()});  // left behind
    const QDateTime savedAt = QFileInfo(path).lastModified();

    // The next start, in this process.
    qputenv("XDG_STATE_HOME", (home + "/state").toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + "/config");
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    prompts->yesNo = {true};  // restore it
    ctx.prompts.reset(prompts);
    TrackerApp app(ctx);
    ScreenDriver driver(ctx);
    driver.PastTheSplash();
    driver.Then(
        "the song editor with the restored song", [] { return ScreenShowing(kSongEditor) != nullptr; },
        [&] {
          QCOMPARE(prompts->asked.size(), size_t(1));
          const AskedPrompt& q = prompts->asked[0];
          QCOMPARE(q.caption, QStringLiteral("Oh oh..."));
          QCOMPARE(q.text, RecoveryQuestion(savedAt.toSecsSinceEpoch()));
          QVERIFY(q.text.contains(savedAt.toString("yyyy-MM-dd hh:mm:ss")));
          QCOMPARE(Bytes(SongFileImage(ctx.session.song)), autosaved);
          QCOMPARE(FixedString(ctx.session.song.subsongs[1].name), std::string("Nothing lost"));
          QVERIFY(ctx.session.sound().Running());
          // Kept, as this run's own, until the next save; the dead run's lock file went.
          QCOMPARE(ReadFile(QString::fromStdString(ctx.autosave->store().Path())), autosaved);
          QCOMPARE(StateFiles(home + "/state").size(), 2);
          prompts->yesNo = {true};
          ScreenShowing(kSongEditor)->close();
          QCOMPARE(
              prompts->asked.back().text,
              QStringLiteral("The song has changes that are not saved.\nAre you sure you want to exit?"));
        });
    driver.Start();
    QCOMPARE(app.Run(), 0);
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
    // A clean exit leaves none.
    QCOMPARE(StateFiles(home + "/state"), QStringList());
  }

  void terminationSignalsEndPromptlyAndKeepTheUnsavedChanges_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("mode");
    QTest::newRow("SIGTERM while playing") << SIGTERM << "play";
    QTest::newRow("SIGINT while playing") << SIGINT << "play";
    QTest::newRow("SIGHUP while playing") << SIGHUP << "play";
    QTest::newRow("SIGTERM with the preferences open") << SIGTERM << "dialog";
    QTest::newRow("SIGTERM with the exit question open") << SIGTERM << "question";
  }
  void terminationSignalsEndPromptlyAndKeepTheUnsavedChanges() {
    QFETCH(int, signal);
    QFETCH(QString, mode);
    const QString home = NewHome();
    QByteArray line;
    auto child = StartChild(mode, home, line);
    QCOMPARE(line, QByteArray("READY"));
    QVERIFY(Autosaves(home + "/state").isEmpty());  // the period (2 minutes) has not come yet
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(child->processId()), signal);
    QVERIFY(child->waitForFinished(5000));
    const qint64 took = clock.elapsed();
    qInfo("ended %lld ms after the signal", took);
    QVERIFY2(took < 1000, qPrintable(QString("took %1 ms").arg(took)));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    // Sound stopped, the edits autosaved and kept; the settings written.
    QCOMPARE(child->readAll().trimmed(), QByteArray("ENDED sound=0 kept=1"));
    QCOMPARE(Autosaves(home + "/state").size(), 1);
    QVERIFY(QFileInfo::exists(home + "/config/Korvell/Sonimox.conf"));
  }

  void noDeletesTheAutosaveAndASaveTakesTheNewOneAway() {
    const QString home = NewHome();
    const QString state = home + "/state";
    qputenv("XDG_STATE_HOME", state.toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + "/config");
    {
      // A run that ended without removing its autosave.
      AutosaveFiles ended((state + "/Korvell/Sonimox").toStdString());
      QVERIFY(ended.Open());
      Song song;
      NewSong(song);
      QCOMPARE(ended.Write(song), kSongSaved);
    }
    QCOMPARE(Autosaves(state).size(), 1);
    AppContext ctx;
    auto* prompts = new ScriptedPrompts;
    prompts->yesNo = {false};  // do not restore it
    ctx.prompts.reset(prompts);
    TrackerApp app(ctx);
    ScreenDriver driver(ctx);
    const QString saved = home + "/saved.sms";
    driver.PastTheSplash();
    driver.Then(
        "the song editor", [] { return ScreenShowing(kSongEditor) != nullptr; },
        [&] {
          QCOMPARE(prompts->asked.size(), size_t(1));
          QVERIFY(Autosaves(state).isEmpty());  // deleted
          QCOMPARE(ctx.session.door.changeCount, uint64_t(0));
          MakeEdits(ctx);
          QCOMPARE(ctx.autosave->Update().action, AutosaveAction::written);
          QCOMPARE(Autosaves(state).size(), 1);
          // Save Song: nothing unsaved, and the autosave goes at once.
          prompts->files = {saved};
          ScreenShowing(kSongEditor)->findChild<QPushButton*>("id1104")->click();
          QCOMPARE(ReadFile(saved), Bytes(SongFileImage(ctx.session.song)));
          QCOMPARE(ctx.session.door.changeCount, uint64_t(0));
          QVERIFY(Autosaves(state).isEmpty());
          prompts->yesNo = {true};
          ScreenShowing(kSongEditor)->close();
          QCOMPARE(prompts->asked.back().text, QStringLiteral("Are you sure you want to exit?"));
        });
    driver.Start();
    QCOMPARE(app.Run(), 0);
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
    QCOMPARE(StateFiles(state), QStringList());
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Korvell"));
  QCoreApplication::setApplicationName(QStringLiteral("Sonimox"));
  if (argc > 2 && QByteArray(argv[1]) == "--tracker") return RunTrackerChild(QString::fromLatin1(argv[2]));
  RecoveryTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "recovery_test.moc"
