// The help bar: the message table, the text buffer, the 96-step cross-fade, the disabled state.
#include <set>
#include <string>
#include <vector>

#include <QTest>

#include "ui/help_bar.h"
#include "ui/help_messages.h"

using namespace sonimox;

namespace {

struct FirstLine {
  int index;
  int lines;
  const char* first;
};
// Index, number of lines and first line of every message.
const FirstLine kTable[] = {
    {0, 2, "Now playing the selected pattern..."},
    {1, 1, "Music stopped."},
    {2, 2, "Welcome to the Pattern Editor..."},
    {3, 2, "Welcome to the Song Editor..."},
    {4, 2, "Welcome to the Instrument Editor..."},
    {5, 2, "Welcome to the Sample Editor..."},
    {6, 3, "Now playing the song..."},
    {7, 1, "Created a new and empty pattern."},
    {8, 1, "Pattern deleted."},
    {9, 4, "Please enter a new name for this pattern..."},
    {10, 4, "Please enter a new name for this pattern..."},
    {11, 1, "All pattern modifications will now have a hold on this instrument."},
    {12, 3, "Edit mode enabled. Click again to disable..."},
    {13, 3, "Edit mode disabled. Click again to enable..."},
    {14, 1, "Pattern loaded. It is located at the end of your patternlist."},
    {15, 3, "Pattern saved..."},
    {16, 1, "Cleared the contents of the current pattern."},
    {17, 2, "All the instruments used in this pattern have been replaced..."},
    {18, 1, "The pattern has been copied to the clipboard."},
    {19, 1, "The contents of the clipboard have been pasted into the current pattern."},
    {20, 1, "All notes have been lowered by 1 note."},
    {21, 1, "All notes have been lifted by 1 note."},
    {22, 1, "All notes have been lowered by 1 octave."},
    {23, 1, "All notes have been lifted by 1 octave."},
    {24, 3, "Every second note has been deleted, starting with the second note..."},
    {25, 3, "Every second note has been deleted, starting with the first note..."},
    {26, 1, "Make sure everything is saved before exiting."},
    {27, 3, "The quantize value is used when you record your notes 'live'..."},
    {28, 3, "Please set all your preferences here..."},
    {29, 1, "Please read with care."},
    {30, 3, "Select a pattern to break first..."},
    {31, 1, "Pattern has been broken."},
    {32, 1, "Select a pattern to delete first."},
    {33, 2, "Pattern has been removed from the song layout..."},
    {34, 1, "Select the insertion point first."},
    {35, 2, "Pattern has been inserted..."},
    {36, 2, "After selecting a pattern you can choose insert, delete or break..."},
    {37, 1, "You have set the starting position of the song."},
    {38, 3, "The new snap value has been set..."},
    {39, 2, "The new pattern length has been set..."},
    {40, 1, "All sound has been muted."},
    {41, 1, "You have changed the keyboard play octave."},
    {42, 1, "You have changed the keyboard play octave."},
    {43, 1, "Started playback of the song."},
    {44, 1, "Playback stopped."},
    {45, 1, "Pause toggles between pause and continue."},
    {46, 1, "Type a new name for this pattern."},
    {47, 1, "You can also use the cursor keys to browse through the patternlist."},
    {48, 3, "The new groove has been set..."},
    {49, 3, "The new songspeed has been set..."},
    {50, 2, "The song position is the place where the song will start..."},
    {51, 3, "This button toggles between a muted channel and an active one..."},
    {52, 2, "All channels have been muted except for the selected one..."},
    {53, 2, "Be sure to save all your current work before clearing all..."},
    {54, 2, "Deleting the current subsong will only remove the subsong..."},
    {55, 1, "Enter a new name for the current selected subsong."},
    {56, 3, "The song has been saved to disk..."},
    {57, 3, "The song has been loaded..."},
    {58, 1, "You have selected an other subsong."},
    {59, 2, "The end position of the song has been changed..."},
    {60, 2, "The loop position of the song has been changed..."},
    {61, 2, "A new subsong has been added to the song..."},
    {62, 2, "When you enable the songloop flag..."},
    {63, 2, "You have changed the number of available channels..."},
    {64, 3, "The echo parameter of a channel sets the echo level..."},
    {65, 3, "This specifies the time before the output is heard as an echo..."},
    {66, 2, "This is the percentage of output amplification..."},
    {67, 2, "Mugician is a popular music format from the Amiga computer..."},
    {68, 3, "The current waveform has been downsampled..."},
    {69, 3, "The current waveform has been upsampled..."},
    {70, 2, "The current wave has been replaced by a preset wave..."},
    {71, 2, "You have set a new effect for this instrument..."},
    {72, 3, "The 'Reset Effect' setting is used when a new note is played..."},
    {73, 3, "The 'Reset Wave' setting is used to restore a wave when a note is played..."},
    {74, 3, "The current waveform has been mirrored over its horizontal axis..."},
    {75, 3, "The current waveform has been mirrored over it's vertical axes..."},
    {76, 1, "The current waveform has been amplified by 10 percent."},
    {77, 1, "The current waveform has been softened by 10 percent."},
    {78, 1, "Random deviations have been applied to the current waveform."},
    {79, 1, "The contents of the clipboard have replaced the current waveform."},
    {80, 2, "The current waveform has been moved to the left by one position..."},
    {81, 2, "The current waveform has been moved to the right by one position..."},
    {82, 1, "The current waveform has been smoothed."},
    {83, 1, "The current waveform has been copied to the clipboard."},
    {84, 1, "The current waveform has been saved to disk."},
    {85, 1, "The waveform has been loaded."},
    {86, 1, "The instrument has been loaded and appended to the end of your list."},
    {87, 1, "The instrument has been saved to disk."},
    {88, 1, "Please type a new name for the current instrument."},
    {89, 2, "The instrument has been removed from memory..."},
    {90, 1, "A new instrument has been created and appended to the end of your list."},
    {91, 2, "By typing on your keyboard or connected MIDI equipment..."},
    {92, 2, "The instrument no longer shares its sampledata with another one..."},
    {93, 2, "The associated sampledata has been removed..."},
    {94, 3, "The mastervolume is the main volume slider for the instrument..."},
    {95, 3, "The main waveform is the waveform that you will actually hear..."},
    {96, 3, "The wavelength determines how much of the wave is played..."},
    {97, 3, "The AM looppoint is the point in the waveform where the volume continues..."},
    {98, 3, "The AM spd is the traversion speed of the volume wave..."},
    {99, 4, "The AM wave is the wave used to modulate the volume of the instrument..."},
    {100, 3, "Fine-tuning allows you to precisely tune the instrument..."},
    {101, 2, "The FM delay is the amount of time after playing a note..."},
    {102, 3, "The FM looppoint is the point in the waveform where the freq. continues..."},
    {103, 3, "The FM spd is the traversion speed of the frequency wave..."},
    {104, 4, "The FM wave is the wave used to modulate the frequency of the instrument..."},
    {105, 5, "An arpeggio is a rapid succession of notes..."},
    {106, 5, "An arpeggio is a rapid succession of notes..."},
    {107, 2, "Four effects are available per instrument..."},
    {108, 3, "The destination waveform is the waveform where the result of the effect..."},
    {109, 3, "The source waveform is the waveform used as source for the effect..."},
    {110, 2, "This parameter sets the speed of the effect for some effects..."},
    {111, 2, "This is an effect-specific parameter..."},
    {112, 2, "If the oscillation wave and speed have also been set..."},
    {113, 3, "This waveform can be used to modulate one of the effect parameters..."},
    {114, 2, "The oscillation speed sets the traversion speed of the oscillation wave..."},
    {115, 2, "The current waveform has been moved upwards by 1 position..."},
    {116, 2, "The current waveform has been moved downwards by 1 position..."},
    {117, 3, "The pan looppoint is the point in the wavef. where the panorama continues..."},
    {118, 3, "The pan spd is the speed with which the panorama wave is traversed..."},
    {119, 4, "The pan wave is the wave used to modulate the panorama of the instrument..."},
    {120, 1, "The waveform from the clipboard has been mixed into the current waveform."},
    {121, 1, "The current sample has been smoothened out."},
    {122, 3, "The bidirectional loopflg determines how a sample is looped..."},
    {123, 1, "The selected part of the sample has been copied to the clipboard."},
    {124, 1, "The selected part of the sample has been cut to the clipboard."},
    {125, 2, "The endpoint of a sample specifies where the sample should stop playing..."},
    {126, 1, "The sample has been loaded."},
    {127, 3, "The loopflg determines wether or not a sample should loop..."},
    {128, 2, "The looppoint of a sample specifies where the sample playback repeats..."},
    {129, 2, "The 'loop' of the sample has been recalculated..."},
    {130, 2, "The mix percentage determines how strongly the sample will be mixed in..."},
    {131, 2, "The sample from the clipboard has been mixed with the current sample..."},
    {132, 3, "The sample from the clipboard has been pasted into the sample..."},
    {133, 4, "The sample end has been set to the selected fraction of the samplelength..."},
    {134, 4, "The sample loop has been set to the selected fraction of the samplelength..."},
    {135, 4, "The sample start has been set to the selected fraction of the samplelength..."},
    {136, 1, "The selected range has been reversed."},
    {137, 4, "Searching a looppoint let's Sonimox compute the next available looppoint..."},
    {138, 1, "The entire sample has been selected."},
    {139, 1, "The sample in between the loop- and the endpoint has been selected."},
    {140, 1, "The selection has been canceled."},
    {141, 1, "The sampledisplay now shows the entire sample."},
    {142, 1, "The selection has been zoomed in to fit the entire sampledisplay."},
    {143, 1, "The startpoint of a sample specifies where the sample will start."},
    {144, 2, "The selected range of the sample has been zeroed..."},
    {145, 1, "The sampledisplay shows a zoomed in portion of previous view."},
    {146, 1, "The sampledisplay shows a zoomed out portion of previous view."},
    {147, 1, "Rightclicking in the sampledisplay will now set the sample startpoint."},
    {148, 1, "Rightclicking in the sampledisplay will now set the sample looppoint."},
    {149, 1, "Rightclicking in the sampledisplay will now set the sample endpoint."},
    {150, 3, "When you share the sampledata of another instrument it is memoryfriendly..."},
    {151, 2, "The selection has been amplified byt the specified percentage..."},
    {152, 2, "This percentage is used to specify how much the sample will be amplified..."},
    {153, 1, "The last used selection has been reselected."},
    {154, 2, "This setting determines how much samples will be affected..."},
    {155, 1, "You need to specify a selection first."},
    {156, 1, "There is nothing in the clipboard."},
    {157, 3, "When a channel is active, Sonimox will monitor incoming MIDI events..."},
    {158, 3, "This number represents the number of reserved channels by Sonimox..."},
    {159, 4, "Checking the ctrlchng flag, allows control changes to come though..."},
    {160, 3, "The instrument you have selected will be used to play incoming notes..."},
    {161, 4, "Checking the pgmchng flag, allows program changes to come through..."},
    {162, 3, "The current MIDI device has been changed..."},
    {163, 2, "This parameter specifies the amount of echo these channels should have..."},
    {164, 2, "This parameter sets the time before the echoing begins..."},
    {165, 2, "This is the percentage with which the output has to be amplified..."},
    {166, 3, "Welcome to the MIDI module..."},
    {167, 1, "All channels have been reset to the enabled state."},
    {168, 4, "You have set the number of seconds for the 'Render to disk' option..."},
};

// Builds the 80-character row that the help text stores for every line except the last. resize
// pads short strings with spaces and would cut longer ones to 80.
std::string Padded(std::string s) {
  s.resize(80, ' ');
  return s;
}

// The distinct colours of a frame.
std::set<QRgb> Colours(const QImage& frame) {
  // A set gives each colour once, so a test can compare against the exact greys it expects,
  // whatever the number of pixels of each.
  std::set<QRgb> colours;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) colours.insert(frame.pixel(x, y) & 0xFFFFFF);
  // The mask drops the alpha byte, so frames of any QImage format compare on RGB alone.
  return colours;
}

