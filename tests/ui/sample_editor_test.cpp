// The sample editor screen driven through its controls, the sample display's mouse, keys, files
// and drops, with scripted prompts.
#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "edit/sample_load.h"
#include "edit/sample_ops.h"
#include "files/wav_file.h"
#include "midi/midi_event_queue.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/help_messages.h"
#include "ui/keyboard.h"
#include "ui/sample_editor.h"
#include "ui/scripted_prompts.h"

using namespace sonimox;

namespace {

QString Fixture(const char* name) {
  return QStringLiteral(SONIMOX_FIXTURES "/wav/") + QString::fromLatin1(name);
}

std::vector<uint8_t> ReadBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Frame n of a sample that is different at every frame.
std::vector<int16_t> Ramp(int frames) {
  std::vector<int16_t> v(size_t(frames), 0);
  for (int n = 0; n < frames; ++n) v[size_t(n)] = static_cast<int16_t>((n * 37) % 20000 - 10000);
  return v;
}

// What an undo must bring back: the played frames and the current Instrument's points and flags.
struct SampleState {
  std::vector<int16_t> frames;
  int32_t start, loop, end;
  int16_t loopFlg, bidirLoopFlg, sharedSample;
  bool operator==(const SampleState&) const = default;
};

}  // namespace

class SampleEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  ScriptedPrompts* prompts = nullptr;
  std::unique_ptr<SampleEditor> screen;
  QTemporaryDir dir;

  void Open() {
    screen = std::make_unique<SampleEditor>(*ctx);
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
  }
  void Close() {
    screen->CloseScreen();
    screen.reset();
  }
  template <class W = QAbstractButton>
  W* Control(int id) {
    W* w = screen->findChild<W*>(ControlName(id));
    if (!w) qFatal("no control %d", id);
    return w;
  }
  void Click(int id) { Control(id)->click(); }
  QString Shown(int id) { return Control<QWidget>(id)->property("text").toString(); }
  void Type(int id, int value) {
    prompts->values.push_back(ValueEntry{true, value, QString::number(value)});
    Click(id);
  }
  void Key(int code) { screen->KeyPressed(KeyStroke{code, code, false}); }
  Instrument& Current() { return ctx->session.song.Instr(ctx->session.song.currentInstrument); }
  EditorState& Ed() { return ctx->session.editor; }
  const std::vector<int16_t>& Played() { return *PlayedSample(ctx->session.song, ctx->session.song.currentInstrument); }
  SampleState State() {
    const Instrument& in = Current();
    const std::vector<int16_t>* played = PlayedSample(ctx->session.song, ctx->session.song.currentInstrument);
    return {played ? *played : std::vector<int16_t>{},
            in.startPoint,
            in.loopPoint,
            in.endPoint,
            in.loopFlg,
            in.bidirLoopFlg,
            in.sharedSample};
  }
  // Instrument `instrument` gets `frames` as a loaded sample would, and the screen reads it again.
  void GiveSample(std::vector<int16_t> frames, int instrument = 0) {
    LoadSampleFrames(ctx->session.door, instrument, std::move(frames), "test.wav");
    screen->SongChanged();
  }
  std::string HelpShown() const {
    std::string shown(ctx->helpBar.text().substr(80, 80));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }
  bool ShowsHelp(int index) const { return HelpShown() == HelpMessageLine(index, 0); }
  std::vector<const AskedPrompt*> Asked(const QString& kind) const {
    std::vector<const AskedPrompt*> out;
    for (const AskedPrompt& a : prompts->asked)
      if (a.kind == kind) out.push_back(&a);
    return out;
  }

  // The mouse on the display, at column x of its client area (row 100).
  void Mouse(QEvent::Type type, Qt::MouseButton button, int x, Qt::MouseButtons held = Qt::NoButton) {
    SampleDisplay* d = screen->display();
    const QPointF at = QPointF(d->contentsRect().topLeft() + QPoint(x, 100));
    QMouseEvent event(type, at, d->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(d, &event);
  }
  void Drag(int from, int to) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, from, Qt::LeftButton);
    Mouse(QEvent::MouseMove, Qt::NoButton, (from + to) / 2, Qt::LeftButton);
    Mouse(QEvent::MouseMove, Qt::NoButton, to, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, to);
  }
  void RightClick(int x) {
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, x, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, x);
  }
  void Wheel(int delta) {
    SampleDisplay* d = screen->display();
    const QPointF at(100, 100);
    QWheelEvent event(at, d->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(d, &event);
  }
  QRgb Pixel(int x, int y) const { return screen->display()->image().pixel(x, y) | 0xFF000000u; }
  void SetView(int start, int end) {
    Ed().viewStart = start;
    Ed().viewEnd = end;
    screen->SongChanged();
  }

 private slots:
  void init() {
    ctx = std::make_unique<AppContext>();
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    ctx->prompts = std::move(scripted);
    ctx->helpBar.Create(16);
    ctx->shell.splashPending = 0;
    ctx->shell.previousScreen = kInstrumentEditor;
    ctx->session.engine.channelsInUse = 4;
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    QCOMPARE(ctx->StartAudioReporting(nullptr), 0);  // SDL's dummy driver
    Open();
  }
  void cleanup() {
    if (screen) Close();
    ctx.reset();
  }

  void controlsDisplayAndSetUp() {
    QCOMPARE(screen->windowTitle(), QStringLiteral("Sonimox - Sample Edit"));
    QVERIFY(ShowsHelp(kHelpWelcomeSampleEditor));
    SampleDisplay* d = screen->display();
    QCOMPARE(d->geometry(), QRect(QPoint(14, 32), QPoint(597, 277)));  // (14, 32)-(598, 278)
    QCOMPARE(d->contentsRect().size(), QSize(578, 240));
    QCOMPARE(Control(1065)->isEnabled(), false);  // "SAMPLE-EDIT"
    QCOMPARE(Control(1105)->text(), QStringLiteral("SONG-EDIT"));
    QCOMPARE(Control(1212)->text(), QStringLiteral("Make Looppoint"));
    QCOMPARE(Control<QComboBox>(1219)->count(), 17);
    QCOMPARE(Control<QComboBox>(1219)->itemText(16), QStringLiteral("16/16"));
    QCOMPARE(Control<QComboBox>(1102)->itemText(0), QStringLiteral("No Sample Sharing"));
    QCOMPARE(QString::fromLatin1(screen->ToolTipText(1091)),
             QStringLiteral("This is the offset in the sample at which the sample will either end or loop"));
    QCOMPARE(QString::fromLatin1(screen->ToolTipText(1220)),
             QStringLiteral("Set the samplestart to x/16'th of the samplelength. Useful for cutting beats"));
    QCOMPARE(QString::fromLatin1(screen->ToolTipText(1060)),
             QStringLiteral("Switch to the instrument editor"));
    QVERIFY(Control(1230)->isChecked());
    QCOMPARE(Shown(1049), QStringLiteral("50"));
    QCOMPARE(Shown(1050), QStringLiteral("100"));
    QCOMPARE(Shown(1051), QStringLiteral("500"));
    // Every control is inside the window and none covers the display.
    for (QWidget* w : screen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^id\\d+$")))) {
      QVERIFY2(screen->rect().contains(w->geometry()), qPrintable(w->objectName()));
      QVERIFY2(!w->geometry().intersects(d->geometry()), qPrintable(w->objectName()));
    }

    // Coming from the pattern editor the entry instrument becomes current, limited to the list.
    Close();
    ctx->session.song.instruments.push_back(std::make_unique<Instrument>());
    ctx->session.editor.entryInstrument = 2;
    ctx->shell.previousScreen = kPatternEditor;
    Open();
    QCOMPARE(ctx->session.song.currentInstrument, 1);
    Close();
    ctx->session.editor.entryInstrument = 9;
    Open();
    QCOMPARE(ctx->session.song.currentInstrument, 1);
  }

  void withoutSampleOnlyLoadSharingAndCommonButtonsRespond() {
    const QStringList always = {ControlName(12),   ControlName(1056), ControlName(1102), ControlName(1105),
                                ControlName(1064), ControlName(1060), ControlName(1066), ControlName(1126),
                                ControlName(1153), ControlName(1131), ControlName(1132)};
    for (QWidget* w : screen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^id\\d+$"))))
      QVERIFY2(w->isEnabled() == always.contains(w->objectName()), qPrintable(w->objectName()));
    // The display ignores the mouse and the wheel.
    Drag(10, 100);
    RightClick(50);
    Wheel(120);
    QVERIFY(Ed().sampleSelection.None());
    QCOMPARE(Ed().viewEnd, 0);
    Key(vk::kDelete);
    QCOMPARE(Current().HasSample(), false);

    // Frames in the clipboard: Paste, and it makes a new sample.
    Ed().sampleClipboard = Ramp(300);
    screen->RefreshValues();
    QVERIFY(Control(1042)->isEnabled());
    QVERIFY(!Control(1196)->isEnabled());
    Click(1042);
    QCOMPARE(Played(), Ramp(300));
    QCOMPARE(FixedString(Current().sampleName), std::string("Generated"));
    QCOMPARE(Shown(1131), QStringLiteral("Generated"));
    QCOMPARE(Shown(1132), QStringLiteral("600"));
    QCOMPARE(Shown(1048), QStringLiteral("300"));
    for (int id :
         {1196, 1041, 1044, 1209, 1200, 1203, 1206, 1212, 1057, 1228, 1204, 1193, 1230, 1214, 1220, 1224})
      QVERIFY2(Control<QWidget>(id)->isEnabled(), qPrintable(QString::number(id)));
  }

  void viewWindowCommands() {
    GiveSample(Ramp(1000));
    QCOMPARE(Ed().viewStart, 0);
    QCOMPARE(Ed().viewEnd, 1000);
    // Show Range on 900..1000: widened to 578 frames, cut at the end, kept 128 wide.
    Drag(520, 578);
    QCOMPARE(Ed().sampleSelection, (SampleSelection{899, 1000}));
    Ed().sampleSelection = {900, 1000};
    Click(1192);
    QCOMPARE(Ed().viewStart, 872);
    QCOMPARE(Ed().viewEnd, 1000);
    QVERIFY(Ed().sampleSelection.None());
    QVERIFY(ShowsHelp(kHelpShowRange));
    // Zoom In on a view narrower than 578 frames does nothing.
    Click(1195);
    QCOMPARE(Ed().viewStart, 872);
    QCOMPARE(Ed().viewEnd, 1000);
    // Show Range without a selection only asks for one.
    Click(1192);
    QVERIFY(ShowsHelp(kHelpNeedSelection));
    QCOMPARE(Ed().viewStart, 872);

    Click(1193);  // Show All keeps the selection as the previous one
    QCOMPARE(Ed().viewEnd, 1000);
    QVERIFY(ShowsHelp(kHelpShowAll));
    Click(1195);
    QCOMPARE(Ed().viewStart, 100);
    QCOMPARE(Ed().viewEnd, 900);
    QVERIFY(ShowsHelp(kHelpZoomIn));
    Click(1194);
    QCOMPARE(Ed().viewStart, 20);
    QCOMPARE(Ed().viewEnd, 980);
    Click(1194);
    QCOMPARE(Ed().viewStart, 0);
    QCOMPARE(Ed().viewEnd, 1000);
    // The wheel over the display zooms like the buttons; a fine wheel adds up to whole notches.
    Wheel(120);
    QCOMPARE(Ed().viewStart, 100);
    Wheel(60);
    QCOMPARE(Ed().viewStart, 100);
    Wheel(60);
    QCOMPARE(Ed().viewStart, 180);
    Wheel(-120);
    QCOMPARE(Ed().viewStart, 116);
    QVERIFY(ShowsHelp(kHelpZoomOut));

    // The selection commands.
    Click(1205);  // Select All: the view
    QCOMPARE(Ed().sampleSelection, (SampleSelection{Ed().viewStart, Ed().viewEnd}));
    Click(1204);
    QVERIFY(Ed().sampleSelection.None());
    QVERIFY(ShowsHelp(kHelpSelectNone));
    Type(1047, 200);
    Type(1048, 700);
    Click(1210);  // Select Loop: loop .. end - 1, the whole sample in view
    QCOMPARE(Ed().sampleSelection, (SampleSelection{200, 699}));
    QCOMPARE(Ed().viewStart, 0);
    QCOMPARE(Ed().viewEnd, 1000);
    Click(1044);  // Zero remembers the selection it acted on
    QVERIFY(Ed().sampleSelection.None());
    Click(1213);
    QCOMPARE(Ed().sampleSelection, (SampleSelection{200, 699}));
    QVERIFY(ShowsHelp(kHelpReselect));
  }

  void dragSelectsTheSameRangeEitherWay() {
    GiveSample(Ramp(5780));
    SetView(1000, 3890);  // 2890 frames: five per column
    Drag(100, 300);
    const SampleSelection forward = Ed().sampleSelection;
    QCOMPARE(forward, (SampleSelection{1500, 2500}));
    QCOMPARE(screen->display()->band(), (DragBand{true, 100, 300}));
    Drag(300, 100);
    QCOMPARE(Ed().sampleSelection, forward);
    QCOMPARE(screen->display()->band(), (DragBand{true, 100, 300}));
    // A drag that leaves the display selects up to its edges.
    Drag(-40, 700);
    QCOMPARE(Ed().sampleSelection, (SampleSelection{1000, 3890}));
    // A click is an insertion point; Select None takes the band away.
    Drag(289, 289);
    QCOMPARE(Ed().sampleSelection, (SampleSelection{2445, 2445}));
    Click(1204);
    QCOMPARE(screen->display()->band().shown, false);
  }

  void rightClickSetsThePointOfTheMode() {
    GiveSample(Ramp(1156));  // two frames a column
    Type(1224, 500);
    Type(1047, 700);
    // Start mode: at most end - 128.
    RightClick(200);
    QCOMPARE(Current().startPoint, 400);
    RightClick(578);
    QCOMPARE(Current().startPoint, 1156 - 128);
    Type(1224, 500);
    // End mode, left of the start: the loop point is further right, so loop + 128.
    Click(1233);
    QVERIFY(ShowsHelp(kHelpPointModeEnd));
    QVERIFY(!Control(1230)->isChecked());
    QCOMPARE(screen->pointMode(), PointMode::end);
    RightClick(10);
    QCOMPARE(Current().endPoint, 828);
    QCOMPARE(Shown(1048), QStringLiteral("828"));
    // With the loop point before the start: start + 128.
    Click(1232);
    RightClick(50);
    QCOMPARE(Current().loopPoint, 100);
    Click(1233);
    RightClick(10);
    QCOMPARE(Current().endPoint, 628);
    RightClick(900);  // beyond the display: the last frame in view
    QCOMPARE(Current().endPoint, 1156);
  }

  void scrollBarFollowsAndMovesTheView() {
    const int frames = 100000;
    GiveSample(Ramp(frames));
    QScrollBar* bar = screen->scrollBar();
    QVERIFY(!bar->isEnabled());  // the whole sample in view: nothing to scroll
    SetView(10000, 26000);       // 16000 frames wide
    QVERIFY(bar->isEnabled());
    QCOMPARE(bar->maximum(), 10000);
    QCOMPARE(bar->value(), 10000 * 10000 / (frames - 16000));
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(Ed().viewStart, 11000);
    QCOMPARE(Ed().viewEnd, 27000);
    QCOMPARE(bar->value(), 11000 * 10000 / (frames - 16000));
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(Ed().viewStart, 0);  // less than 1: back to the start
    QCOMPARE(Ed().viewEnd, 16000);
    QCOMPARE(bar->value(), 0);
    for (int i = 0; i < 6; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(Ed().viewEnd, frames);  // kept at the end
    QCOMPARE(Ed().viewStart, frames - 16000);
    QCOMPARE(bar->value(), 10000);
    // Dragging the thumb: the view follows while it moves and where it is let go.
    bar->setSliderDown(true);
    bar->setSliderPosition(2500);
    QCOMPARE(Ed().viewStart, 2500 * (frames - 16000) / 10000);
    bar->setSliderPosition(5000);
    bar->setSliderDown(false);
    QCOMPARE(Ed().viewStart, 42000);
    QCOMPARE(Ed().viewEnd, 58000);
    QCOMPARE(bar->value(), 5000);
    // The selection's band moves with the view.
    Ed().sampleSelection = {50000, 54000};
    screen->SongChanged();
    QCOMPARE(screen->display()->band(), (DragBand{true, 289, 433}));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(Ed().viewStart, 41000);
    QCOMPARE(screen->display()->band(), (DragBand{true, 325, 469}));
  }

  void displayShowsPointsBandAndWave() {
    // 1156 frames in view: column i shows frame 2i. The odd frames are never drawn.
    std::vector<int16_t> x(1156, 32767);
    for (int n = 0; n < 1156; n += 2) x[size_t(n)] = 0;
    x[2] = -32768;
    x[4] = 32767;
    GiveSample(x);
    Type(1224, 100);
    Type(1047, 300);
    Type(1048, 1000);
    Drag(300, 350);
    QCOMPARE(Ed().sampleSelection, (SampleSelection{600, 700}));

    constexpr QRgb black = 0xFF000000, blue = 0xFF0000FF, green = 0xFF007700, white = 0xFFFFFFFF;
    // The point lines, over the centre line, under the wave.
    QCOMPARE(Pixel(50, 10), 0xFF00FFFFu);
    QCOMPARE(Pixel(50, 120), 0xFF00FFFFu);
    QCOMPARE(Pixel(50, 119), white);
    QCOMPARE(Pixel(150, 10), 0xFFFFFF00u);
    QCOMPARE(Pixel(500, 239), 0xFFFF0000u);
    QCOMPARE(Pixel(49, 10), black);
    // The band of columns 300..349, the centre line across it.
    QCOMPARE(Pixel(300, 10), blue);
    QCOMPARE(Pixel(349, 230), blue);
    QCOMPARE(Pixel(299, 10), black);
    QCOMPARE(Pixel(350, 10), black);
    QCOMPARE(Pixel(320, 120), green);
    QCOMPARE(Pixel(10, 120), green);
    // The wave's first columns: 0 (row 119), then -32768 (top), +32767 (bottom), 0 again.
    QCOMPARE(SampleRow(0), 119);
    QCOMPARE(Pixel(0, 119), white);
    QCOMPARE(Pixel(1, 0), white);
    QCOMPARE(Pixel(2, 239), white);
    QCOMPARE(Pixel(3, 119), white);
    for (int row = 120; row < 240; ++row) QVERIFY2(Pixel(0, row) != white, qPrintable(QString::number(row)));
    QCOMPARE(Pixel(10, 119), white);
    QCOMPARE(Pixel(10, 118), black);
    QCOMPARE(Pixel(577, 119), black);  // the last column's point is where the line ends, not drawn
    QCOMPARE(Pixel(576, 119), white);
    // What the window shows is the picture.
    const QImage shot = screen->grab(screen->display()->geometry()).toImage();
    QCOMPARE(shot.pixel(3 + 50, 3 + 10) | 0xFF000000u, 0xFF00FFFFu);
    QCOMPARE(shot.pixel(3 + 300, 3 + 10) | 0xFF000000u, blue);
  }

  void valueFieldsClampAndStepAsOneUndoStep() {
    GiveSample(Ramp(1000));
    Type(1224, -5);
    QCOMPARE(Current().startPoint, 0);
    Type(1224, 5000);
    QCOMPARE(Current().startPoint, 1000 - 128);
    QVERIFY(ShowsHelp(kHelpStartPoint));
    Type(1048, 10);
    QCOMPARE(Current().endPoint, 1000);  // at least start + 128, never beyond the sample
    Type(1224, 100);
    Type(1048, 10);
    QCOMPARE(Current().endPoint, 228);
    Type(1047, 50);
    // A run of "+" clicks on the loop point is one undo step.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(Control(1090), Qt::LeftButton);
    QCOMPARE(Current().loopPoint, 53);
    QCOMPARE(Shown(1047), QStringLiteral("53"));
    QVERIFY(ShowsHelp(kHelpLoopPoint));
    screen->UndoLast();
    QCOMPARE(Current().loopPoint, 50);
    QCOMPARE(Shown(1047), QStringLiteral("50"));

    // The settings of the operations, with their limits and steps.
    Type(1049, 0);
    QCOMPARE(Ed().mixPercent, 1);
    Type(1049, 120);
    QCOMPARE(Ed().mixPercent, 99);
    Type(1050, 5);
    QCOMPARE(Ed().amplifyPercent, 20);
    Click(1096);
    QCOMPARE(Ed().amplifyPercent, 21);
    QVERIFY(ShowsHelp(kHelpAmplifyPercent));
    Type(1051, 19995);
    Click(1098);
    QCOMPARE(Ed().crossfadeFrames, 19999);
    Click(1097);
    QCOMPARE(Ed().crossfadeFrames, 19989);
    QCOMPARE(Shown(1051), QStringLiteral("19989"));
    QVERIFY(ShowsHelp(kHelpCrossfadeFrames));

    // The sixteenth lists.
    Control<QComboBox>(1219)->activated(4);
    QCOMPARE(Current().endPoint, 250);
    QVERIFY(ShowsHelp(kHelpEndSixteenth));
    Control<QComboBox>(1220)->activated(16);
    QCOMPARE(Current().startPoint, 250 - 128);
    QCOMPARE(Shown(1224), QStringLiteral("122"));
  }

  void operationsLoopFlagsSharingAndDelete() {
    GiveSample(Ramp(2000));
    Drag(0, 289);  // 0..1000
    Click(1041);
    QCOMPARE(Ed().sampleClipboard.size(), size_t(1000));
    QVERIFY(ShowsHelp(kHelpSampleCopied));
    Click(1200);  // Reverse without a selection
    QVERIFY(ShowsHelp(kHelpNeedSelection));
    Ed().sampleSelection = {10, 20};
    Click(1200);
    QCOMPARE(Played()[10], Ramp(2000)[19]);
    QVERIFY(ShowsHelp(kHelpSampleReversed));

    Click(1214);
    QCOMPARE(int(Current().loopFlg), 1);
    QVERIFY(ShowsHelp(kHelpLoopFlag));
    Click(1215);
    QCOMPARE(int(Current().bidirLoopFlg), 1);
    QVERIFY(Control(1215)->isChecked());
    screen->UndoLast();
    QCOMPARE(int(Current().bidirLoopFlg), 0);
    QVERIFY(!Control(1215)->isChecked());

    // Make Looppoint refuses a loop point closer to the start than the crossfade.
    Type(1047, 499);
    Click(1212);
    QCOMPARE(Asked(QStringLiteral("message")).back()->caption, QStringLiteral("Bummer"));
    Type(1047, 500);
    Click(1212);
    QVERIFY(ShowsHelp(kHelpLoopCrossfaded));

    // Sharing: Instrument 2 plays Instrument 1's frames.
    ctx->session.song.instruments.push_back(std::make_unique<Instrument>());
    SetFixedString(ctx->session.song.Instr(0).name, "Drums");
    ctx->session.song.currentInstrument = 1;
    screen->SongChanged();
    QVERIFY(!Control(1196)->isEnabled());
    QComboBox* sharing = Control<QComboBox>(1102);
    QCOMPARE(sharing->count(), 2);
    QCOMPARE(sharing->itemText(1), QStringLiteral("1:Drums"));
    sharing->activated(1);
    QCOMPARE(int(Current().sharedSample), 1);
    QCOMPARE(Current().endPoint, 2000);
    QCOMPARE(sharing->currentIndex(), 1);
    QVERIFY(Control(1196)->isEnabled());
    QVERIFY(ShowsHelp(kHelpSharedSample));
    // Delete Sample on a sharer asks to stop sharing instead.
    prompts->yesNo.push_back(true);
    Click(1228);
    QCOMPARE(Asked(QStringLiteral("question")).back()->caption, QStringLiteral("Oh oh..."));
    QCOMPARE(int(Current().sharedSample), 0);
    QCOMPARE(sharing->currentIndex(), 0);
    QVERIFY(ShowsHelp(kHelpSharingEnded));
    screen->UndoLast();
    QCOMPARE(int(Current().sharedSample), 1);
    QCOMPARE(sharing->currentIndex(), 1);
    // Deleting Instrument 1's own sample ends the sharing too.
    ctx->session.song.currentInstrument = 0;
    screen->SongChanged();
    Click(1228);
    QVERIFY(!Current().HasSample());
    QCOMPARE(int(ctx->session.song.Instr(1).sharedSample), 0);
    QCOMPARE(sharing->count(), 1);
    QVERIFY(ShowsHelp(kHelpSampleDeleted));
    QVERIFY(!Control(1057)->isEnabled());
    screen->UndoLast();
    QCOMPARE(Played().size(), size_t(2000));
    QVERIFY(Control(1057)->isEnabled());
  }

  void undoRestoresTheSampleAndItsPoints() {
    GiveSample(Ramp(3000));
    Type(1224, 100);
    Type(1047, 400);
    Type(1048, 2500);
    Click(1214);
    const auto undone = [&](const char* what, const std::function<void()>& act) {
      const SampleState before = State();
      act();
      QVERIFY2(!(State() == before), what);
      screen->UndoLast();
      QVERIFY2(State() == before, what);
      QCOMPARE(Shown(1224), QString::number(before.start));
      QCOMPARE(Shown(1132), QString::number(before.frames.size() * 2));
    };
    undone("cut", [&] {
      Ed().sampleSelection = {1000, 2900};
      Click(1196);
      QCOMPARE(Played().size(), size_t(1100));
      QCOMPARE(Current().endPoint, 1100);
      QCOMPARE(Ed().viewEnd, 1100);
    });
    QVERIFY(Ed().viewEnd <= 3000);
    undone("paste insert", [&] {
      Ed().sampleSelection = {5, 5};
      Click(1042);
      QCOMPARE(Played().size(), size_t(4900));
    });
    undone("paste over", [&] {
      Ed().sampleSelection = {0, 100};
      Click(1042);
    });
    undone("amplify", [&] {
      Ed().sampleSelection = {0, 3000};
      Type(1050, 300);
      Click(1206);
      QVERIFY(ShowsHelp(kHelpSampleAmplified));
    });
    undone("right click", [&] {
      Click(1232);
      RightClick(300);
    });
    undone("delete key", [&] {
      Ed().sampleSelection = {0, 2990};
      Key(vk::kDelete);
      QVERIFY(ShowsHelp(kHelpSampleCut));
      QCOMPARE(Played().size(), size_t(128));
    });
  }

  // An edit whose undo would not fit in the history's memory asks through the prompts before it
  // is made; No keeps the sample and everything undoable, Yes makes it and says nothing is left.
  void anEditBeyondTheUndoMemoryAsksFirst() {
    ctx->session.door.history.SetBudget(size_t(16) << 20);
    GiveSample(Ramp(9 * 1024 * 1024));  // 18 MB
    const SampleState before = State();
    Ed().sampleSelection = {0, 9 * 1024 * 1024};
    prompts->yesNo = {false};
    Click(1044);  // Zero
    const std::vector<const AskedPrompt*> asked = Asked(QStringLiteral("question"));
    QCOMPARE(asked.size(), size_t(1));
    QVERIFY2(
        asked[0]->text.startsWith(QStringLiteral("This edit cannot be undone: it needs more than the 16 MB")),
        qPrintable(asked[0]->text));
    QCOMPARE(asked[0]->caption, QStringLiteral("Oh oh..."));
    QVERIFY(State() == before);
    QVERIFY(ctx->session.door.history.CanUndo());  // the load is still there

    prompts->yesNo = {true};
    Click(1044);
    QVERIFY(ShowsHelp(kHelpSampleZeroed));
    QVERIFY(std::all_of(Played().begin(), Played().end(), [](int16_t f) { return f == 0; }));
    screen->UndoLast();
    QCOMPARE(HelpShown(), std::string("Nothing to undo."));
  }

  void loadSampleFromTheWavFixtures() {
    // Cancel changes nothing.
    Click(1056);
    QCOMPARE(Asked(QStringLiteral("open")).back()->text,
             QStringLiteral("Samples (*.wav *.aif *.aiff *.aifc *.flac *.ogg *.oga)|"
                            "*.wav;*.aif;*.aiff;*.aifc;*.flac;*.ogg;*.oga|All Files (*.*)|*.*||"));
    QVERIFY(!Current().HasSample());

    // The plain form is taken as it is; the others say on the help bar what they were.
    struct Loaded {
      const char* file;
      const char* converted;  // the help bar's line; none for the plain form
    };
    std::vector<SampleState> states;
    for (const Loaded l :
         {Loaded{"sine441_mono16_44100.wav", nullptr},
          Loaded{"list_before_fmt.wav", "The sample has been loaded: mono 22050 Hz 16-bit, converted."},
          Loaded{"sine441_stereo24_48000.flac",
                 "The sample has been loaded: FLAC stereo 48000 Hz 24-bit, converted."},
          Loaded{"speech_mono16.wav", "The sample has been loaded: mono 22050 Hz 16-bit, converted."}}) {
      const char* name = l.file;
      prompts->files.push_back(Fixture(name));
      Click(1056);
      LoadedSample read;
      QCOMPARE(ReadSampleFile(Fixture(name).toStdString(), read), int(kWavOk));
      const std::vector<int16_t>& expected = read.frames;
      QCOMPARE(Played(), expected);
      if (l.converted)
        QCOMPARE(HelpShown(), std::string(l.converted));
      else
        QVERIFY(ShowsHelp(kHelpSampleLoaded));
      QCOMPARE(Current().endPoint, int(expected.size()));
      QCOMPARE(Shown(1048), QString::number(expected.size()));
      QCOMPARE(Shown(1132), QString::number(expected.size() * 2));
      QCOMPARE(QString::fromStdString(FixedString(Current().sampleName)),
               QFileInfo(Fixture(name)).absoluteFilePath());
      QVERIFY2(Shown(1131).endsWith(QString::fromLatin1(name)), qPrintable(Shown(1131)));
      QCOMPARE(Ed().viewEnd, int(expected.size()));
      QVERIFY(Control(1196)->isEnabled());
      states.push_back(State());
    }
    const SampleState loaded = State();

    // Refusals: a warning, and the sample stays.
    struct Refused {
      const char* file;
      const char* starts;
    };
    QFile notes(dir.filePath(QStringLiteral("notes.wav")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("These are my notes, not a sample.\n");
    notes.close();
    for (Refused r :
         {Refused{"notes.wav",
                  "Couldn't load sample.\nSonimox reads WAV, AIFF, FLAC and Ogg Vorbis samples\n\n"},
          Refused{"missing.wav", "Couldn't load sample\n\n"}}) {
      const QString path =
          QString::fromLatin1(r.file) == QLatin1String("notes.wav") ? notes.fileName() : Fixture(r.file);
      prompts->files.push_back(path);
      Click(1056);
      const AskedPrompt* warning = Asked(QStringLiteral("message")).back();
      QVERIFY2(warning->text.startsWith(QString::fromLatin1(r.starts) + path), qPrintable(warning->text));
      QCOMPARE(warning->caption, QStringLiteral("Bummer"));
      QVERIFY(State() == loaded);
    }
    // A load is one undo step.
    screen->UndoLast();
    QVERIFY(State() == states[2]);
    QVERIFY(Shown(1131).endsWith(QStringLiteral("sine441_stereo24_48000.flac")));
  }

  void saveSampleRoundTrip() {
    GiveSample(Ramp(777));
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    prompts->files.push_back(path);
    const std::string helpBefore(ctx->helpBar.text());
    Click(1057);
    QCOMPARE(Asked(QStringLiteral("save")).size(), size_t(1));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    QCOMPARE(bytes.size(), size_t(44 + 2 * 777));
    QCOMPARE(std::string(ctx->helpBar.text()), helpBefore);  // the help bar is left as it was
    // Loading it again gives the same frames.
    GiveSample(Ramp(10));
    prompts->files.push_back(path);
    Click(1056);
    QCOMPARE(Played(), Ramp(777));
    // A file that cannot be written: its message, nothing else.
    prompts->files.push_back(dir.filePath(QStringLiteral("no/such/dir/x.wav")));
    Click(1057);
    QCOMPARE(Asked(QStringLiteral("message")).back()->text,
             QStringLiteral("Couldn't save sample\n\n") + dir.filePath(QStringLiteral("no/such/dir/x.wav")) +
                 QStringLiteral("\nNo such file or directory"));
    // (Keys typed into the real file dialogs stay there: tests/ui/screen_keys_test.cpp.)
  }

  // A file dragged onto the screen and let go there; whether the screen took the drag.
  bool DropFile(const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(300, 150);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(screen.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(screen.get(), &drop);
    return drop.isAccepted();
  }

  void droppedWavLoadsLikeLoadSample() {
    QVERIFY(DropFile(Fixture("sine441_mono16_44100.wav")));
    QVERIFY(Current().HasSample());
    QCOMPARE(QString::fromStdString(FixedString(Current().sampleName)),
             QFileInfo(Fixture("sine441_mono16_44100.wav")).absoluteFilePath());
    QVERIFY(Shown(1131).endsWith(QStringLiteral("sine441_mono16_44100.wav")));
    QVERIFY(ShowsHelp(kHelpSampleLoaded));
    QVERIFY(Asked(QStringLiteral("open")).empty());
    // The other kinds Load Sample offers are taken too.
    for (const char* name :
         {"sine441_stereo_44100.ogg", "sine441_mono16_32000.aiff", "sine441_stereo24_48000.flac"}) {
      QVERIFY2(DropFile(Fixture(name)), name);
      QVERIFY2(Shown(1131).endsWith(QString::fromLatin1(name)), name);
      QCOMPARE(Played().size(), size_t(2205));
    }
    // A refused file gives the same message as Load Sample and leaves the sample.
    const SampleState before = State();
    QFile notes(dir.filePath(QStringLiteral("notes.flac")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("These are my notes, not a sample.\n");
    notes.close();
    QVERIFY(DropFile(notes.fileName()));
    QCOMPARE(Asked(QStringLiteral("message")).size(), size_t(1));
    QVERIFY(Asked(QStringLiteral("message"))
                .back()
                ->text.startsWith(QStringLiteral(
                    "Couldn't load sample.\nSonimox reads WAV, AIFF, FLAC and Ogg Vorbis samples")));
    QVERIFY(State() == before);
    // Other files are not taken here (songs and modules go to every screen's drop).
    QVERIFY(!DropFile(QStringLiteral(SONIMOX_FIXTURES "/render_record.txt")));
  }

  void keysPlayMuteOctaveAndCut() {
    GiveSample(Ramp(1000));
    Key(vk::kF1 + 2);
    QCOMPARE(Ed().keyboardBaseNote, 36);
    QVERIFY(ShowsHelp(kHelpKeyboardOctave));
    Key('X');  // two semitones up
    QCOMPARE(ctx->session.engine.channels[0].instrument, 0);
    QCOMPARE(ctx->session.engine.channels[0].note, 38);
    QVERIFY(ctx->session.engine.channels[0].sampleData != nullptr);
    Key(vk::kSpace);
    QCOMPARE(ctx->session.engine.channels[0].instrument, -1);
    QVERIFY(ShowsHelp(kHelpAllMuted));
    // Round robin over the channels in use with "Keyboard Polyphonic".
    ctx->settings.polyphonicKeyboard = 1;
    ctx->session.engine.liveNoteChannel = 0;
    for (int expected : {1, 2, 3, 0}) {
      Key('Z');
      QCOMPARE(ctx->session.engine.lastNoteChannel, expected);
    }
    // MIDI notes of the selected device play the current Instrument too.
    ctx->midi.queue = std::make_shared<MidiEventQueue>();
    ctx->settings.polyphonicKeyboard = 0;
    QVERIFY(pushEvent(*ctx->midi.queue, MidiEvent{0, 0, 0, PackMidiMessage(0x90, 50, 100)}));
    screen->MidiEventsQueued();
    QCOMPARE(ctx->session.engine.channels[0].note, 50);
    QCOMPARE(ctx->session.engine.channels[0].instrument, 0);
    // Delete performs Cut, but not from a dialog in front of the screen.
    Ed().sampleSelection = {0, 500};
    {
      QDialog question(screen.get());
      question.setWindowModality(Qt::ApplicationModal);
      question.show();
      QVERIFY(QTest::qWaitForWindowExposed(&question));
      Key(vk::kDelete);
      QCOMPARE(Played().size(), size_t(1000));
    }
    Key(vk::kDelete);
    QCOMPARE(Played().size(), size_t(500));
    QCOMPARE(Ed().sampleClipboard.size(), size_t(500));
  }
};

QTEST_MAIN(SampleEditorTest)
#include "sample_editor_test.moc"
