// sonimox-cli: options, exit statuses, messages, the render core on songs built in code, info.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "cli/command.h"
#include "cli/info_command.h"
#include "cli/render_command.h"
#include "cli/song_source.h"
#include "engine/render.h"
#include "engine/test_songs.h"
#include "files/song_file.h"
#include "model/licence.h"

namespace sonimox::cli {
namespace {

namespace fs = std::filesystem;

// RunTool and Play leave err empty. Play's out also holds standard error.
struct Outcome {
  int status;
  std::string out, err;
};

// This runs in-process, with the command as the first word and no program name. The capture has to
// start before RunCli and be collected after it.
Outcome RunCommand(const std::string& command, const std::vector<std::string>& args) {
  std::vector<std::string> line = {command};
  line.insert(line.end(), args.begin(), args.end());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = RunCli(line);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  return {status, out, err};
}

// Runs the built tool through the shell; returns its exit status and standard output.
Outcome RunTool(const std::string& args) {
  // Arguments go straight into a shell line, so callers single-quote paths. Standard error is
  // discarded, so out holds standard output only.
  std::FILE* p = ::popen((std::string(SONIMOX_CLI) + " " + args + " 2>/dev/null").c_str(), "r");
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = ::pclose(p);
  // A child ended by a signal reports -1 rather than an exit code.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ""};
}

struct TempDir {
  // The name includes the process id, so concurrent test processes do not share a directory.
  // Anything left from an earlier run is removed first.
  fs::path path = fs::temp_directory_path() / ("sonimox-cli-test-" + std::to_string(::getpid()));
  TempDir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

// A missing file reads as an empty string.
std::string Read(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Cli, HelpAndVersion) {
  for (const char* name : {"render", "info"}) {
    const Outcome o = RunCommand(name, {"--help"});
    EXPECT_EQ(o.status, kExitOk) << name;
    // rfind(prefix, 0) == 0 checks that the help starts with the usage line.
    EXPECT_EQ(o.out.rfind(std::string("Usage: sonimox-cli ") + name + " SONG", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("Exit status:"), std::string::npos);
  }
  const Outcome version = RunTool("--version");
  EXPECT_EQ(version.status, kExitOk);
  // The version output is compared whole: the name, the version, a newline, then the licence
  // lines.
  EXPECT_EQ(version.out, std::string("sonimox-cli ") + SONIMOX_VERSION + "\n" + kLicenceLines);
  EXPECT_EQ(std::string(SONIMOX_VERSION).rfind("2.0.", 0), 0u) << "the release the About box names";
  const Outcome help = RunTool("--help");
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_NE(help.out.find("  render "), std::string::npos);
  EXPECT_NE(help.out.find("  info "), std::string::npos);
  // An unknown command and an empty command line both give the usage status.
  EXPECT_EQ(RunTool("transmogrify").status, kExitUsage);
  EXPECT_EQ(RunTool("").status, kExitUsage);
}

TEST(Cli, UsageErrorsExitWithOne) {
  // Each case must give kExitUsage and a hint naming that command's help.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"render", {}},
      {"render", {"a.sms", "b.sms"}},
      {"render", {"--seconds", "0", "a.sms"}},
      {"render", {"--seconds", "3601", "a.sms"}},
      {"render", {"--seconds=ten", "a.sms"}},
      {"render", {"a.sms", "--seconds"}},
      {"render", {"--subsong", "0", "a.sms"}},
      {"render", {"--force=yes", "a.sms"}},
      {"render", {"--loud", "a.sms"}},
      {"render", {"--loops", "0", "a.sms"}},
      {"render", {"--loops", "100", "a.sms"}},
      {"render", {"--loops", "2", "--seconds", "3", "a.sms"}},
      {"info", {}},
      {"info", {"--xml", "a.sms"}},
  };
  for (const auto& [command, args] : cases) {
    const Outcome o = RunCommand(command, args);
    // The last argument is streamed to identify which case failed.
    EXPECT_EQ(o.status, kExitUsage) << command << " " << (args.empty() ? "" : args.back());
    EXPECT_NE(o.err.find("Try 'sonimox-cli " + command + " --help'."), std::string::npos) << o.err;
  }
}

TEST(Cli, UnloadableSongExitsWithTwoNamingTheFileAndTheTrackersMessage) {
  TempDir dir;
  const std::string missing = dir.File("nowhere.sms");
  for (const char* command : {"render", "info"}) {
    const Outcome o = RunCommand(command, {missing});
    EXPECT_EQ(o.status, kExitLoad);
    EXPECT_NE(o.err.find("cannot load '" + missing + "'"), std::string::npos) << o.err;
    // The tracker's own load-failure text is expected in the error output.
    EXPECT_NE(o.err.find("Couldn't load song.\nCheck if the filename or filelocation is valid"), std::string::npos);
  }
  // The default output name is the song's path plus ".wav", and a failed load must leave nothing
  // there.
  EXPECT_FALSE(fs::exists(missing + ".wav"));
}

TEST(Cli, ExistingOutputIsKeptWithoutForce) {
  TempDir dir;
  const std::string song = dir.File("song.sms");
  // The song file holds only "x", yet the expected status is kExitWrite, not kExitLoad. The
  // existing output is therefore refused before the song is read.
  std::ofstream(song) << "x";
  std::ofstream(song + ".wav") << "keep";
  const Outcome o = RunCommand("render", {song});
  EXPECT_EQ(o.status, kExitWrite);
  EXPECT_NE(o.err.find("use --force"), std::string::npos);
  EXPECT_EQ(Read(song + ".wav"), "keep");
  // Naming the same existing file with -o is refused the same way.
  const Outcome other = RunCommand("render", {song, "-o", dir.File("song.sms.wav")});
  EXPECT_EQ(other.status, kExitWrite);
}

TEST(Cli, ReadsSongFilesAndZippedSongs) {
  TempDir dir;
  const std::string fixtures = SONIMOX_FIXTURES;
  // The same subsong must come out of a zipped song file and of a plain zip archive.
  for (const std::string& song : {fixtures + "/songs/zipped.sms", fixtures + "/zip/python_deflated.zip"}) {
    const Outcome info = RunTool("info '" + song + "'");
    EXPECT_EQ(info.status, kExitOk) << song;
    EXPECT_NE(info.out.find("Subsong 1: \"Zipped\""), std::string::npos) << info.out;
    const std::string wav = dir.File("out.wav");
    const Outcome render = RunTool("render '" + song + "' --seconds 1 --force -o '" + wav + "'");
    EXPECT_EQ(render.status, kExitOk) << song;
    // The file is a 44-byte header plus one second of 44100 frames at 4 bytes each: 176444 bytes.
    EXPECT_EQ(fs::file_size(wav), 44u + 44100u * 4u) << song;
  }
  const Outcome corrupt = RunCommand("info", {fixtures + "/zip/corrupt_song.zip"});
  EXPECT_EQ(corrupt.status, kExitLoad);
  EXPECT_NE(corrupt.err.find("Couldn't load song.\nThe file is corrupt"), std::string::npos) << corrupt.err;
  const Outcome noSong = RunCommand("render", {fixtures + "/zip/no_song.zip", "-o", dir.File("x.wav")});
  EXPECT_EQ(noSong.status, kExitLoad);
  EXPECT_NE(noSong.err.find("The archive does not contain a Sonimox song"), std::string::npos) << noSong.err;
}

// The play command through SDL's dummy driver (or one that does not exist), standard error read too.
Outcome Play(const std::string& driver, const std::string& args) {
  // The environment prefix selects SDL's driver for this run only. Using 2>&1 lets tests read the
  // play's error messages from out.
  const std::string line = "SDL_AUDIODRIVER=" + driver + " " + SONIMOX_CLI + " play " + args + " 2>&1";
  std::FILE* p = ::popen(line.c_str(), "r");
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ""};
}

TEST(CliPlay, PlaysTheChosenSubsongOrSaysWhyNot) {
  TempDir dir;
  const std::string song = "'" + std::string(SONIMOX_FIXTURES) + "/songs/zipped.sms'";
  const Outcome played = Play("dummy", song + " --seconds 1");
  EXPECT_EQ(played.status, kExitOk) << played.out;
  EXPECT_NE(played.out.find("Subsong 1 \"Zipped\""), std::string::npos) << played.out;
  const Outcome noSubsong = Play("dummy", song + " --subsong 2");
  EXPECT_EQ(noSubsong.status, kExitUsage);
  // Asking for subsong 2 of a one-subsong song is a usage error that states how many subsongs
  // exist.
  EXPECT_NE(noSubsong.out.find("the song has 1 Subsong(s)"), std::string::npos) << noSubsong.out;
  EXPECT_EQ(Play("dummy", song + " --latency 4097").status, kExitUsage);
  const Outcome missing = Play("dummy", "'" + dir.File("missing.sms") + "'");
  EXPECT_EQ(missing.status, kExitLoad);
  EXPECT_NE(missing.out.find("cannot load '" + dir.File("missing.sms") + "'"), std::string::npos)
      << missing.out;
  // A driver that cannot open a device ends with the write status and a message prefixed by the
  // command.
  const Outcome noDevice = Play("nosuchdriver", song + " --seconds 1");
  EXPECT_EQ(noDevice.status, kExitWrite);
  EXPECT_NE(noDevice.out.find("sonimox-cli play: "), std::string::npos) << noDevice.out;
}

// Ctrl-C, kill and a closed terminal end a play at once, with the exit status of a play that ended.
TEST(CliPlay, TerminationSignalsEndThePlayWithStatusZero) {
  TempDir dir;
  Song looping;
  NewSong(looping);
  // With the song loop on, only the signal or the 60-second limit can end the play.
  looping.subsongs[0].songLoop = 1;  // plays until it is stopped
  const std::string song = dir.File("loop.sms");
  ASSERT_EQ(SaveSong(looping, song), kSongSaved);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      // If execl fails, the child ends with 127 instead of running the rest of the test.
      std::freopen("/dev/null", "w", stderr);
      ::execl(SONIMOX_CLI, SONIMOX_CLI, "play", song.c_str(), "--seconds", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The child is given 1.5 s to load and start before the signal is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // loaded and playing
    int status = 0;
    // WNOHANG returns 0 while the child is still running.
    ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the play ended by itself";
    const auto sent = std::chrono::steady_clock::now();
    ::kill(child, signal);
    pid_t ended = 0;
    // The child is polled every 5 ms for up to 5 s.
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A child still running after 5 s is killed and reaped, so no play outlives the test.
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the play went on";
    }
    // The play must end within one second of the signal.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
    // WIFEXITED is false when the signal itself killed the process, that is, when it was not
    // caught.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), kExitOk);
  }
}

// A command's song, filled in place (as a test builds it) rather than loaded.
using Loaded = Session;

// Without --seconds: to the song's end with the echo's tail, FLAC by the name, stems beside; a
// song that never ends gives status 4 and the reason, and writes nothing.
TEST(CliRender, UntilTheEndWithStemsAndFlac) {
  TempDir dir;
  Loaded l;
  testing::BuildBusySong(l.engine);
  // Three channels are expected to give exactly three stems below.
  l.song.subsongs[0].channelCount = 3;
  const std::string song = dir.File("busy.sms");
  ASSERT_EQ(SaveSong(l.song, song), kSongSaved);
  const Outcome wav = RunTool("render '" + song + "'");
  ASSERT_EQ(wav.status, kExitOk) << wav.err;
  // Frames are the file size minus the 44-byte header, divided by 4 bytes per frame.
  const auto frames = (fs::file_size(song + ".wav") - 44) / 4;
  // 2200 + 64 * 8 * 661 = 340632 frames. The upper bound below adds 10 s of tail, 441000 frames,
  // for 781632.
  const int64_t bar = 2200 + 64 * 8 * 661;  // the wait for the first tick and one bar at 125 bpm
  EXPECT_GT(frames, uint64_t(bar));
  EXPECT_LE(frames, uint64_t(bar + 10 * 44100));
  const Outcome twice = RunTool("render '" + song + "' --loops 2 -o '" + dir.File("two.flac") +
                                "' --stems '" + dir.File("st") + "'");
  ASSERT_EQ(twice.status, kExitOk) << twice.err;
  // FLAC output is recognised by its "fLaC" signature, chosen by the .flac name.
  EXPECT_EQ(Read(dir.File("two.flac")).substr(0, 4), "fLaC");
  for (const char* stem : {"01-Busy_1.flac", "02-Busy_2.flac", "03-Busy_3.flac"})
    EXPECT_EQ(Read(dir.File(std::string("st/") + stem)).substr(0, 4), "fLaC") << stem;
  // The stems directory must hold exactly the three stem files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("st")), fs::directory_iterator()), 3);
  const Outcome again =
      RunCommand("render", {song, "--loops", "2", "-o", dir.File("new.flac"), "--stems", dir.File("st")});
  EXPECT_EQ(again.status, kExitWrite);
  EXPECT_NE(again.err.find("01-Busy_1.flac' exists"), std::string::npos) << again.err;

  l.song.subsongs[0].startBar = 3;  // beyond the end position: play never meets it
  ASSERT_EQ(SaveSong(l.song, song), kSongSaved);
  const Outcome never = RunCommand("render", {song, "-o", dir.File("never.wav")});
  // An endless render is refused with kExitNoEnd before any file is written.
  EXPECT_EQ(never.status, kExitNoEnd);
  EXPECT_NE(never.err.find("cannot be rendered to its end: play never reaches its end position"),
            std::string::npos)
      << never.err;
  EXPECT_FALSE(fs::exists(dir.File("never.wav")));
  // A fixed length with -s renders the same song.
  EXPECT_EQ(RunCommand("render", {song, "-o", dir.File("never.wav"), "-s", "1"}).status, kExitOk);
}

TEST(CliRender, WritesTheSameBytesEveryTimeForTheChosenSubsong) {
  TempDir dir;
  // Each call builds a fresh session, so the renders share no state. Subsong 2 is a copy of
  // subsong 1 at 90 bpm on 3 channels.
  auto render = [&](int subsong, const std::string& name) {
    Loaded l;
    testing::BuildBusySong(l.engine);
    Subsong second = l.song.subsongs[0];
    second.bpm = 90;
    second.channelCount = 3;
    l.song.subsongs.push_back(second);
    EXPECT_EQ(RenderSubsongForCli(l.door, subsong, 2, dir.File(name)), RenderFileResult::ok);
    // The engine is left stopped, using the chosen subsong's channel count: 16 for subsong 1 and 3
    // for subsong 2.
    EXPECT_EQ(l.engine.channelsInUse, subsong == 1 ? 16 : 3);
    EXPECT_FALSE(l.engine.playing);
    return Read(dir.File(name));
  };
  const std::string first = render(1, "a.wav");
  // Two seconds give 44 + 2 * 176400 = 352844 bytes.
  ASSERT_EQ(first.size(), 44u + 2u * 176400u);
  // Rendering the same subsong twice must give identical bytes.
  EXPECT_EQ(render(1, "b.wav"), first);
  const std::string second = render(2, "c.wav");
  ASSERT_EQ(second.size(), first.size());
  // The other subsong has the same length but must produce different audio.
  EXPECT_NE(second, first);
  // Right after the audio start nothing sounds before the first tick, 2200 frames in.
  EXPECT_EQ(first.substr(44, 2200 * 4), std::string(2200 * 4, '\0'));
  // Sound must start in the first 100 frames after the first tick.
  EXPECT_NE(first.substr(44 + 2200 * 4, 400), std::string(400, '\0'));
}

TEST(CliRender, ToolWritesTheBytesOfTheRenderCoreForASavedSong) {
  TempDir dir;
  Loaded l;
  testing::BuildBusySong(l.engine);
  Subsong second = l.song.subsongs[0];
  second.bpm = 97;
  second.groove = 2;
  l.song.subsongs.push_back(second);
  const std::string song = dir.File("busy.sms");
  ASSERT_EQ(SaveSong(l.song, song), kSongSaved);
  // The core renders subsong 2 for 3 s from the song in memory. The tool renders the same from the
  // saved file, so equal bytes show the saved song renders as built.
  ASSERT_EQ(RenderSubsongForCli(l.door, 2, 3, dir.File("core.wav")), RenderFileResult::ok);
  const Outcome tool = RunTool("render '" + song + "' --subsong 2 --seconds 3");
  ASSERT_EQ(tool.status, kExitOk);
  EXPECT_EQ(Read(song + ".wav"), Read(dir.File("core.wav")));
  // A subsong number beyond the song's two subsongs is a usage error.
  EXPECT_EQ(RunTool("render '" + song + "' --subsong 3 -o '" + dir.File("x.wav") + "'").status, kExitUsage);
}

TEST(CliInfo, TextAndJsonDescribeTheSong) {
  Loaded l;
  NewSong(l.engine);
  // The name mixes a quote, a backslash, a control byte and a byte above 127 to exercise escaping
  // in both outputs.
  SetFixedString(l.song.subsongs[0].name, "Say \"hi\"\\\x01\xE9");
  auto sampled = std::make_unique<Instrument>(InstrumentTemplate());
  SetFixedString(sampled->name, "Drum");
  // This gives a sample of 1234 zero frames.
  sampled->sampleData.assign(1234, 0);
  l.song.instruments.push_back(std::move(sampled));
  auto shared = std::make_unique<Instrument>(InstrumentTemplate());
  // The third instrument uses instrument 2's sample, so it reports 1234 frames "(of instrument
  // 2)".
  shared->sharedSample = 2;
  l.song.instruments.push_back(std::move(shared));

  const std::string text = SongInfoText(l.song, "x.sms");
  for (const char* line :
       {"Version: 3457\n", "Subsongs: 1, patterns: 2, instruments: 3\n",
        "  Tempo 120 bpm, groove None, 4 channels\n", "  Start 0:00, loop 0:00, end 1:00, song loop off\n",
        "  Length 8.00 s (until the end position)\n", "  1 \"Empty\": wave 1, wavelength 256\n",
        "  2 \"Drum\": sample, 1234 frames\n", "  3 \"Empty\": sample, 1234 frames (of instrument 2)\n",
        "  1 \"Empty\"\n", "  2 \"Pat1\"\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

  TempDir dir;
  const std::string json = SongInfoJson(l.song, "x.sms");
  std::ofstream(dir.File("info.json")) << json;
  // The JSON is parsed and checked by python3, which must be on PATH; a failed assertion gives a
  // non-zero status. 352768 frames / 44100 = 7.9993 s, written as 7.999 in JSON and 8.00 in the
  // text.
  const std::string check =
      "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
      "s=d['subsongs'][0]; i=d['instruments']; "
      "assert s['name']=='Say '+chr(34)+'hi'+chr(34)+chr(92)+chr(1)+chr(233), s['name']; "
      "assert s['lengthSeconds']==7.999 and s['lengthFrames']==352768 and s['lengthUntil']=='end' and "
      "s['songLoop'] is False; "
      "assert s['loops'] is False; "
      "assert s['end']=={'bar':1,'row':0}; "
      "assert i[1]['source']=='sample' and i[1]['frames']==1234 and i[2]['sampleOf']==2; "
      "assert [(p['number'],p['name']) for p in d['patterns']]==[(1,'Empty'),(2,'Pat1')]\" " +
      dir.File("info.json");
  EXPECT_EQ(std::system(check.c_str()), 0) << json;

  // With the song loop on it loops; with its loop position beyond a layout play stops there.
  l.song.subsongs[0].songLoop = 1;
  EXPECT_NE(SongInfoJson(l.song, "x.sms").find("\"lengthUntil\": \"loop\", \"loops\": true"),
            std::string::npos);
  // Channel 1's layout is shortened to one bar per entry, and the loop position is set at bar 9,
  // beyond it.
  for (LayoutEntry& e : l.song.subsongs[0].layout[1]) e.length = 1;
  l.song.subsongs[0].loopBar = 9;
  EXPECT_NE(SongInfoJson(l.song, "x.sms").find("\"lengthUntil\": \"loopNotFound\", \"loops\": false"),
            std::string::npos);
  EXPECT_NE(SongInfoText(l.song, "x.sms")
                .find("  Length 8.00 s, then play stops (the loop position lies beyond a "
                      "channel's layout)\n"),
            std::string::npos);
}

}  // namespace
}  // namespace sonimox::cli