// The colour a frame shows for one help grey level, masked like the pixels in Colours so the two
// can be compared.
QRgb Grey(int level) { return qRgb(HelpGrey(level), HelpGrey(level), HelpGrey(level)) & 0xFFFFFF; }

// Advances the bar by n timer steps that are neither forced paints nor disabled. Frame may start
// as a null image: each test reads back whatever the ticks have drawn into it.
void TickTimes(HelpBar& bar, QImage& frame, int n) {
  for (int i = 0; i < n; ++i) bar.Tick(false, false, frame);
}

}  // namespace

// Unit tests of the help bar: the static message table, the line layout of free text, and how
// Show, Tick and the enabled state move and draw the cross-fade.
class HelpBarTest : public QObject {
  Q_OBJECT
 private slots:
  // Checks the table above against the library, entry by entry. The size check comes first, so
  // that a message missing from kTable is also caught.
  void everyMessageHasItsFirstLineAndLineCount() {
    QCOMPARE(int(std::size(kTable)), kHelpMessageCount);
    for (const FirstLine& m : kTable) {
      QCOMPARE(HelpMessageLines(m.index), m.lines);
      QCOMPARE(HelpMessageLine(m.index, 0), std::string(m.first));
    }
  }

  // A message's text is its lines in a row. Each line is at most 80 characters, and every line but
  // the last is padded to exactly 80, so line l starts at character l*80.
  void messagesFitTheBar() {
    for (int i = 0; i < kHelpMessageCount; ++i) {
      const std::string text = HelpMessageText(i);
      // The message index is the failure text, so a failing message is named in the report.
      QVERIFY2(text.size() <= size_t(kHelpMessageMaxLength), qPrintable(QString::number(i)));
      const int lines = HelpMessageLines(i);
      for (int l = 0; l < lines; ++l) {
        const std::string line = HelpMessageLine(i, l);
        // The failure text "i/l" names the message and the line within it.
        QVERIFY2(!line.empty() && line.size() <= 80, qPrintable(QStringLiteral("%1/%2").arg(i).arg(l)));
        // Every line but the last is padded to 80; the last one is not.
        QCOMPARE(text.substr(size_t(l) * 80, l + 1 < lines ? 80 : std::string::npos),
                 l + 1 < lines ? Padded(line) : line);
      }
    }
    // Indexes outside 0..kHelpMessageCount-1, on either side, give an empty text rather than
    // failing.
    QCOMPARE(HelpMessageText(-1), std::string());
    QCOMPARE(HelpMessageText(169), std::string());
  }

