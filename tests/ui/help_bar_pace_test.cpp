// The help bar keeps its pace on the song editor while a song plays: only its 50 ms timer moves it
// on, however often the screen repaints. It measures real time, so it runs as a real-time test.
#include <cstdlib>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/help_bar.h"
#include "ui/scripted_prompts.h"
#include "ui/song_editor.h"

using namespace sonimox;

class HelpBarPaceTest : public QObject {
  Q_OBJECT

  // Steps the help bar takes while `ms` milliseconds pass, from a long message started at its
  // step 80, and the milliseconds that really passed.
  static std::pair<int, qint64> StepsDuring(AppContext& ctx, int ms) {
    ctx.helpBar.ShowText(std::string(800, 'x'));
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(ms);
    const int steps = ctx.helpBar.offset() / 80 * kHelpFadeSteps + ctx.helpBar.step() - 80;
    return {steps, clock.elapsed()};
  }

 private slots:
  void threeSecondsOfPlaybackAreAsManyStepsAsThreeIdleSeconds() {
    AppContext ctx;
    ctx.prompts = std::make_unique<ScriptedPrompts>();
    ctx.helpBar.Create(16);
    ctx.shell.splashPending = 0;
    ctx.session.engine.channelsInUse = 4;
    NewSong(ctx.session.engine);
    InstallDefaultArpeggioTables(ctx.session.song);
    QCOMPARE(ctx.StartAudioReporting(nullptr), 0);
    SongEditor screen(ctx);
    screen.OpenScreen();
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    const auto [idle, idleMs] = StepsDuring(ctx, 3000);

    ctx.session.song.CurrentSubsong().endBar = 200;
    QTest::mouseClick(screen.findChild<QAbstractButton*>(ControlName(1056)), Qt::LeftButton);  // "Play"
    QVERIFY(ctx.session.engine.playing);
    // Repaints while it plays: the ruler's every 100 ms, and the whole screen now and then (as a
    // change of the focus or another window passing over it does).
    QTimer repaints;
    connect(&repaints, &QTimer::timeout, &screen, [&screen] { screen.repaint(); });
    repaints.start(170);
    const auto [playing, playingMs] = StepsDuring(ctx, 3000);
    repaints.stop();
    QVERIFY(ctx.session.engine.playing);
    QVERIFY(ctx.session.engine.songBar > 0 || ctx.session.engine.songRow > 0);  // the playing position moved on

    qInfo("help bar steps in 3 s: idle %d (%lld ms), playing %d (%lld ms)", idle, idleMs, playing, playingMs);
    QVERIFY2(std::abs(idle - 60) <= 1 && std::abs(idle - int(idleMs / 50)) <= 1,
             qPrintable(QString::number(idle)));
    QVERIFY2(std::abs(playing - 60) <= 1 && std::abs(playing - int(playingMs / 50)) <= 1,
             qPrintable(QString::number(playing)));
    QVERIFY(std::abs(playing - idle) <= 1);
    screen.CloseScreen();
  }
};

QTEST_MAIN(HelpBarPaceTest)
#include "help_bar_pace_test.moc"
