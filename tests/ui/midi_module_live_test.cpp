// The MIDI module as a musician uses it: the tracker runs with its MIDI inputs on a JACK server
// (dummy backend), JACK's jack_midiseq and a keyboard of the test's own (an RtMidi output port)
// play it, and SDL's disk driver captures what the sound device played, in real time.
#include <RtMidi.h>

#include <fstream>
#include <memory>
#include <thread>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/jack_server.h"
#include "platform/midi_inputs.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/help_messages.h"
#include "ui/midi_module_screen.h"
#include "midi_rows.h"
#include "platform/midi_inputs.h"
#include "ui/screen_driver.h"
#include "ui/scripted_prompts.h"
#include "ui/splash_screen.h"
#include "ui/tracker_app.h"

using namespace sonimox;
using namespace std::chrono_literals;

namespace {

// A JACK client name of this process's own (client sockets are named after the client alone).
std::string Unique(const std::string& base) {
  return base + "-" + std::to_string(getpid());
}

// The MIDI output ports on the server once at least `count` exist (within 10 s).
std::vector<std::string> WaitForOutputPorts(size_t count) {
  RtMidiIn lister(RtMidi::UNIX_JACK, Unique("lister"));
  std::vector<std::string> names;
  for (int attempt = 0; attempt < 100; ++attempt) {
    names.clear();
    for (unsigned i = 0; i < lister.getPortCount(); ++i) names.push_back(lister.getPortName(i));
    if (names.size() >= count) break;
    std::this_thread::sleep_for(100ms);
  }
  return names;
}

// Three Instruments that sound: a saw in wave 1.
void AddSoundingInstruments(AppContext& ctx) {
  EngineLock hold(ctx.session.engine.lock);
  Song& song = ctx.session.song;
  const char* names[] = {"Saw", "Saw Too", "Third Saw"};
  while (song.InstrumentCount() < 3)
    song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  for (int i = 0; i < 3; ++i) {
    song.Instr(i).waves[0] = PresetWaves()[4].points;
    SetFixedString(song.Instr(i).name, names[i]);
  }
}

std::vector<int> Sounding(const PlaybackEngine& engine) {
  std::vector<int> out;
  for (int c = 0; c < kChannels; ++c)
    if (engine.channels[size_t(c)].instrument >= 0) out.push_back(c);
  return out;
}

// What the disk driver wrote since the sound output last started (each start rewrites the file).
std::vector<int16_t> Captured(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// Frames of the capture whose left or right sample is above a quiet level.
int LoudFrames(const std::vector<int16_t>& samples, size_t fromFrame) {
  int loud = 0;
  for (size_t f = fromFrame; 2 * f + 1 < samples.size(); ++f)
    loud += std::abs(samples[2 * f]) > 500 || std::abs(samples[2 * f + 1]) > 500;
  return loud;
}

EditorScreen* ScreenShowing(int id) {
  EditorScreen* s = Active<EditorScreen>();
  return s && s->screenId() == id && s->isVisible() ? s : nullptr;
}

QString StorePath(const QTemporaryDir& dir) {
  return dir.path() + QStringLiteral("/Korvell/Sonimox.conf");
}

}  // namespace

class MidiModuleLiveTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  std::unique_ptr<testing::JackServer> server;
  testing::ChildProcess sequencer;
  QString diskFile;

