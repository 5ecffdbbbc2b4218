// sonimox-cli import, and modules given to render and info.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/command.h"
#include "cli/render_command.h"
#include "cli/song_source.h"
#include "files/atomic_file.h"
#include "files/dmu_import.h"
#include "files/module_builder.h"
#include "files/song_file.h"

namespace sonimox::cli {
namespace {

namespace fs = std::filesystem;

// Result of one in-process run of the tool: its exit status and everything it printed to standard
// output and standard error.
struct Outcome {
  int status;
  std::string out, err;
};

// Builds the argument line with the command name first, as RunCli expects, then runs it with both
// streams captured so each test can check exact output and messages.
Outcome RunTool(const std::string& command, const std::vector<std::string>& args) {
  std::vector<std::string> line = {command};
  line.insert(line.end(), args.begin(), args.end());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = RunCli(line);
  // Each GetCaptured call ends its capture, so every RunTool call starts fresh and cannot see
  // output from an earlier run.
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  return {status, out, err};
}

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string, so a
// later comparison fails instead of throwing.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CliImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears whatever an earlier run with the same process id left, so the existence checks below
    // see only this test's files.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string File(const std::string& name) const { return (dir / name).string(); }
  // Writes through the same atomic writer the program uses, checks that it succeeded, and returns
  // the full path for use as a command argument.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    EXPECT_EQ(WriteFileAtomically(File(name), bytes), FileWriteResult::ok);
    return File(name);
  }
  // Two songs over three tracks, one transposed, and an instrument that plays notes.
  static ModuleBuilder Module() {
    ModuleBuilder m = MinimalModule();
    m.tracks.resize(3);
    m.waveforms.push_back({});
    // The first 64 of the 128 samples are 100 and the rest are -100.
    for (int n = 0; n < 128; ++n) m.waveforms[0][size_t(n)] = int8_t(n < 64 ? 100 : -100);
    m.instruments[0] = {0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Fills every fourth row of track 1, so its third value rises by one per filled row, from 13
    // at row 0 to 28 at row 60.
    for (int r = 0; r < 64; r += 4) m.Row(1, r, uint8_t(13 + r / 4), 1, 0, 0);
    // Clears the sequence so that the Step calls below are its only entries.
    m.songs[0].sequence.clear();
    m.Step(0, {{{1, 0}, {1, 5}, {2, 0}, {0, 0}}});
    m.songs[1].title = "Second";
    m.Step(1, {{{1, -3}, {0, 0}, {0, 0}, {0, 0}}});
    return m;
  }

  // Including the process id keeps test processes running at the same time out of each other's
  // folders.
  fs::path dir = fs::temp_directory_path() / ("sonimox-cli-import-" + std::to_string(::getpid()));
};

TEST_F(CliImport, WritesTheConvertedSongBesideTheModule) {
  const std::string module = Write("tune.dmu", Module().Bytes());
  const Outcome o = RunTool("import", {module});
  ASSERT_EQ(o.status, kExitOk) << o.err;
  // Without -o, the output name is the module's own path with ".sms" appended.
  const std::string out = module + ".sms";
  EXPECT_EQ(o.out, out + ": 2 subsongs, 6 patterns, 1 instruments\n");

  // The file holds exactly the Song the Import button makes.
  Session imported;
  Song song;
  ASSERT_EQ(ReadMugicianFile(module, song), kMugicianOk);
  ReplaceSong(imported.door, std::move(song));
  const std::vector<uint8_t> expected = SongFileImage(imported.song);
  // Compares the whole file image byte for byte, not just some fields.
  EXPECT_EQ(Read(out), std::string(expected.begin(), expected.end()));

  Song loaded;
  ASSERT_EQ(ReadSongFile(out, loaded).code, kSongLoaded);
  EXPECT_EQ(loaded.patternNames, imported.song.patternNames);
}

TEST_F(CliImport, OutputOptionForceAndExistingFiles) {
  const std::string module = Write("tune.dmu", Module().Bytes());
  const std::string out = File("song.sms");
  { std::ofstream(out) << "keep me"; }
  Outcome o = RunTool("import", {module, "-o", out});
  EXPECT_EQ(o.status, kExitWrite);
  EXPECT_NE(o.err.find("exists; use --force"), std::string::npos);
  EXPECT_EQ(Read(out), "keep me");
  // Options may come before the module, and the long forms work the same way as -o.
  o = RunTool("import", {"--force", "--output", out, module});
  EXPECT_EQ(o.status, kExitOk) << o.err;
  EXPECT_NE(Read(out), "keep me");
  // A missing folder is a write failure, not a load failure.
  o = RunTool("import", {module, "-o", File("no/such/dir/song.sms")});
  EXPECT_EQ(o.status, kExitWrite);
}

TEST_F(CliImport, ModulesThatDoNotConvertExitWithTwoAndTheirMessage) {
  ModuleBuilder noSequence = MinimalModule();
  // Emptying song 0 makes the module fail its header check.
  noSequence.songs[0] = {};
  struct Case {
    std::string module;
    std::string message;
  };
  const Case cases[] = {
      {Write("text.dmu", {'h', 'i'}), "The file is not a valid Digital Mugician File"},
      {Write("empty.dmu", noSequence.Bytes()), "Header information seems invalid"},
      {File("missing.dmu"), "Couldn't open the file " + File("missing.dmu")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    const Outcome o = RunTool("import", {c.module});
    EXPECT_EQ(o.status, kExitLoad);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // A failed load must not create an output file next to the module.
    EXPECT_FALSE(fs::exists(c.module + ".sms"));
  }
}

TEST_F(CliImport, UsageAndHelp) {
  const Outcome help = RunTool("import", {"--help"});
  EXPECT_EQ(help.status, kExitOk);
  // rfind with position 0 returns 0 only when the help text starts with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: sonimox-cli import MODULE [-o SONG.sms] [--force]\n", 0), 0u);
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"a.dmu", "b.dmu"}, {"--loud", "a.dmu"}, {"a.dmu", "-o"}})
    EXPECT_EQ(RunTool("import", args).status, kExitUsage);
}