  // Free text wraps at words within the 77 characters the bar shows of a line.
  void freeTextIsLaidOutInLinesTheBarShowsInFull() {
    // A word of 100 characters is longer than any visible line, so the layout has to break inside
    // it.
    const std::string word100(100, 'w');
    // Each case pairs an input with the lines the bar should show. The expected buffer is built
    // from them with the same padding rule that the message texts use.
    const struct {
      std::string text;
      std::vector<std::string> lines;
    } cases[] = {
        {"Undone: Tempo", {"Undone: Tempo"}},
        {"  two   spaces  ", {"two spaces"}},
        {"The sound timer runs at normal priority: real-time scheduling was refused, so a busy machine may "
         "cause dropouts at low latency.",
         {"The sound timer runs at normal priority: real-time scheduling was refused, so",
          "a busy machine may cause dropouts at low latency."}},
        {"Autosave failed: /home/someone/" + word100 + ": No space left on device",
         {"Autosave failed:", "/home/someone/" + word100.substr(0, 63),
          word100.substr(63) + ": No space left on device"}},
        {"", {}},
    };
    // Cases: runs of spaces collapse and the ends are trimmed; a line breaks before the word that
    // would pass the visible width. A word too long for any line is cut at that width. For
    // example, "/home/someone/" (14 characters) plus 63 w's makes 77, and the other 37 w's start
    // the next line. An empty text gives an empty buffer.
    for (const auto& c : cases) {
      std::string expected;
      for (size_t i = 0; i < c.lines.size(); ++i) {
        // Guards the expectations themselves, so that no case expects a line wider than the bar
        // shows.
        QVERIFY(c.lines[i].size() <= size_t(kHelpVisibleWidth));
        expected += i + 1 < c.lines.size() ? Padded(c.lines[i]) : c.lines[i];
      }
      // Compares whole buffers, so a wrong break and wrong padding fail alike.
      QCOMPARE(HelpBarLines(c.text), expected);
    }
  }