  // The tracker as main() makes it, its MIDI inputs on the test's JACK server.
  std::unique_ptr<AppContext> MakeTracker(ScriptedPrompts*& prompts) {
    auto ctx = std::make_unique<AppContext>();
    prompts = new ScriptedPrompts;
    ctx->prompts.reset(prompts);
    MidiInputOptions options;
    options.system = MidiSystem::Jack;
    options.clientName = Unique("sonimox");
    ctx->midiInputs = std::make_unique<RtMidiInputSource>(options);
    return ctx;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    server = std::make_unique<testing::JackServer>();
    std::string why;
    if (!server->Start(why)) QSKIP(("No JACK server for a real MIDI peer: " + why).c_str());
    diskFile = dir.filePath(QStringLiteral("played.raw"));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", diskFile.toLocal8Bit());
    // A half-second loop on MIDI channel 0: C-5 (60) at its start, E-5 (64) a quarter second
    // later. A server under load now and then refuses a new client, so it gets three tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
      QVERIFY(
          sequencer.Start({"jack_midiseq", Unique("seq"), "22050", "0", "60", "2000", "11025", "64", "2000"},
                          server->LogPath("midiseq")));
      if (!WaitForOutputPorts(1).empty()) break;
      sequencer.Stop();
    }
    QCOMPARE(WaitForOutputPorts(1).size(), size_t(1));
  }
  void cleanupTestCase() {
    sequencer.Stop();
    server.reset();
  }

  void aSequencerAndAKeyboardPlayTheModule() {
    ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<AppContext> owned = MakeTracker(prompts);
    AppContext& ctx = *owned;
    TrackerApp app(ctx);
    MidiModule* module = nullptr;
    auto control = [&](int id) { return module->findChild<QWidget*>(ControlName(id)); };
    auto click = [&](int id) { QTest::mouseClick(control(id), Qt::LeftButton); };
    auto press = [&](int id) { static_cast<QAbstractButton*>(control(id))->click(); };
    const MidiRowIds row0 = MidiRowIdsOf(0);
    const std::string seqPort = Unique("seq") + ":out";
    const std::string keysPort = Unique("keys") + ":out";
    std::unique_ptr<RtMidiOut> keys;
    auto send = [&](std::vector<unsigned char> message) { keys->sendMessage(&message); };
    QElapsedTimer clock;
    int lightChanges = 0;
    bool lastLight = false;
    int polls = 0;

    ScreenDriver driver(ctx);
    driver.PastTheSplash();
    driver.Then(
        "the song editor", [] { return ScreenShowing(kSongEditor) != nullptr; },
        [&] {
          AddSoundingInstruments(ctx);
          ScreenShowing(kSongEditor)->screenButton(kMidiModule)->click();
        });
    driver.Then(
        "the MIDI module", [] { return ScreenShowing(kMidiModule) != nullptr; },
        [&] {
          module = Active<MidiModule>();
          QVERIFY(prompts->asked.empty());  // the sound output started with the disk driver
          auto* devices = static_cast<QComboBox*>(control(1233));
          QCOMPARE(devices->count(), 2);
          QCOMPARE(devices->itemText(0).toStdString(), seqPort);
          QCOMPARE(devices->itemText(1), QStringLiteral("Sonimox MIDI In"));
          QCOMPARE(devices->currentIndex(), 0);
          // The first start's set-up plays at once: MIDI channel 0 active with 4 channels reserved.
          QVERIFY(static_cast<QCheckBox*>(control(row0.active))->isChecked());
          QCOMPARE(int(ctx.midi.setups[0].reservedChannels), 4);
          QCOMPARE(ctx.session.engine.channelsInUse, 4);
          QVERIFY(ctx.session.sound().Running());
          clock.start();
        });
    driver.Then(
        "the sequencer's notes sounding for a while",
        [&] { return clock.elapsed() > 1500 && Sounding(ctx.session.engine).size() >= 2; },
        [&] {
          const std::vector<int16_t> played = Captured(diskFile);
          const size_t frames = played.size() / 2;
          QVERIFY2(frames > 44100, qPrintable(QString::number(frames)));
          // After the latency and the first note the notes are heard, and the sequencer's note offs
          // end them: each sounds for 2000 of its 11025 frames (and a short fade).
          const int loud = LoudFrames(played, 44100 / 2);
          qInfo("captured %d frames while the notes sounded, %d of them loud after the first half second",
                int(frames), loud);
          QVERIFY2(loud > int(frames - 44100 / 2) / 10 && loud < int(frames - 44100 / 2) / 2,
                   qPrintable(QStringLiteral("%1 of %2").arg(loud).arg(frames)));
          // The channel made inactive, and the reservation cut what sounds ("-", "+").
          click(row0.active);
          QCOMPARE(int(ctx.midi.setups[0].active), 0);
          press(row0.channels[1]);
          press(row0.channels[2]);
          QCOMPARE(ctx.session.engine.channelsInUse, 4);
          lastLight = module->activityLit();
          clock.restart();
        });
    driver.Then(
        "the sequencer playing on to an inactive channel",
        [&] {
          if (module->activityLit() != lastLight) {
            lastLight = !lastLight;
            ++lightChanges;
          }
          return clock.elapsed() > 1500;
        },
        [&] {
          QVERIFY2(lightChanges >= 4,
                   qPrintable(QString::number(lightChanges)));  // the events came and were read
          QCOMPARE(ctx.midi.queue->count.load(), 0);
          QVERIFY(Sounding(ctx.session.engine).empty());
          const std::vector<int16_t> played = Captured(diskFile);
          QVERIFY2(played.size() / 2 > 44100, qPrintable(QString::number(played.size() / 2)));
          qInfo("captured %d frames with the channel inactive; the light changed %d times",
                int(played.size() / 2), lightChanges);
          QCOMPARE(LoudFrames(played, 0), 0);
          QCOMPARE(*std::max_element(played.begin(), played.end()), int16_t(0));
          QCOMPARE(*std::min_element(played.begin(), played.end()), int16_t(0));

          // A keyboard is plugged in while the screen is open: the device list shows it when it opens.
          keys = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, Unique("keys"));
          keys->openVirtualPort("out");
          QCOMPARE(WaitForOutputPorts(2).size(), size_t(2));
          auto* devices = static_cast<QComboBox*>(control(1233));
          devices->showPopup();
          QCOMPARE(devices->count(), 3);
          QCOMPARE(devices->itemText(0).toStdString(), seqPort);
          QCOMPARE(devices->itemText(2), QStringLiteral("Sonimox MIDI In"));
          const int index = devices->findText(QString::fromStdString(keysPort));
          QCOMPARE(index, 1);
          QCOMPARE(devices->currentIndex(), 0);  // the choice stays on its device
          devices->setCurrentIndex(index);
          emit devices->activated(index);
          devices->hidePopup();
          QCOMPARE(ctx.midi.selectedMidiDevice, index);
          QCOMPARE(std::string(ctx.helpBar.text().substr(80, 43)), HelpMessageLine(kHelpMidiDevice, 0));
          click(row0.active);
          click(row0.programChange);
          QCOMPARE(int(ctx.midi.setups[0].programChange), 1);
          polls = 0;
        });
    driver.Then(
        "a program change from the keyboard",
        [&] {
          if (polls++ % 20 == 0) send({0xC0, 2});  // until the new connection carries it
          return static_cast<QComboBox*>(control(row0.instrument))->currentIndex() == 2;
        },
        [&] {
          QCOMPARE(static_cast<QComboBox*>(control(row0.instrument))->currentText(),
                   QStringLiteral("3:Third Saw"));
          QCOMPARE(int(ctx.midi.setups[0].instrumentIndex), 2);
          // Fresh voices, then two keys pressed and released: the releases (note ons with velocity 0)
          // retrigger nothing.
          press(row0.channels[1]);
          press(row0.channels[2]);
          QVERIFY(Sounding(ctx.session.engine).empty());
          send({0x90, 60, 100});
          send({0x90, 60, 0});
          send({0x90, 62, 90});
          send({0x90, 62, 0});
          send({0x90, 63, 0});
          clock.restart();
        });
    driver.Then(
        "the keys played", [&] { return ctx.midi.queue->count.load() == 0 && clock.elapsed() > 500; },
        [&] {
          QCOMPARE(Sounding(ctx.session.engine), (std::vector<int>{1, 2}));
          QCOMPARE(ctx.session.engine.channels[1].note, 60);
          QCOMPARE(ctx.session.engine.channels[2].note, 62);
          QCOMPARE(ctx.session.engine.channels[2].instrument, 2);
          QCOMPARE(int(ctx.midi.setups[0].nextVoice), 2);
          prompts->yesNo = {true};
          module->close();
        });
    driver.Start();
    app.Run();
    QVERIFY2(!driver.failed(), qPrintable(driver.failure()));
    owned.reset();

    // The next start: the set-up is back, with the keyboard chosen by its name.
    {
      QSettings store(StorePath(dir), QSettings::IniFormat);
      QCOMPARE(store.value("midimodule/device").toString().toStdString(), keysPort);
    }
    owned = MakeTracker(prompts);
    AppContext& again = *owned;
    TrackerApp second(again);
    ScreenDriver driver2(again);
    driver2.PastTheSplash();
    driver2.Then(
        "the song editor", [] { return ScreenShowing(kSongEditor) != nullptr; },
        [&] {
          AddSoundingInstruments(again);
          ScreenShowing(kSongEditor)->screenButton(kMidiModule)->click();
        });
    driver2.Then(
        "the MIDI module", [] { return ScreenShowing(kMidiModule) != nullptr; },
        [&] {
          module = Active<MidiModule>();
          auto* devices = static_cast<QComboBox*>(control(1233));
          QCOMPARE(devices->currentText().toStdString(), keysPort);
          QCOMPARE(again.midi.selectedMidiDevice, devices->currentIndex());
          QVERIFY(static_cast<QCheckBox*>(control(row0.active))->isChecked());
          QVERIFY(static_cast<QCheckBox*>(control(row0.programChange))->isChecked());
          QCOMPARE(static_cast<QComboBox*>(control(row0.instrument))->currentText(),
                   QStringLiteral("3:Third Saw"));
          QCOMPARE(static_cast<QPushButton*>(control(row0.channels[0]))->text(), QStringLiteral("4"));
          QCOMPARE(again.session.engine.channelsInUse, 4);
          prompts->yesNo = {true};
          module->close();
        });
    driver2.Start();
    second.Run();
    QVERIFY2(!driver2.failed(), qPrintable(driver2.failure()));
  }
};

QTEST_MAIN(MidiModuleLiveTest)
#include "midi_module_live_test.moc"