TEST_F(CliImport, RenderAndInfoTakeModulesDirectly) {
  const std::string module = Write("tune.dmu", Module().Bytes());
  // Run the import first so that the converted .sms file exists to be rendered below.
  ASSERT_EQ(RunTool("import", {module}).status, kExitOk);

  // Rendering the module and rendering its converted song give the same bytes.
  Outcome o = RunTool("render", {module, "-o", File("module.wav"), "--seconds", "2"});
  ASSERT_EQ(o.status, kExitOk) << o.err;
  o = RunTool("render", {module + ".sms", "-o", File("song.wav"), "--seconds", "2"});
  ASSERT_EQ(o.status, kExitOk) << o.err;
  const std::string wav = Read(File("module.wav"));
  // 44 header bytes plus 2 seconds of 44100 frames at 4 bytes each: 44 + 352800 = 352844.
  EXPECT_EQ(wav.size(), 44u + 2 * 44100 * 4);
  EXPECT_EQ(wav, Read(File("song.wav")));
  // Searching from byte 44 skips the header and looks for any nonzero frame byte.
  EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos);  // the module's notes sound

  // A module is known by its signature under any name.
  fs::copy_file(module, File("tune.bin"));
  for (const std::string& path : {module, File("tune.bin")}) {
    o = RunTool("info", {path});
    ASSERT_EQ(o.status, kExitOk) << o.err;
    EXPECT_NE(o.out.find("Subsong 2: \"Second\""), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("pat002T253"), std::string::npos) << o.out;
  }
  o = RunTool("info", {Write("broken.dmu", {'x'})});
  EXPECT_EQ(o.status, kExitLoad);
  EXPECT_NE(o.err.find("The file is not a valid Digital Mugician File"), std::string::npos);

  Session s;
  // Loads the module straight into a Session without a song file in between.
  ASSERT_TRUE(LoadSongForCommand("test", module, s));
  EXPECT_EQ(s.song.currentSubsong, 0);
  EXPECT_EQ(s.engine.channelsInUse, 4);
  // The import command takes modules only, whatever their name.
  fs::copy_file(module + ".sms", File("song.sms"));
  // The song file loads fine in render, yet import still refuses it.
  o = RunTool("import", {File("song.sms"), "-o", File("again.sms")});
  EXPECT_EQ(o.status, kExitLoad);
  EXPECT_NE(o.err.find("The file is not a valid Digital Mugician File"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace sonimox::cli