  // Checks chosen later lines word for word, since the table above only checks each message's
  // first line.
  void givenFullTextsAreKept() {
    QCOMPARE(HelpMessageLine(28, 2), std::string("but you'll have a bigger chance hearing clicks due to buffer underrun."));
    QCOMPARE(HelpMessageLine(159, 3),
             std::string("Sonimox interpets control changes as dynamic instrument parameter changes."));
    QCOMPARE(HelpMessageLine(166, 2),
             std::string("Sonimox will respond to incoming MIDI messages just like your other synths!"));
  }

  // Show puts the line that was visible at offset 0 and the message's first line at offset 80,
  // starting at step 80. So 16 ticks are needed before the message is current: 15 ticks bring it
  // to step 95, and the 16th wraps to step 0 with offset 80.
  void showPutsTheVisibleLineBeforeTheMessage() {
    HelpBar bar;
    bar.Create(16);
    QImage frame;
    bar.Show(HelpId(1));
    TickTimes(bar, frame, 16);  // steps 81..95, then the message's line is current
    QCOMPARE(bar.offset(), 80);
    QCOMPARE(bar.step(), 0);
    QCOMPARE(std::string(bar.Line(bar.offset())), Padded("Music stopped."));

    // Two messages within one tick: the second fades in from the line that was visible.
    bar.Show(HelpId(3));
    bar.Show(HelpId(2));
    // Message 3 is dropped entirely. Offsets 80 and 160 hold message 2's two lines, and 240 is
    // blank padding.
    QCOMPARE(bar.step(), 80);
    QCOMPARE(bar.offset(), 0);
    QCOMPARE(std::string(bar.Line(0)), Padded("Music stopped."));
    QCOMPARE(std::string(bar.Line(80)), Padded("Welcome to the Pattern Editor..."));
    QCOMPARE(std::string(bar.Line(160)), Padded(HelpMessageLine(2, 1)));
    QCOMPARE(std::string(bar.Line(240)), std::string(80, ' '));
  }

