// The song layout view, checked on the pixels of its two pictures.
#include <random>

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "edit/layout_selection.h"
#include "edit/pattern_ops.h"
#include "ui/song_layout_view.h"

using namespace sonimox;
namespace colour = sonimox::layout_colour;

namespace {

// White pixels of `image` inside `area`.
int WhitePixels(const QImage& image, QRect area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) == 0xFFFFFFFF) ++n;
  return n;
}

// The pixels `text` sets in white when written at the top left of an area of `size`.
QImage TextMask(const QString& text, int pixelSize, QSize size) {
  QImage mask(size, QImage::Format_RGB32);
  mask.fill(Qt::black);
  QFont font(QStringLiteral("Liberation Mono"));
  font.setPixelSize(pixelSize);
  font.setStyleStrategy(QFont::NoAntialias);
  QPainter p(&mask);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(0, QFontMetrics(font).ascent(), text);
  return mask;
}

// True when the white pixels of `image` in `area` are exactly those of `mask`.
bool ShowsText(const QImage& image, QPoint at, const QImage& mask) {
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if ((mask.pixel(x, y) == 0xFFFFFFFF) != (image.pixel(at.x() + x, at.y() + y) == 0xFFFFFFFF)) return false;
  return true;
}

}  // namespace

class SongLayoutViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Song> song;
  std::unique_ptr<PlaybackEngine> engine;
  std::unique_ptr<EditorState> editor;
  std::unique_ptr<EngineOnlySoundOutput> sound;
  std::unique_ptr<SongDoor> door;
  std::unique_ptr<QWidget> host;
  SongLayoutView* view = nullptr;
  QScrollBar* bar = nullptr;

  const QPoint origin = LayoutOrigin(false);

  ChannelLayout& Lane(int c) { return song->CurrentSubsong().layout[size_t(c)]; }
  // Appends patterns until pattern `last` exists, each named "pat<n>".
  void PatternsUpTo(int last) {
    while (song->PatternCount() <= last) {
      NewPattern(*door);
      RenamePattern(*door, song->PatternCount() - 1, "pat" + std::to_string(song->PatternCount() - 1));
    }
  }
  void Redraw() {
    view->RedrawLayout();
    view->RedrawRuler();
  }
  QRgb LayoutAt(int x, int y) const { return view->layoutImage().pixel(x, y); }
  QRgb RulerAt(int x, int y) const { return view->rulerImage().pixel(x, y); }
  QPoint Client(int pictureX, int pictureY) const { return origin + QPoint(pictureX, pictureY); }

 private slots:
  void init() {
    song = std::make_unique<Song>();
    engine = std::make_unique<PlaybackEngine>(*song);
    editor = std::make_unique<EditorState>();
    sound = std::make_unique<EngineOnlySoundOutput>();
    door = std::make_unique<SongDoor>(*engine, *editor, *sound);
    NewSong(*engine);
    host = std::make_unique<QWidget>();
    host->resize(618, 557);
    view = new SongLayoutView(*door, origin, host.get());
    bar = new QScrollBar(Qt::Horizontal, host.get());
    bar->setGeometry(109, 419, 400, 16);
    view->AttachScrollBar(bar);
    Redraw();
  }

  void placedAboveTheLayoutOriginWithItsRuler() {
    QCOMPARE(origin, QPoint(112, 154));
    QCOMPARE(LayoutOrigin(true), QPoint(192, 214));
    QCOMPARE(view->geometry(), QRect(102, 134, 420, 276));
    QCOMPARE(view->layoutImage().size(), QSize(400, 256));
    QCOMPARE(view->rulerImage().size(), QSize(420, 20));
    // What the window shows is the two pictures, each at its place.
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(10, 20, 400, 256), view->layoutImage());
    QCOMPARE(shown.copy(0, 0, 420, 20), view->rulerImage());
  }

  void newSongShowsDarkEmptyBlocksInEveryLane() {
    for (int c = 0; c < 16; ++c) {
      const int top = 16 * c;
      for (int x = 0; x < 400; ++x) {
        // Below the names: 60 dark columns, then a 4-column gap; the last block is cut at 398.
        const bool block = x % 64 < 60 && x < 399;
        QCOMPARE(LayoutAt(x, top + 14), block ? colour::kEmptyBlock : colour::kBackground);
        QCOMPARE(LayoutAt(x, top + 15), colour::kBackground);  // the separator line
      }
      // Each block carries the name "Empty" from two columns into it, and nothing of it spills.
      const QImage empty = TextMask(QStringLiteral("Empty"), 11, QSize(56, 15));
      for (int x = 0; x < 384; x += 64) {
        QVERIFY2(ShowsText(view->layoutImage(), QPoint(x + 2, top), empty), qPrintable(QString("lane %1 x %2").arg(c).arg(x)));
        QCOMPARE(WhitePixels(view->layoutImage(), QRect(x, top, 2, 15)), 0);
      }
    }
    QCOMPARE(editor->selectedEntry, LayoutEntryRef{});
    QCOMPARE(editor->selectedPattern, -1);
  }

  void newSongRulerShowsTicksNumbersAndMarkers() {
    // Ticks: long ones at every bar, short ones every 16 rows, the last point left out.
    for (int j = 0; j <= 24; ++j) {
      const int x = 10 + 16 * j;
      const int top = j % 4 == 0 ? 11 : 16;
      if (j == 0 || j == 4) continue;  // under the markers
      QCOMPARE(RulerAt(x, top - 1), colour::kRuler);
      for (int y = top; y < 20; ++y) QCOMPARE(RulerAt(x, y), colour::kCursorLine);
    }
    for (int k = 1; k < 7; ++k)
      QVERIFY(ShowsText(view->rulerImage(), QPoint(64 * k, 0), TextMask(QString::number(k), 13, QSize(8, 14))));
    // Start triangle and loop hook at column 0, the end hook one bar later, open to the left.
    QCOMPARE(RulerAt(15, 8), colour::kMarker);  // the start triangle's right corner
    QCOMPARE(RulerAt(5, 8), colour::kMarker);
    QCOMPARE(RulerAt(14, 18), colour::kMarker);  // the loop hook's foot to the right
    QCOMPARE(RulerAt(15, 18), colour::kRuler);   // its last point is left out
    for (int y = 8; y <= 18; ++y) QCOMPARE(RulerAt(74, y), colour::kMarker);
    QCOMPARE(RulerAt(70, 18), colour::kMarker);
    QCOMPARE(RulerAt(69, 18), colour::kRuler);
    QCOMPARE(RulerAt(75, 18), colour::kRuler);
    // The stopped song's position sits at the start position, drawn last in white.
    QCOMPARE(RulerAt(10, 18), colour::kPlaying);
    QCOMPARE(RulerAt(13, 12), colour::kPlaying);
    QCOMPARE(RulerAt(7, 12), colour::kPlaying);
  }

  void rulerClickSetsTheStartPositionToTheSnappedColumn_data() {
    QTest::addColumn<int>("snap");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("row");
    QTest::newRow("snap 64 rounds to the next bar") << 64 << 4 << 0;
    QTest::newRow("snap 8 keeps row 40") << 8 << 3 << 40;
    QTest::newRow("snap 16") << 16 << 3 << 48;
  }
  void rulerClickSetsTheStartPositionToTheSnappedColumn() {
    QFETCH(int, snap);
    QFETCH(int, bar);
    QFETCH(int, row);
    editor->snapValue = snap;
    view->SetScroll(3);
    view->PressAt(Client(100, 100));  // a song cursor first: the ruler click removes it
    QSignalSpy help(view, &SongLayoutView::helpRequested);
    QSignalSpy refresh(view, &SongLayoutView::startPositionSet);
    view->PressAt(Client(40, -10));
    QCOMPARE(song->CurrentSubsong().startBar, bar);
    QCOMPARE(song->CurrentSubsong().startRow, row);
    QCOMPARE(editor->songCursor, LayoutPoint{});
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(help.count(), 1);
    QCOMPARE(help.at(0).at(0).toInt(), 37);
    // The start marker moved there; no cursor line is left in the picture.
    const int x = 10 + 64 * (bar - 3) + row;
    QCOMPARE(RulerAt(x + 5, 8), colour::kMarker);
    for (int c = 0; c < 400; ++c) QVERIFY(LayoutAt(c, 255) != colour::kCursorLine);
  }

  void clickOutsideBothPicturesChangesNoPosition() {
    view->PressAt(Client(40, -21));  // above the ruler
    view->PressAt(Client(400, -10));  // right of the picture's columns
    view->PressAt(Client(40, 0));     // the picture's top row places no cursor
    QCOMPARE(song->CurrentSubsong().startBar, 0);
    QCOMPARE(song->CurrentSubsong().startRow, 0);
    QCOMPARE(editor->songCursor, LayoutPoint{});
  }

  void clickInThePictureSelectsTheBlockAndDrawsTheCursor() {
    PatternsUpTo(3);
    Lane(2)[1] = LayoutEntry{3, 32};
    editor->snapValue = 16;
    QSignalSpy help(view, &SongLayoutView::helpRequested);
    view->PressAt(Client(64 + 21, 2 * 16 + 7));
    QCOMPARE(editor->songCursor, (LayoutPoint{85, 39}));
    QCOMPARE(help.at(0).at(0).toInt(), 36);
    QCOMPARE(editor->selectedEntry, (LayoutEntryRef{2, 1}));
    QCOMPARE(editor->selectedPattern, 3);
    QCOMPARE(editor->cursorOffset, 16);  // snapped column 80, the block starts at 64
    // The block turns cyan, the others of the lane keep their colours; the cursor line is snapped.
    QCOMPARE(LayoutAt(65, 2 * 16 + 14), colour::kCursorBlock);
    QCOMPARE(LayoutAt(91, 2 * 16 + 14), colour::kCursorBlock);
    QCOMPARE(LayoutAt(92, 2 * 16 + 14), colour::kBackground);
    QCOMPARE(LayoutAt(96 + 10, 2 * 16 + 14), colour::kEmptyBlock);
    for (int y = 0; y < 256; ++y) QCOMPARE(LayoutAt(80, y), colour::kCursorLine);
  }

  void selectionAgreesWithTheOperationsHitTest() {
    PatternsUpTo(5);
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
      for (int c = 0; c < 16; ++c)
        for (LayoutEntry& e : Lane(c))
          e = LayoutEntry{int16_t(rng() % 6), int16_t(1 + rng() % 64)};
      editor->layoutScroll = int(rng() % 20);
      editor->snapValue = 8 << (rng() % 4);
      for (int probe = 0; probe < 30; ++probe) {
        editor->songCursor = LayoutPoint{int(rng() % 402) - 1, int(rng() % 258) - 1};
        view->RedrawLayout();
        EditorState expected = *editor;
        UpdateLayoutSelection(*song, expected);
        QCOMPARE(editor->selectedEntry, expected.selectedEntry);
        QCOMPARE(editor->selectedPattern, expected.selectedPattern);
        if (!expected.selectedEntry.IsNone()) QCOMPARE(editor->cursorOffset, expected.cursorOffset);
      }
    }
  }

  void tailOfAnEntryFromTheLeftHasNoNameAndSelectsNoEntry() {
    PatternsUpTo(2);
    Lane(0)[0] = LayoutEntry{0, 48};
    Lane(0)[1] = LayoutEntry{2, 64};  // rows 48..111: its tail reaches columns 0..43 of bar 1
    view->SetScroll(1);
    view->PressAt(Client(20, 7));
    QCOMPARE(editor->selectedPattern, 2);
    QCOMPARE(editor->selectedEntry, LayoutEntryRef{});
    QCOMPARE(LayoutAt(0, 7), colour::kCursorLine);  // snapped to the bar start
    for (int x = 1; x < 44; ++x) QCOMPARE(LayoutAt(x, 7), colour::kCursorBlock);
    for (int x = 44; x < 48; ++x) QCOMPARE(LayoutAt(x, 7), colour::kBackground);
    QCOMPARE(LayoutAt(48, 14), colour::kEmptyBlock);  // the next entry starts at column 48
    view->PressAt(Client(20, 16 + 7));                 // not this lane
    view->RedrawLayout();
    QCOMPARE(WhitePixels(view->layoutImage(), QRect(0, 0, 44, 15)), 0);
    QCOMPARE(LayoutAt(20, 7), colour::kBlock);
  }

  void longNamesAreClippedToTheirBlock() {
    PatternsUpTo(1);
    RenamePattern(*door, 1, "WWWWWWWWWWWWWWWW");
    Lane(5)[0] = LayoutEntry{1, 16};  // a block of 12 columns, the name may reach column 13
    view->RedrawLayout();
    QVERIFY(WhitePixels(view->layoutImage(), QRect(2, 80, 12, 15)) > 0);
    QCOMPARE(WhitePixels(view->layoutImage(), QRect(14, 80, 2, 15)), 0);
    QCOMPARE(LayoutAt(16, 94), colour::kEmptyBlock);  // the next block follows at column 16
  }

  void doubleClickOpensOnlyPatternsOtherThanZero() {
    PatternsUpTo(3);
    Lane(0)[1] = LayoutEntry{3, 64};
    QSignalSpy opened(view, &SongLayoutView::patternOpened);
    view->PressAt(Client(20, 7));  // a block of pattern 0
    view->DoubleClick();
    QCOMPARE(opened.count(), 0);
    view->PressAt(Client(90, 7));
    view->DoubleClick();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toInt(), 3);
    QCOMPARE(song->currentPattern, 3);
  }

  void draggingTheThumbTo255ShowsBars248To254() {
    bar->setSliderDown(true);
    bar->setSliderPosition(255);
    QCOMPARE(editor->layoutScroll, 0);  // the live track leaves the view
    bar->setSliderDown(false);
    QCOMPARE(editor->layoutScroll, 248);
    QCOMPARE(bar->value(), 248);
    for (int k = 0; k < 7; ++k)
      QVERIFY(ShowsText(view->rulerImage(), QPoint(64 * k, 0), TextMask(QString::number(248 + k), 13, QSize(30, 14))));
    QCOMPARE(editor->songCursor, (LayoutPoint{0, 0}));
  }

  void scrollStepsMoveByBarsAndClamp() {
    editor->songCursor = LayoutPoint{30, 30};
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(editor->layoutScroll, 8);
    QCOMPARE(editor->songCursor, (LayoutPoint{0, 0}));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(editor->layoutScroll, 7);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(editor->layoutScroll, 0);
    QCOMPARE(bar->value(), 0);
    view->SetScroll(248);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(editor->layoutScroll, 248);
    QCOMPARE(bar->value(), 248);
    // The cursor (0, 0) shows its line at the left edge and selects nothing.
    QCOMPARE(editor->selectedEntry, LayoutEntryRef{});
    QCOMPARE(LayoutAt(0, 100), colour::kCursorLine);
  }

  void followingPlaybackJumpsToThePlayingBar() {
    song->CurrentSubsong().endBar = 200;
    PlaySong(*engine, 0);
    auto tickToBar = [&](int target) {
      while (engine->songBar < target) EngineTick(*engine);
    };
    tickToBar(3);
    view->FollowPlayback();
    QCOMPARE(editor->layoutScroll, 0);  // still among the six visible bars
    const int x = 10 + 64 * 3 + engine->songRow;
    QCOMPARE(RulerAt(x + 3, 12), colour::kPlaying);
    tickToBar(6);
    view->FollowPlayback();
    QCOMPARE(editor->layoutScroll, 6);
    QCOMPARE(bar->value(), 6);
    // Scrolling away by hand lasts until the next tick of the follow timer.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(editor->layoutScroll, 14);
    view->FollowPlayback();
    QCOMPARE(editor->layoutScroll, 6);
    StopSong(*engine);
  }

  void laneOfEightRowEntriesEndsAtBar32() {
    PatternsUpTo(1);
    for (LayoutEntry& e : Lane(4)) e = LayoutEntry{1, 8};
    view->SetScroll(30);
    view->RedrawLayout();
    const int top = 4 * 16;
    for (int x = 0; x < 128; ++x) QCOMPARE(LayoutAt(x, top + 14), x % 8 < 4 ? colour::kBlock : colour::kBackground);
    for (int x = 128; x < 400; ++x)
      for (int y = top; y < top + 16; ++y) QCOMPARE(LayoutAt(x, y), colour::kBackground);
    QCOMPARE(LayoutAt(10, top + 16 + 14), colour::kEmptyBlock);  // the lane below as usual
    view->SetScroll(40);
    view->RedrawLayout();
    for (int x = 0; x < 400; ++x)
      for (int y = top; y < top + 16; ++y) QCOMPARE(LayoutAt(x, y), colour::kBackground);
    QCOMPARE(LayoutAt(10, top - 2), colour::kEmptyBlock);
  }
};

QTEST_MAIN(SongLayoutViewTest)
#include "song_layout_view_test.moc"
