// Every screen on a screen of twice the pixel density (QT_SCALE_FACTOR=2): the pictures are composed
// at the device pixel ratio, so their text is drawn at full resolution, not blown up from a picture
// of half the size, and their one-pixel lines cover whole logical pixels.
#include <QLabel>
#include <QtTest>

#include "edit/layout_selection.h"
#include "edit/replace_song.h"
#include "edit/sample_load.h"
#include "ui/app_context.h"
#include "ui/editor_screen.h"
#include "ui/instrument_editor.h"
#include "ui/pattern_editor.h"
#include "ui/pattern_grid_view.h"
#include "ui/sample_display.h"
#include "ui/sample_editor.h"
#include "ui/screen_switcher.h"
#include "ui/scripted_prompts.h"
#include "ui/song_editor.h"
#include "ui/wave_display.h"

using namespace sonimox;

namespace {

// Whether some aligned 2 x 2 block of device pixels holds more than one colour: a picture drawn at
// half the size and blown up has none.
bool HasDetailFinerThanALogicalPixel(const QImage& image, QRect logical) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = logical.top(); y <= logical.bottom(); ++y)
    for (int x = logical.left(); x <= logical.right(); ++x) {
      const QRgb c = rgb.pixel(2 * x, 2 * y);
      if (rgb.pixel(2 * x + 1, 2 * y) != c || rgb.pixel(2 * x, 2 * y + 1) != c ||
          rgb.pixel(2 * x + 1, 2 * y + 1) != c)
        return true;
    }
  return false;
}

// The picture is made at ratio 2 for its logical size.
void CheckDensity(const QImage& picture, QSize logical) {
  QCOMPARE(picture.devicePixelRatio(), 2.0);
  QCOMPARE(picture.size(), logical * 2);
}

// The four device pixels of logical pixel (x, y).
bool LogicalPixelIs(const QImage& picture, int x, int y, QRgb colour) {
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      if (picture.pixel(2 * x + dx, 2 * y + dy) != colour) return false;
  return true;
}

}  // namespace

class HighDensityTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<EditorScreen> screen;

  template <class T>
  T& Open(ScreenId id) {
    screen = CreateScreen(*ctx, id);
    screen->OpenScreen();
    screen->show();
    if (!QTest::qWaitForWindowExposed(screen.get())) qFatal("screen not shown");
    QTest::qWait(100);  // the help bar's first frames
    return *dynamic_cast<T*>(screen.get());
  }

 private slots:
  void init() {
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    ctx = std::make_unique<AppContext>();
    ctx->prompts = std::make_unique<ScriptedPrompts>();
    ctx->shell.splashPending = 0;
    ctx->helpBar.Create(16);
    Song song;
    NewSong(song);
    InstallDefaultArpeggioTables(song);
    song.patternNames = {"Empty", "Lead riff", "Bassline"};
    song.patterns.assign(song.patternNames.size() * kPatternRows, PatternCell{});
    song.Cell(1, 0) = PatternCell{60, 0, 1, 0, 0};
    song.subsongs[0].layout[0][0] = LayoutEntry{1, 64};
    song.currentPattern = 1;
    ReplaceSong(ctx->session.door, std::move(song), {.restartSound = false});
  }
  void cleanup() {
    if (screen) screen->CloseScreen();
    screen.reset();
    ctx.reset();
  }

  void songEditorPicturesAndHelpBarAreDrawnAtTheRatio() {
    auto& editor = Open<SongEditor>(kSongEditor);
    ctx->session.editor.songCursor = LayoutPoint{100, 20};
    editor.SongChanged();
    const QImage& layout = editor.layoutView()->layoutImage();
    CheckDensity(layout, {400, 256});
    QCOMPARE(editor.layoutView()->rulerImage().devicePixelRatio(), 2.0);
    QVERIFY(HasDetailFinerThanALogicalPixel(layout, QRect(0, 0, 64, kLaneHeight)));  // "Lead riff"
    QVERIFY(HasDetailFinerThanALogicalPixel(editor.layoutView()->rulerImage(),
                                            QRect(0, 0, 60, 10)));  // bar numbers
    // The cursor line is one logical pixel wide: both device columns, every row.
    const int column = SnapColumn(100, ctx->session.editor.snapValue);
    for (int y : {0, 100, 255}) QVERIFY(LogicalPixelIs(layout, column, y, layout_colour::kCursorLine));
    QVERIFY(!LogicalPixelIs(layout, column + 1, 100, layout_colour::kCursorLine));

    CheckDensity(editor.helpBarImage(), HelpBarArea(false).size());
    QVERIFY(HasDetailFinerThanALogicalPixel(editor.helpBarImage(), QRect(0, 0, 200, 17)));
    // The whole window, controls and pictures, at the ratio; the artwork too.
    const QPixmap shot = editor.grab();
    QCOMPARE(shot.devicePixelRatio(), 2.0);
    QVERIFY(HasDetailFinerThanALogicalPixel(shot.toImage(), QRect(112, 154, 64, 16)));
    bool artwork = false;
    for (const QLabel* label : editor.findChildren<QLabel*>())
      if (!label->pixmap().isNull()) artwork |= label->pixmap().devicePixelRatio() == 2.0;
    QVERIFY(artwork);
  }

  void patternGridIsDrawnAtTheRatio() {
    auto& editor = Open<PatternEditor>(kPatternEditor);
    const QImage& grid = editor.gridView()->image();
    QCOMPARE(grid.devicePixelRatio(), 2.0);
    QVERIFY(HasDetailFinerThanALogicalPixel(grid, QRect(0, 0, 200, 60)));
  }

  void waveAndSampleDisplaysKeepOneLogicalPixelLines() {
    {
      auto& editor = Open<InstrumentEditor>(kInstrumentEditor);
      const QImage& wave = editor.waveDisplay()->picture();
      CheckDensity(wave, {256, 256});
      // A silent wave is the middle row in white, logical pixel by logical pixel.
      int white = 0;
      for (int y = 0; y < 256; ++y) white += LogicalPixelIs(wave, 10, y, 0xFFFFFFFF);
      QCOMPARE(white, 1);
      cleanup();
      init();
    }
    std::vector<int16_t> frames(4000);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = int16_t((i % 100) * 300 - 15000);
    LoadSampleFrames(ctx->session.door, 0, std::move(frames), "saw.wav");
    auto& editor = Open<SampleEditor>(kSampleEditor);
    const QImage& display = editor.display()->image();
    CheckDensity(display, {578, 240});
    // Lines and the selection band cover whole logical pixels; the wave is there.
    QVERIFY(!HasDetailFinerThanALogicalPixel(display, QRect(0, 0, 578, 240)));
    int wave = 0;
    for (int y = 0; y < 240; ++y) wave += LogicalPixelIs(display, 300, y, sample_colour::kWave);
    QVERIFY(wave > 0);
  }
};

int main(int argc, char** argv) {
  // Before the application exists: every screen of the offscreen platform at twice the density.
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  HighDensityTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "high_density_test.moc"