  // Step count: 16 ticks leave step 0 at offset 80. The paint tick makes it step 1, and 95 more
  // ticks bring the wrap to step 0 at offset 160, the blank line after the one-line message.
  void oneLineMessageFadesToBlank() {
    HelpBar bar;
    bar.Create(16);
    QImage frame;
    bar.Show(HelpId(1));
    TickTimes(bar, frame, 16);
    // Only two greys: 0 for the text and 15 for the background.
    QVERIFY(bar.Tick(true, false, frame));  // a paint pass shows the line in black
    QCOMPARE(Colours(frame), (std::set<QRgb>{Grey(0), Grey(15)}));
    TickTimes(bar, frame, 95);  // the next cross-fade ends on a blank line
    QCOMPARE(bar.offset(), 160);
    QVERIFY(bar.Tick(true, false, frame));
    // Only the background grey remains: the line at offset 160 is blank.
    QCOMPARE(Colours(frame), std::set<QRgb>{Grey(15)});
    // Blank lines go on until the offset reaches 800, and stay there.
    TickTimes(bar, frame, 96 * 20);
    QCOMPARE(bar.offset(), kHelpLastOffset);
  }

  // Fading from a blank line needs no ramp: after 15 ticks, at step 95, the frame holds only black
  // text and the background.
  void crossFadeUsesTheRampLevels() {
    HelpBar bar;
    bar.Create(16);
    QImage frame;
    bar.Show(HelpId(3));  // the blank start line fades into "Welcome to the Song Editor..."
    TickTimes(bar, frame, 15);
    QCOMPARE(bar.step(), 95);
    QCOMPARE(Colours(frame), (std::set<QRgb>{Grey(0), Grey(15)}));  // next line black, current white

    // One line fading into another: both greys of the step are drawn.
    TickTimes(bar, frame, 1 + 80);  // steps 0..80 draw nothing
    // At each step one line is drawn in grey level and the other in 15-level. A grey equal to the
    // background (15) cannot be told apart, so it is excused; no third grey may appear.
    for (int step = 81; step <= 95; ++step) {
      QVERIFY(bar.Tick(false, false, frame));
      QCOMPARE(bar.step(), step);
      const int level = HelpRampLevel(step);
      const std::set<QRgb> colours = Colours(frame);
      QVERIFY2(colours.count(Grey(level)) || level == 15, qPrintable(QString::number(step)));
      QVERIFY2(colours.count(Grey(15 - level)) || level == 0, qPrintable(QString::number(step)));
      for (QRgb c : colours)
        QVERIFY2(c == Grey(level) || c == Grey(15 - level) || c == Grey(15), qPrintable(QString::number(step)));
    }
  }

