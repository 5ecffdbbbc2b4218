// The help bar's messages. Each entry lists its lines; the help bar pads all but the last to 80.
#include "ui/help_messages.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace sonimox {

namespace {

// One help message: up to five lines held as views into string literals, with count telling how
// many slots are in use; slots from count up to 4 stay empty views.
struct Message {
  // Fixed at five slots and value-initialised, so unused slots are empty views; HelpMessageLine
  // never reaches them because it checks the line against count first.
  std::array<std::string_view, 5> lines{};
  // Number of strings in the entry's initializer, between 1 and 5 for the entries below;
  // HelpMessageLines returns it and HelpMessageText loops up to it.
  int count = 0;
  // Lets each entry below be written as a braced list of strings, and being constexpr it lets the
  // whole table be built at compile time. Since kMessages is constexpr, an entry with more than
  // five strings would index past the array during constant evaluation, and the build would fail
  // instead of overrunning memory at run time.
  constexpr Message(std::initializer_list<std::string_view> l) {
    // Stores the strings in order, so lines[0] is the entry's first string; count is advanced
    // after each store and ends equal to the list's size. For a two-string entry such as message
    // 0, lines[0] and lines[1] are set and count ends at 2.
    for (std::string_view s : l) lines[size_t(count++)] = s;
  }
};

constexpr std::array<Message, kHelpMessageCount> kMessages = {{
    /* 0 */ {"Now playing the selected pattern...",
             "Press Stop to end the playback, or play notes along on your keyboard."},
    /* 1 */ {"Music stopped."},
    /* 2 */
    {"Welcome to the Pattern Editor...",
     "Here you enter notes, instruments and commands into your patterns."},
    /* 3 */
    {"Welcome to the Song Editor...",
     "Here you arrange your patterns into a song and set its speed and channels."},
    /* 4 */
    {"Welcome to the Instrument Editor...",
     "Here you design your sounds from waves, modulations and effects."},
    /* 5 */
    {"Welcome to the Sample Editor...",
     "Here you can load, cut, mix and loop the samples of your instruments."},
    /* 6 */
    {"Now playing the song...", "The marker on the ruler shows the position that is playing right now.",
     "Press Stop to end the playback, or Pause to hold it for a while."},
    /* 7 */ {"Created a new and empty pattern."},
    /* 8 */ {"Pattern deleted."},
    /* 9 */
    {"Please enter a new name for this pattern...",
     "Type the name into the box that popped up and press Enter to accept it.",
     "Press Escape if you want to keep the old name.",
     "The name is shown in the patternlist and in the song layout."},
    /* 10 */
    {"Please enter a new name for this pattern...",
     "You double-clicked the patternlist, so you can rename the selected pattern.",
     "Type the name and press Enter to accept it, or Escape to keep the old one.",
     "The name is shown in the patternlist and in the song layout."},
    /* 11 */ {"All pattern modifications will now have a hold on this instrument."},
    /* 12 */
    {"Edit mode enabled. Click again to disable...",
     "Notes you play on your keyboard or MIDI equipment are now written into",
     "the pattern at the cursor position."},
    /* 13 */
    {"Edit mode disabled. Click again to enable...",
     "Notes you play are still heard, but they are no longer written into",
     "the pattern. Use this mode to try out your melodies first."},
    /* 14 */ {"Pattern loaded. It is located at the end of your patternlist."},
    /* 15 */
    {"Pattern saved...", "The pattern file holds the notes, instruments and commands of this pattern,",
     "but not the instruments themselves. Save those in the Instrument Editor."},
    /* 16 */ {"Cleared the contents of the current pattern."},
    /* 17 */
    {"All the instruments used in this pattern have been replaced...",
     "by the instrument that is selected for entering notes."},
    /* 18 */ {"The pattern has been copied to the clipboard."},
    /* 19 */ {"The contents of the clipboard have been pasted into the current pattern."},
    /* 20 */ {"All notes have been lowered by 1 note."},
    /* 21 */ {"All notes have been lifted by 1 note."},
    /* 22 */ {"All notes have been lowered by 1 octave."},
    /* 23 */ {"All notes have been lifted by 1 octave."},
    /* 24 */
    {"Every second note has been deleted, starting with the second note...",
     "This thins out the pattern: the first note stays, the next one goes,",
     "and so on until the end of the pattern."},
    /* 25 */
    {"Every second note has been deleted, starting with the first note...",
     "This thins out the pattern: the first note goes, the next one stays,",
     "and so on until the end of the pattern."},
    /* 26 */ {"Make sure everything is saved before exiting."},
    /* 27 */
    {"The quantize value is used when you record your notes 'live'...",
     "Notes played while the pattern plays are put on the nearest row that is a",
     "multiple of this value. A value of 1 keeps every note where you played it."},
    /* 28 */
    {"Please set all your preferences here...", "A low latency is useful for quicker sound response...",
     "but you'll have a bigger chance hearing clicks due to buffer underrun."},
    /* 29 */ {"Please read with care."},
    /* 30 */
    {"Select a pattern to break first...",
     "Click on a pattern in the song layout to put the song cursor on it.",
     "Breaking shortens the entry so it ends at the cursor; later ones move left."},
    /* 31 */ {"Pattern has been broken."},
    /* 32 */ {"Select a pattern to delete first."},
    /* 33 */
    {"Pattern has been removed from the song layout...",
     "The pattern itself is still there in the patternlist."},
    /* 34 */ {"Select the insertion point first."},
    /* 35 */
    {"Pattern has been inserted...",
     "The patterns behind the insertion point have moved on to make room for it."},
    /* 36 */
    {"After selecting a pattern you can choose insert, delete or break...",
     "Insert places the pattern chosen in the patternlist at the song cursor."},
    /* 37 */ {"You have set the starting position of the song."},
    /* 38 */
    {"The new snap value has been set...",
     "A click in the song layout puts the cursor on a multiple of this many rows.",
     "A value of 64 snaps to whole bars, a value of 8 to every eighth row."},
    /* 39 */
    {"The new pattern length has been set...",
     "Patterns inserted into the song layout from now on play this many rows."},
    /* 40 */ {"All sound has been muted."},
    /* 41 */ {"You have changed the keyboard play octave."},
    /* 42 */ {"You have changed the keyboard play octave."},
    /* 43 */ {"Started playback of the song."},
    /* 44 */ {"Playback stopped."},
    /* 45 */ {"Pause toggles between pause and continue."},
    /* 46 */ {"Type a new name for this pattern."},
    /* 47 */ {"You can also use the cursor keys to browse through the patternlist."},
    /* 48 */
    {"The new groove has been set...",
     "The groove lets the even and the odd rows last a different number of ticks,",
     "which gives your song a swinging feel."},
    /* 49 */
    {"The new songspeed has been set...", "The songspeed is given in beats per minute.",
     "A higher value makes the song play faster."},
    /* 50 */
    {"The song position is the place where the song will start...",
     "when you press Play. It is shown as a marker on the ruler."},
    /* 51 */
    {"This button toggles between a muted channel and an active one...",
     "A muted channel triggers no new notes or commands; a sounding note rings on.",
     "Use it to listen to the other channels alone."},
    /* 52 */
    {"All channels have been muted except for the selected one...",
     "Press the R button to hear all the channels again."},
    /* 53 */
    {"Be sure to save all your current work before clearing all...",
     "Clear All removes every subsong, pattern and instrument from memory."},
    /* 54 */
    {"Deleting the current subsong will only remove the subsong...",
     "The patterns and instruments it used stay in the song."},
    /* 55 */ {"Enter a new name for the current selected subsong."},
    /* 56 */
    {"The song has been saved to disk...", "The song file holds every subsong, pattern and instrument,",
     "together with the sampledata of your instruments."},
    /* 57 */
    {"The song has been loaded...", "Press Play to hear it, or have a look around in the other editors.",
     "Its first subsong has been selected."},
    /* 58 */ {"You have selected an other subsong."},
    /* 59 */
    {"The end position of the song has been changed...",
     "When the song reaches this position it stops, or jumps to its loop position."},
    /* 60 */
    {"The loop position of the song has been changed...",
     "With the songloop flag set, the song goes on here after its end position."},
    /* 61 */
    {"A new subsong has been added to the song...",
     "It shares the patterns and instruments of the song with the other subsongs."},
    /* 62 */
    {"When you enable the songloop flag...",
     "the song jumps back to its loop position when it reaches its end position."},
    /* 63 */
    {"You have changed the number of available channels...",
     "Only this many channels of the song layout are played."},
    /* 64 */
    {"The echo parameter of a channel sets the echo level...",
     "A value of 0 gives no echo at all, higher values give a stronger echo.",
     "The time before the echo is heard is set with the delay buttons."},
    /* 65 */
    {"This specifies the time before the output is heard as an echo...",
     "The time is set in samples. 44100 will set a delay time of 1 second.",
     "Every channel with an echo level uses this delay."},
    /* 66 */
    {"This is the percentage of output amplification...",
     "Amplification is necesarry since mixing reduces the output signal."},
    /* 67 */
    {"Mugician is a popular music format from the Amiga computer...",
     "Sonimox converts these songs to its own format; your current song is lost."},
    /* 68 */
    {"The current waveform has been downsampled...",
     "Every second point has been taken, so the wave sounds an octave higher.",
     "The wave has been repeated to fill all of its points again."},
    /* 69 */
    {"The current waveform has been upsampled...",
     "Every point has been doubled, so the wave sounds an octave lower.",
     "Only the first half of the old wave fits into the new one."},
    /* 70 */
    {"The current wave has been replaced by a preset wave...",
     "Use it as a starting point for waves of your own."},
    /* 71 */
    {"You have set a new effect for this instrument...",
     "Set its source and destination waves and its speed to hear it work."},
    /* 72 */
    {"The 'Reset Effect' setting is used when a new note is played...",
     "When it is set, the effects start all over again with every new note.",
     "Otherwise they go on from where they were."},
    /* 73 */
    {"The 'Reset Wave' setting is used to restore a wave when a note is played...",
     "When it is set, the waves that the effects have changed are restored with",
     "every new note, so every note starts with the same sound."},
    /* 74 */
    {"The current waveform has been mirrored over its horizontal axis...",
     "Every point has changed its sign. You will hardly hear a difference,",
     "but the effects and modulations that use this wave will change."},
    /* 75 */
    {"The current waveform has been mirrored over it's vertical axes...",
     "The wave now runs the other way round.", "A rising saw wave becomes a falling one this way."},
    /* 76 */ {"The current waveform has been amplified by 10 percent."},
    /* 77 */ {"The current waveform has been softened by 10 percent."},
    /* 78 */ {"Random deviations have been applied to the current waveform."},
    /* 79 */ {"The contents of the clipboard have replaced the current waveform."},
    /* 80 */
    {"The current waveform has been moved to the left by one position...",
     "The first point has moved around to the end of the wave."},
    /* 81 */
    {"The current waveform has been moved to the right by one position...",
     "The last point has moved around to the start of the wave."},
    /* 82 */ {"The current waveform has been smoothed."},
    /* 83 */ {"The current waveform has been copied to the clipboard."},
    /* 84 */ {"The current waveform has been saved to disk."},
    /* 85 */ {"The waveform has been loaded."},
    /* 86 */ {"The instrument has been loaded and appended to the end of your list."},
    /* 87 */ {"The instrument has been saved to disk."},
    /* 88 */ {"Please type a new name for the current instrument."},
    /* 89 */
    {"The instrument has been removed from memory...",
     "Notes in your patterns that used it no longer play an instrument."},
    /* 90 */ {"A new instrument has been created and appended to the end of your list."},
    /* 91 */
    {"By typing on your keyboard or connected MIDI equipment...",
     "you can hear the current instrument. F1 to F8 select the octave."},
    /* 92 */
    {"The instrument no longer shares its sampledata with another one...",
     "It plays its waves again until you give it a sample of its own."},
    /* 93 */ {"The associated sampledata has been removed...", "The instrument plays its waves again."},
    /* 94 */
    {"The mastervolume is the main volume slider for the instrument...",
     "The volume wave modulates the sound within this volume.",
     "Use it to balance the instruments of your song."},
    /* 95 */
    {"The main waveform is the waveform that you will actually hear...",
     "The other waves can modulate its volume, frequency and panorama,",
     "and the effects can change it while a note plays."},
    /* 96 */
    {"The wavelength determines how much of the wave is played...",
     "A shorter wavelength plays fewer points of the wave and sounds higher.",
     "Use 32, 64, 128 or 256 to keep the instrument in tune."},
    /* 97 */
    {"The AM looppoint is the point in the waveform where the volume continues...",
     "when the volume wave has been traversed to its end.", "Set it to 0 to repeat the whole volume wave."},
    /* 98 */
    {"The AM spd is the traversion speed of the volume wave...",
     "A higher value traverses the volume wave faster.",
     "A value of 0 keeps the volume at the first point of the wave."},
    /* 99 */
    {"The AM wave is the wave used to modulate the volume of the instrument...",
     "Every point of this wave gives the volume for one step of the modulation.",
     "Draw a falling wave for a sound that fades out.",
     "Select 0 to play the instrument without volume modulation."},
    /* 100 */
    {"Fine-tuning allows you to precisely tune the instrument...",
     "Every step raises the pitch by a small part of a semitone.",
     "Use it to tune a sample to the other instruments of your song."},
    /* 101 */
    {"The FM delay is the amount of time after playing a note...",
     "before the frequency modulation starts. Use it for a delayed vibrato."},
    /* 102 */
    {"The FM looppoint is the point in the waveform where the freq. continues...",
     "when the frequency wave has been traversed to its end.",
     "Set it to 0 to repeat the whole frequency wave."},
    /* 103 */
    {"The FM spd is the traversion speed of the frequency wave...",
     "A higher value traverses the frequency wave faster.",
     "A value of 0 keeps the frequency at the first point of the wave."},
    /* 104 */
    {"The FM wave is the wave used to modulate the frequency of the instrument...",
     "Every point of this wave bends the pitch for one step of the modulation.",
     "A sine wave gives a vibrato, a falling wave a drum-like sound.",
     "Select 0 to play the instrument without frequency modulation."},
    /* 105 */
    {"An arpeggio is a rapid succession of notes...",
     "An arpeggio table holds 16 steps, each a number of semitones that is added",
     "to the note that is played. The steps are played one after another",
     "and then start all over again, which gives a chord-like sound.", "Select table 0 to play no arpeggio."},
    /* 106 */
    {"An arpeggio is a rapid succession of notes...",
     "Here you change the steps of the selected arpeggio table.",
     "Every step holds a number of semitones, from -24 up to 24,",
     "that is added to the note that is played.", "Every instrument using this table hears the change."},
    /* 107 */
    {"Four effects are available per instrument...",
     "Each of them rewrites one of the waves on every tick while a note plays."},
    /* 108 */
    {"The destination waveform is the waveform where the result of the effect...",
     "is stored. Choose the main waveform to hear the effect directly,",
     "or another wave to use the result for a modulation."},
    /* 109 */
    {"The source waveform is the waveform used as source for the effect...",
     "Some effects use a second source wave as well.", "Source and destination may be the same wave."},
    /* 110 */
    {"This parameter sets the speed of the effect for some effects...",
     "A higher value makes the effect change the wave faster."},
    /* 111 */
    {"This is an effect-specific parameter...", "Its meaning depends on the effect that has been selected."},
    /* 112 */
    {"If the oscillation wave and speed have also been set...",
     "this parameter is modulated by the oscillation wave."},
    /* 113 */
    {"This waveform can be used to modulate one of the effect parameters...",
     "The effect parameter then follows the points of this wave.",
     "Select 0 to keep the parameter as it is."},
    /* 114 */
    {"The oscillation speed sets the traversion speed of the oscillation wave...",
     "A higher value changes the effect parameter faster."},
    /* 115 */
    {"The current waveform has been moved upwards by 1 position...",
     "Every point of the wave has been raised by the same amount."},
    /* 116 */
    {"The current waveform has been moved downwards by 1 position...",
     "Every point of the wave has been lowered by the same amount."},
    /* 117 */
    {"The pan looppoint is the point in the wavef. where the panorama continues...",
     "when the panorama wave has been traversed to its end.",
     "Set it to 0 to repeat the whole panorama wave."},
    /* 118 */
    {"The pan spd is the speed with which the panorama wave is traversed...",
     "A higher value moves the sound between left and right faster.",
     "A value of 0 keeps the panorama at the first point of the wave."},
    /* 119 */
    {"The pan wave is the wave used to modulate the panorama of the instrument...",
     "Every point of this wave places the sound between left and right",
     "for one step of the modulation. A sine wave lets the sound wander around.",
     "Select 0 to keep the instrument in the middle."},
    /* 120 */ {"The waveform from the clipboard has been mixed into the current waveform."},
    /* 121 */ {"The current sample has been smoothened out."},
    /* 122 */
    {"The bidirectional loopflg determines how a sample is looped...",
     "When it is set, the loop is played forwards and backwards in turn.",
     "Otherwise the loop always starts again at the looppoint."},
    /* 123 */ {"The selected part of the sample has been copied to the clipboard."},
    /* 124 */ {"The selected part of the sample has been cut to the clipboard."},
    /* 125 */
    {"The endpoint of a sample specifies where the sample should stop playing...",
     "or where it goes back to the looppoint when the loopflg is set."},
    /* 126 */ {"The sample has been loaded."},
    /* 127 */
    {"The loopflg determines wether or not a sample should loop...",
     "When it is set, the part between the looppoint and the endpoint repeats",
     "for as long as the note sounds."},
    /* 128 */
    {"The looppoint of a sample specifies where the sample playback repeats...",
     "once it has reached the endpoint and the loopflg is set."},
    /* 129 */
    {"The 'loop' of the sample has been recalculated...",
     "The end of the loop has been blended into its start to hide the click."},
    /* 130 */
    {"The mix percentage determines how strongly the sample will be mixed in...",
     "A value of 50 mixes the clipboard and the sample in equal amounts."},
    /* 131 */
    {"The sample from the clipboard has been mixed with the current sample...",
     "starting at the beginning of the selection."},
    /* 132 */
    {"The sample from the clipboard has been pasted into the sample...",
     "A selected range has been replaced by it; at an insertion point", "it has been put in between."},
    /* 133 */
    {"The sample end has been set to the selected fraction of the samplelength...",
     "The sample is divided into 16 equal parts: the first button stands for",
     "one sixteenth of the sample, the last one for the whole sample.",
     "Use the value buttons afterwards to set it precisely."},
    /* 134 */
    {"The sample loop has been set to the selected fraction of the samplelength...",
     "The sample is divided into 16 equal parts: the first button stands for",
     "one sixteenth of the sample, the last one for the whole sample.",
     "Use the value buttons afterwards to set it precisely."},
    /* 135 */
    {"The sample start has been set to the selected fraction of the samplelength...",
     "The sample is divided into 16 equal parts: the first button stands for",
     "one sixteenth of the sample, the last one for the whole sample.",
     "Use the value buttons afterwards to set it precisely."},
    /* 136 */ {"The selected range has been reversed."},
    /* 137 */
    {"Searching a looppoint let's Sonimox compute the next available looppoint...",
     "Sonimox looks for a point where the sample matches the end of the loop,",
     "so the loop can repeat without a click.", "Search again to find the next suitable point."},
    /* 138 */ {"The entire sample has been selected."},
    /* 139 */ {"The sample in between the loop- and the endpoint has been selected."},
    /* 140 */ {"The selection has been canceled."},
    /* 141 */ {"The sampledisplay now shows the entire sample."},
    /* 142 */ {"The selection has been zoomed in to fit the entire sampledisplay."},
    /* 143 */ {"The startpoint of a sample specifies where the sample will start."},
    /* 144 */
    {"The selected range of the sample has been zeroed...", "That part of the sample is silent now."},
    /* 145 */ {"The sampledisplay shows a zoomed in portion of previous view."},
    /* 146 */ {"The sampledisplay shows a zoomed out portion of previous view."},
    /* 147 */ {"Rightclicking in the sampledisplay will now set the sample startpoint."},
    /* 148 */ {"Rightclicking in the sampledisplay will now set the sample looppoint."},
    /* 149 */ {"Rightclicking in the sampledisplay will now set the sample endpoint."},
    /* 150 */
    {"When you share the sampledata of another instrument it is memoryfriendly...",
     "Both instruments play the same sample, each with its own settings.",
     "Changes to the sample are heard in both instruments."},
    /* 151 */
    {"The selection has been amplified byt the specified percentage...",
     "Points that would not fit have been limited."},
    /* 152 */
    {"This percentage is used to specify how much the sample will be amplified...",
     "100 keeps the sample as it is, 200 makes it twice as loud."},
    /* 153 */ {"The last used selection has been reselected."},
    /* 154 */
    {"This setting determines how much samples will be affected...",
     "when the loop is recalculated. More samples give a smoother loop."},
    /* 155 */ {"You need to specify a selection first."},
    /* 156 */ {"There is nothing in the clipboard."},
    /* 157 */
    {"When a channel is active, Sonimox will monitor incoming MIDI events...",
     "If they match the activated channel they will be processed...",
     "With the other settings you can specify what should happen exactly."},
    /* 158 */
    {"This number represents the number of reserved channels by Sonimox...",
     "E.G. Setting this value to 3 allows you to play upto 3 notes at once...",
     "A value of 1 will stop the playing sound everytime you play a new note."},
    /* 159 */
    {"Checking the ctrlchng flag, allows control changes to come though...",
     "Control changes are special MIDI messages which contain information...",
     "Other than the musical information of a song...",
     "Sonimox interpets control changes as dynamic instrument parameter changes."},
    /* 160 */
    {"The instrument you have selected will be used to play incoming notes...",
     "On the selected MIDI channel...",
     "You can also change the current instrument by sending MIDI program changes."},
    /* 161 */
    {"Checking the pgmchng flag, allows program changes to come through...",
     "Program changes are special MIDI messages which contain information...",
     "Other than the musical information of a song...",
     "Program changes allow you to change the current instrument remotely."},
    /* 162 */
    {"The current MIDI device has been changed...", "A PC can have multiple MIDI devices attached to it...",
     "This option specifies to which device Sonimox should listen."},
    /* 163 */
    {"This parameter specifies the amount of echo these channels should have...",
     "The time before the echo kicks in is set elsewhere."},
    /* 164 */
    {"This parameter sets the time before the echoing begins...",
     "This parameter is set in samples. 44100 will set a delay time of 1 second."},
    /* 165 */
    {"This is the percentage with which the output has to be amplified...",
     "Amplification is necesarry since mixing reduces the output signal."},
    /* 166 */
    {"Welcome to the MIDI module...", "This screen turns Sonimox into a full featured MIDI module...",
     "Sonimox will respond to incoming MIDI messages just like your other synths!"},
    /* 167 */ {"All channels have been reset to the enabled state."},
    /* 168 */
    {"You have set the number of seconds for the 'Render to disk' option...",
     "Render to disk writes the current subsong into a WAV file,",
     "playing it for this many seconds or until it stops by itself.",
     "The longer the time, the longer you have to wait."},
}};

// True for 0 through kHelpMessageCount - 1. Every function below that indexes kMessages goes
// through it first, so a negative or too-large index never reaches the array.
bool Valid(int index) {
  return index >= 0 && index < kHelpMessageCount;
}

}  // namespace

