// The help bar of the play commands says when the sound timer runs at normal priority, because real-
// time scheduling was refused: a busy machine may then cause dropouts. CTest runs this program as it
// is (real-time priority where the machine grants it) and once more with real-time scheduling taken
// away (SONIMOX_TEST_PRIORITY_REFUSED=1, under prlimit and setpriv), so both cases are seen.
#include <QAbstractButton>
#include <QtTest>

#include "engine/audio_output.h"
#include "engine/audio_system.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/help_bar.h"
#include "ui/help_messages.h"
#include "ui/pattern_editor.h"
#include "ui/scripted_prompts.h"
#include "ui/song_editor.h"

using namespace sonimox;

namespace {

constexpr char kNormalPriorityText[] =
    "The sound timer runs at normal priority: real-time scheduling was refused, so a busy machine may "
    "cause dropouts at low latency.";

// The help bar's text from its second line on (the first holds the line faded from).
std::string Shown(AppContext& ctx) {
  std::string text(ctx.helpBar.text().substr(80));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// What a play command's help bar should read: its message, then, at normal priority, the note from a
// line of its own, wrapped where the bar's lines end.
std::string Expected(int message, bool normalPriority) {
  std::string text = HelpMessageText(message);
  if (!normalPriority) return text;
  text.resize((text.size() + 79) / 80 * 80, ' ');
  std::string first = "The sound timer runs at normal priority: real-time scheduling was refused, so";
  first.resize(80, ' ');
  return text + first + "a busy machine may cause dropouts at low latency.";
}

}  // namespace

class PlayPriorityTest : public QObject {
  Q_OBJECT

 private slots:
  void playCommandsSayWhenTheSoundTimerRunsAtNormalPriority() {
    AppContext ctx;
    ctx.prompts = std::make_unique<ScriptedPrompts>();
    ctx.helpBar.Create(16);
    ctx.shell.splashPending = 0;
    ctx.session.engine.channelsInUse = 4;
    NewSong(ctx.session.engine);
    InstallDefaultArpeggioTables(ctx.session.song);
    QCOMPARE(ctx.StartAudioReporting(nullptr), 0);
    auto* audio = dynamic_cast<AudioSystem*>(&ctx.session.sound());
    QVERIFY(audio);
    const TimerScheduling scheduling = audio->Output().Scheduling();
    const bool normal = scheduling.kind == TimerScheduling::Kind::normal;
    qInfo("%s", TimerSchedulingText(scheduling).c_str());
    if (qEnvironmentVariableIsSet("SONIMOX_TEST_PRIORITY_REFUSED")) QVERIFY(normal);
    QCOMPARE(audio->SchedulingWarning(), normal ? std::string(kNormalPriorityText) : std::string());

    {
      SongEditor screen(ctx);
      screen.OpenScreen();
      screen.show();
      QVERIFY(QTest::qWaitForWindowExposed(&screen));
      QTest::mouseClick(screen.findChild<QAbstractButton*>(ControlName(1056)), Qt::LeftButton);  // "Play"
      QVERIFY(ctx.session.engine.playing);
      QCOMPARE(Shown(ctx), Expected(kHelpPlay, normal));
      screen.CloseScreen();
    }
    {
      PatternEditor screen(ctx);
      screen.OpenScreen();
      screen.show();
      QVERIFY(QTest::qWaitForWindowExposed(&screen));
      QTest::mouseClick(screen.findChild<QAbstractButton*>(ControlName(1056)),
                        Qt::LeftButton);  // "Play Pattern"
      QVERIFY(ctx.session.engine.playing && ctx.session.engine.patternMode);
      QCOMPARE(Shown(ctx), Expected(kHelpPatternPlaying, normal));
      screen.CloseScreen();
    }

    // Stopped, the output says nothing about its timer.
    ctx.session.sound().Stop();
    QCOMPARE(ctx.session.sound().SchedulingWarning(), std::string());
  }
};

QTEST_MAIN(PlayPriorityTest)
#include "play_priority_test.moc"