  // The frame is pre-filled red so that a tick which draws nothing can be told apart from one that
  // paints the blank background.
  void stillStepsDrawOnlyWhenForced() {
    HelpBar bar;
    bar.Create(16);
    QImage frame(601, 17, QImage::Format_RGB32);
    frame.fill(Qt::red);
    // On a blank bar with nothing to fade, an unforced tick leaves the frame untouched and returns
    // false.
    QVERIFY(!bar.Tick(false, false, frame));  // step 1 of a blank bar
    QCOMPARE(frame.pixel(0, 0) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFFu);
    // A forced tick draws the full 601x17 area in the background grey and still counts as a step.
    QVERIFY(bar.Tick(true, false, frame));
    QCOMPARE(bar.step(), 2);  // a paint pass also advances a step
    QCOMPARE(Colours(frame), std::set<QRgb>{Grey(15)});
  }

  // Show starts at step 80, so three ticks give step 83, part-way through the fade.
  void disablingBlanksOnceAndReenablingResumes() {
    HelpBar bar;
    bar.Create(16);
    QImage frame;
    bar.Show(HelpId(26));
    TickTimes(bar, frame, 3);
    QCOMPARE(bar.step(), 83);
    // The first disabled tick returns true and paints the area blank; drawnEnabled then records
    // that the bar is shown as disabled.
    QVERIFY(bar.Tick(false, true, frame));  // blanks the bar once
    QCOMPARE(Colours(frame), std::set<QRgb>{Grey(15)});
    QVERIFY(!bar.drawnEnabled());
    frame.fill(Qt::red);  // whatever the screen shows there is left alone
    // Later disabled ticks return false, even when forced, and leave the frame alone. The step
    // also stays at 83: a disabled bar does not advance.
    QVERIFY(!bar.Tick(false, true, frame));
    QVERIFY(!bar.Tick(true, true, frame));
    QCOMPARE(frame.pixel(5, 5) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFFu);
    QCOMPARE(bar.step(), 83);
    // The first enabled tick after that draws again, though not forced, and resumes from step 83.
    QVERIFY(bar.Tick(false, false, frame));  // the animation goes on where it stood
    QCOMPARE(bar.step(), 84);
    QVERIFY(bar.drawnEnabled());
  }

  // Before Create, a tick draws nothing, even when forced, and the step stays where Show put it.
  void withoutFontNothingIsDrawn() {
    HelpBar bar;
    QImage frame;
    // Show works before Create: it sets step 80 without a font.
    bar.Show(HelpId(1));
    QVERIFY(!bar.Tick(true, false, frame));
    QCOMPARE(bar.step(), 80);
    bar.Create(16);
    // After Delete, even the one-time disabled blanking does not happen; Tick returns false.
    bar.Delete();
    QVERIFY(!bar.Tick(true, true, frame));
  }

  // The flag moves the bar but keeps it 601 by 17, the size the frame in
  // stillStepsDrawOnlyWhenForced uses.
  void barAreaIs601By17() {
    QCOMPARE(HelpBarArea(false), QRect(8, 10, 601, 17));
    QCOMPARE(HelpBarArea(true), QRect(92, 16, 601, 17));
  }
};

// QTEST_MAIN supplies main, which runs every private slot of HelpBarTest in turn. The moc include
// provides the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(HelpBarTest)
#include "help_bar_test.moc"