// Returns the stored count: 1 for message 1 ("Music stopped.") and 5 for message 105. Any index
// outside the table gives 0 rather than an error, and callers use that 0 to skip their loops.
int HelpMessageLines(int index) {
  return Valid(index) ? kMessages[size_t(index)].count : 0;
}

std::string HelpMessageLine(int index, int line) {
  if (!Valid(index) || line < 0 || line >= kMessages[size_t(index)].count) return {};
  // Copies the view into a new string without padding; only HelpMessageText adds padding.
  return std::string(kMessages[size_t(index)].lines[size_t(line)]);
}

// Builds the whole message as one string by concatenating its lines. Each line except the last is
// padded to kHelpLineWidth, so every line after the first starts at a multiple of 80.
std::string HelpMessageText(int index) {
  std::string text;
  // An invalid index gives a count of 0, so the loop is skipped and an empty string is returned.
  const int count = HelpMessageLines(index);
  for (int i = 0; i < count; ++i) {
    std::string line = HelpMessageLine(index, i);
    // resize pads with spaces when the line is shorter and cuts it when it is longer, so each
    // non-final line takes exactly 80 characters. Message 0's first line is 35 characters, so it
    // gets 45 blanks before the unpadded second line. A one-line message such as message 1 comes
    // back exactly as stored.
    if (i + 1 < count) line.resize(kHelpLineWidth, ' ');
    text += line;
  }
  return text;
}

// Lays out arbitrary text in the same form as HelpMessageText, using greedy word wrapping into
// lines of at most kHelpVisibleWidth characters. Only the space character separates words. Runs of
// spaces collapse, leading and trailing spaces vanish, and tabs or newlines stay inside a word.
// Empty or all-space text gives an empty string.
std::string HelpBarLines(std::string_view text) {
  // out collects the finished lines; line is the one being filled. line is never empty when
  // endLine is called and never longer than 77 characters.
  std::string out;
  std::string line;
  // Appends the current line to out, first padding the previous line with spaces up to the next
  // 80-column boundary. The first line is appended with no padding before it, and the last line is
  // never padded because nothing follows it.
  auto endLine = [&] {
    // The rounding is (size + 79) / 80 * 80. With 70 characters in out this gives 149 / 80 * 80 =
    // 80, so 10 blanks are added. Because each appended line is 1 to 77 characters long, out never
    // ends exactly on a multiple of 80 here, so every call moves to a new 80-column slot.
    if (!out.empty()) out.resize((out.size() + kHelpLineWidth - 1) / kHelpLineWidth * kHelpLineWidth, ' ');
    out += line;
    line.clear();
  };
  size_t pos = 0;
  // pos only moves forward, either past one space or to the end of a word, so the loop runs at
  // most text.size() times.
  while (pos < text.size()) {
    // Spaces between words are skipped one at a time; the single separating space is re-added when
    // words are joined.
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    // A word runs up to the next space or to the end of the text.
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(pos, end - pos);
    pos = end;
    // Places the word over one or more passes. Each pass either appends it to the line, ends a
    // full line, or takes up to a full line's worth off the front of an overlong word.
    while (!word.empty()) {
      // 77 of each line's 80 columns hold text, so the last three columns of every non-final line
      // are always blanks.
      const size_t width = kHelpVisibleWidth;
      // An empty line means the word starts it, so the word is placed even if it alone is wider
      // than the line.
      if (line.empty()) {
        line = word.substr(0, width);  // a word longer than a line goes on in the next
        // Whatever did not fit on this line stays in word for the next pass.
        word.remove_prefix(line.size());
        // A remainder exists only when the word was longer than 77 characters, and then the full
        // line is ended at once. A 100-character word thus gives a 77-character line, padded to 80
        // by the next endLine, followed by the remaining 23 characters.
        if (!word.empty()) endLine();
      } else if (line.size() + 1 + word.size() <= width) {
        line += ' ';
        line += word;
        word = {};
      } else {
        // The word does not fit, so the line is ended while word stays untouched; the next pass
        // places it at the start of the now-empty line.
        endLine();
      }
    }
  }
  // Flushes the last line without trailing padding, as in HelpMessageText; "hello world" comes
  // back as exactly those 11 characters.
  if (!line.empty()) endLine();
  return out;
}

}  // namespace sonimox
