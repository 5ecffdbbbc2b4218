// The settings store's reading rule and the preferences dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include "ui/app_context.h"
#include "ui/autosave_run.h"
#include "ui/dialog_units.h"
#include "ui/preferences_dialog.h"
#include "ui/scripted_prompts.h"
#include "ui/settings_store.h"

using namespace sonimox;

// The test object owns one temporary folder, dir_, for its whole life. Each case and test writes
// its own INI file in it, so no store sees another's keys.
class PreferencesTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // Maps a name to a file in the temporary folder; for example, "gap" becomes <dir>/gap.conf.
  // Using the same name again reopens the same file, and savedSettingsReadBack relies on this to
  // read back what it wrote.
  QString Store(const QString& name) { return dir_.path() + "/" + name + ".conf"; }

 private slots:
  // The keys are read in a fixed order: latency, polymode, annoyoffflg, nopopupflg, autosave,
  // undomemory. Once one key is missing, the keys after it keep their defaults; "gap" stores both
  // flags, yet they come back as 0. A missing or non-numeric latency leaves every field at its
  // default. Limits still apply to the values that are read.
  void readingStopsAtTheFirstMissingValue() {
    struct Case {
      const char* name;
      std::vector<std::pair<const char*, QVariant>> stored;
      // Aggregate-initialised in the field order compared below. Fields left out take Settings'
      // own defaults, which the cases show to be 2 minutes of autosave ("autosavegap") and 64 MB
      // of undo memory ("undomissing").
      Settings expected;
    };
    const Case cases[] = {
        {"empty", {}, Settings{}},
        {"all",
         {{"latency", 55296}, {"polymode", 1}, {"annoyoffflg", 1}, {"nopopupflg", 1}},
         {55296, 1, 1, 1}},
        // "polymode" missing: the flags after it keep their defaults, even the stored ones.
        {"gap", {{"latency", 10000}, {"annoyoffflg", 1}, {"nopopupflg", 1}}, {10000, 0, 0, 0}},
        {"tail", {{"latency", 6960}, {"polymode", 1}}, {6960, 1, 0, 0}},
        {"notanumber", {{"latency", "fast"}, {"polymode", 1}}, Settings{}},
        {"nolatency", {{"polymode", 1}}, Settings{}},
        // The autosave period in minutes comes last; it is limited to 0..120.
        {"autosave",
         {{"latency", 6960}, {"polymode", 0}, {"annoyoffflg", 0}, {"nopopupflg", 0}, {"autosave", 0}},
         {6960, 0, 0, 0, 0}},
        {"autosavelong",
         {{"latency", 6960}, {"polymode", 0}, {"annoyoffflg", 0}, {"nopopupflg", 0}, {"autosave", 999}},
         {6960, 0, 0, 0, 120}},
        {"autosavegap", {{"latency", 6960}, {"autosave", 9}}, {6960, 0, 0, 0, 2}},
        // The undo history's memory in MB comes after it, limited to 16..4096.
        {"undo",
         {{"latency", 6960},
          {"polymode", 0},
          {"annoyoffflg", 0},
          {"nopopupflg", 0},
          {"autosave", 5},
          {"undomemory", 256}},
         {6960, 0, 0, 0, 5, 256}},
        {"undohuge",
         {{"latency", 6960},
          {"polymode", 0},
          {"annoyoffflg", 0},
          {"nopopupflg", 0},
          {"autosave", 5},
          {"undomemory", 100000}},
         {6960, 0, 0, 0, 5, 4096}},
        {"undotiny",
         {{"latency", 6960},
          {"polymode", 0},
          {"annoyoffflg", 0},
          {"nopopupflg", 0},
          {"autosave", 5},
          {"undomemory", 1}},
         {6960, 0, 0, 0, 5, 16}},
        // An older store without it keeps the default, its other values limited as ever.
        {"undomissing",
         {{"latency", 6960}, {"polymode", 0}, {"annoyoffflg", 0}, {"nopopupflg", 0}, {"autosave", 999}},
         {6960, 0, 0, 0, 120, 64}},
    };
    // Each case name is distinct, so each store starts empty and holds only the listed keys.
    // LoadSettings reads from the same QSettings object that was just written to.
    for (const Case& c : cases) {
      QSettings store(Store(c.name), QSettings::IniFormat);
      for (const auto& [key, value] : c.stored) store.setValue(key, value);
      // The loader fills a default Settings, so any field it stops before keeps its default, as
      // the expected values encode.
      Settings s;
      LoadSettings(store, s);
      // The fields are checked in one condition with the case name as the message, so a failure
      // names the case.
      QVERIFY2(s.latencyBytes == c.expected.latencyBytes &&
                   s.polyphonicKeyboard == c.expected.polyphonicKeyboard &&
                   s.helpBarDisabled == c.expected.helpBarDisabled &&
                   s.popupHelpDisabled == c.expected.popupHelpDisabled &&
                   s.autosaveMinutes == c.expected.autosaveMinutes &&
                   s.undoMegabytes == c.expected.undoMegabytes,
               c.name);
    }
  }

  // The store is written in its own scope, and the writer is destroyed before a second QSettings
  // reads the same file. The values lie inside every limit (7 within 0..120, 256 within 16..4096),
  // so a clamp cannot alter them.
  void savedSettingsReadBack() {
    const Settings written{10000, 1, 0, 1, 7, 256};
    {
      QSettings store(Store("roundtrip"), QSettings::IniFormat);
      SaveSettings(store, written);
    }
    QSettings store(Store("roundtrip"), QSettings::IniFormat);
    // Six keys, one for each Settings field, with nothing extra.
    QCOMPARE(store.allKeys().size(), 6);
    Settings read;
    LoadSettings(store, read);
    QCOMPARE(read.latencyBytes, 10000);
    QCOMPARE(read.polyphonicKeyboard, 1);
    QCOMPARE(read.helpBarDisabled, 0);
    QCOMPARE(read.popupHelpDisabled, 1);
    QCOMPARE(read.autosaveMinutes, 7);
    QCOMPARE(read.undoMegabytes, 256);
  }

  // Geometry is stated in dialog units through DluX/DluY, so the checks follow the dialog's font.
  // Controls are looked up by their object names.
  void dialogControlsSitAtTheirPlaces() {
    AppContext ctx;
    PreferencesDialog d(ctx, nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("Sonimox - Preferences"));
    QCOMPARE(d.height(), DluY(95));
    QComboBox* list = d.findChild<QComboBox*>("id1254");
    QVERIFY(list);
    QCOMPARE(list->geometry().topLeft(), QPoint(DluX(59), DluY(4)));
    QCOMPARE(list->itemText(0), QStringLiteral("Short response / No buffers"));
    QCOMPARE(list->itemText(1), QStringLiteral("Medium response /  Medium buffers"));
    QCOMPARE(list->itemText(2), QStringLiteral("Long response /  Large buffers"));
    // Every entry shows whole in the closed list at the dialog's font: the list is at least its
    // 121 units and grows, with the dialog, where the font needs more.
    QVERIFY(list->width() >= DluX(121));
    QVERIFY(d.width() >= DluX(186));
    // The list starts at x 59, and the gap to its right stays at DluX(186) minus DluX(59 + 121),
    // which is 6 units at the base size. When the font makes the list wider, the dialog grows by
    // the same amount.
    QCOMPARE(d.width() - list->geometry().right() - 1, DluX(186) - DluX(59 + 121));
    // For each entry in turn, the edit field that the style lays out for the closed list must be
    // at least as wide as that entry's text advance.
    for (int i = 0; i < list->count(); ++i) {
      list->setCurrentIndex(i);
      QStyleOptionComboBox option;
      option.initFrom(list);
      option.currentText = list->currentText();
      const QRect field =
          list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
      QVERIFY2(field.width() >= list->fontMetrics().horizontalAdvance(list->itemText(i)),
               qPrintable(list->itemText(i)));
    }
    // The three check boxes share x 3 and sit at y 29, 41 and 53 dialog units.
    const std::pair<const char*, int> boxes[] = {{"id1190", 29}, {"id1191", 41}, {"id1192", 53}};
    for (const auto& [name, y] : boxes) {
      QCheckBox* box = d.findChild<QCheckBox*>(name);
      QVERIFY(box);
      QCOMPARE(box->geometry().topLeft(), QPoint(DluX(3), DluY(y)));
    }
    QCOMPARE(d.findChild<QCheckBox*>("id1191")->text(), QStringLiteral("Disable help message bar"));
    QPushButton* accept = d.findChild<QPushButton*>("id1");
    QCOMPARE(accept->text(), QStringLiteral("Accept"));
    QCOMPARE(accept->size(), DluRect(66, 70, 50, 14).size());
    QCOMPARE(accept->y(), DluY(70));
    // At the 186-unit width the button stays at x 66. In a wider dialog it is centred, so twice x
    // plus its width equals the dialog width, give or take a pixel of rounding. For example, a
    // 400-pixel dialog with a 100-pixel button puts it at x 150.
    if (d.width() > DluX(186))
      QVERIFY(std::abs(2 * accept->x() + accept->width() - d.width()) <= 1);  // centred
    else
      QCOMPARE(accept->x(), DluX(66));
    QVERIFY(accept->isDefault());
    QSpinBox* autosave = d.findChild<QSpinBox*>("id1193");
    QVERIFY(autosave);
    QCOMPARE(autosave->geometry().topLeft(), QPoint(DluX(126), DluY(39)));
    // The spin box starts from the settings' default of 2 minutes. Setting it to 0 shows "Off" and
    // writes 0 to ctx.settings at once, with no Accept needed.
    QCOMPARE(autosave->value(), 2);
    QCOMPARE(autosave->text(), QStringLiteral("2 min"));
    autosave->setValue(0);
    QCOMPARE(autosave->text(), QStringLiteral("Off"));
    QCOMPARE(ctx.settings.autosaveMinutes, 0);
    // The undo history's memory acts at once.
    QSpinBox* undo = d.findChild<QSpinBox*>("id1194");
    QVERIFY(undo);
    QCOMPARE(undo->geometry().topLeft(), QPoint(DluX(126), DluY(65)));
    QCOMPARE(undo->text(), QStringLiteral("64 MB"));
    // The history budget is in bytes, megabytes shifted left by 20: 64 MB is 67108864 bytes and
    // 512 MB is 536870912.
    QCOMPARE(ctx.session.door.history.Budget(), size_t(64) << 20);
    undo->setValue(512);
    QCOMPARE(ctx.settings.undoMegabytes, 512);
    QCOMPARE(ctx.session.door.history.Budget(), size_t(512) << 20);
    // A value of 1 lies below the box's minimum, so the box clamps it to 16, the same lower limit
    // that LoadSettings applies.
    undo->setValue(1);
    QCOMPARE(undo->value(), 16);
  }

  // The three entries stand for 6960, 27648 and 55296 bytes. Any other stored value, such as 10000
  // or 0, selects no entry (index -1), and opening the dialog does not rewrite the stored value.
  void latencyListShowsTheStoredValue() {
    const std::pair<int, int> cases[] = {{6960, 0}, {27648, 1}, {55296, 2}, {10000, -1}, {0, -1}};
    for (const auto& [latency, entry] : cases) {
      AppContext ctx;
      ctx.settings.latencyBytes = latency;
      PreferencesDialog d(ctx, nullptr);
      QCOMPARE(d.latencyList()->currentIndex(), entry);
      QCOMPARE(ctx.settings.latencyBytes, latency);  // shown, not changed
    }
  }

  // SDL's dummy driver lets the output run without sound hardware. One Key_Down in the list
  // commits 55296 at once. The sound restarts at that latency and every channel is silenced
  // (instrument -1), while channelsInUse stays 7.
  void choosingALatencyRestartsTheSoundAndCutsNotes() {
    AppContext ctx;
    ctx.prompts = std::make_unique<ScriptedPrompts>();
    NewSong(ctx.session.engine);
    QCOMPARE(ctx.StartAudioReporting(nullptr), 0);  // SDL's dummy driver
    ctx.session.engine.channelsInUse = 7;
    ctx.session.engine.channels[0].instrument = 0;  // a sounding note
    ctx.session.engine.channels[6].instrument = 3;
    PreferencesDialog d(ctx, nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.latencyList()->setFocus();
    QTest::keyClick(d.latencyList(), Qt::Key_Down);  // the keyboard's choice is a confirmed one
    QCOMPARE(ctx.settings.latencyBytes, 55296);
    QVERIFY(ctx.session.sound().Running());
    QCOMPARE(ctx.session.sound().Latency(), 55296);
    QCOMPARE(ctx.session.engine.channels[0].instrument, -1);
    QCOMPARE(ctx.session.engine.channels[6].instrument, -1);
    QCOMPARE(ctx.session.engine.channelsInUse, 7);
    // A zero hold count and a successful try_lock show that the engine lock is free after the
    // restart. The lock is unlocked again straight away, so later code does not find it taken.
    QCOMPARE(ctx.engineLockHolds(), 0);
    QVERIFY(ctx.session.engine.lock.try_lock());  // released again
    ctx.session.engine.lock.unlock();
  }

  // An unknown SDL_AUDIODRIVER makes the start fail. The old value is put back right after the
  // start, so the later RestartAudio uses the original driver. The failure appears as exactly one
  // warning prompt with the "bummer..." caption, and the program carries on with the sound
  // stopped.
  void soundOutputFailureIsReportedAndTheProgramGoesOn() {
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    AppContext ctx;
    // The raw pointer stays usable after ctx.prompts takes ownership, so the test can read what
    // was asked.
    auto* prompts = new ScriptedPrompts;
    ctx.prompts.reset(prompts);
    NewSong(ctx.session.engine);
    const int code = ctx.StartAudioReporting(nullptr);
    qputenv("SDL_AUDIODRIVER", driver);
    QVERIFY(code != 0);
    QVERIFY(!ctx.session.sound().Running());
    QCOMPARE(prompts->asked.size(), size_t(1));
    QCOMPARE(prompts->asked[0].caption, QStringLiteral("bummer..."));
    QVERIFY(prompts->asked[0].icon == MessageIcon::warning);
    QVERIFY(!prompts->asked[0].text.isEmpty());
    // With the driver back, a restart succeeds.
    QCOMPARE(ctx.RestartAudio(nullptr, false), 0);
    QVERIFY(ctx.session.sound().Running());
  }

  // The autosave run keeps its files under the test folder. Its period follows
  // settings.autosaveMinutes, 2 by default, and changes as soon as the spin box changes; 0 gives a
  // period of zero, which turns it off.
  void autosavePeriodActsAtOnce() {
    AppContext ctx;
    ctx.autosave =
        std::make_unique<AutosaveRun>(ctx.session, ctx.helpBar, *ctx.prompts, ctx.terminating, dir_.path() + "/state");
    QVERIFY(ctx.autosave->Open());
    ctx.autosave->SetMinutes(ctx.settings.autosaveMinutes);
    QCOMPARE(ctx.autosave->period(), std::chrono::milliseconds(std::chrono::minutes(2)));
    PreferencesDialog d(ctx, nullptr);
    d.autosaveMinutes()->setValue(5);
    QCOMPARE(ctx.settings.autosaveMinutes, 5);
    QCOMPARE(ctx.autosave->period(), std::chrono::milliseconds(std::chrono::minutes(5)));
    d.autosaveMinutes()->setValue(0);
    QCOMPARE(ctx.autosave->period(), std::chrono::milliseconds(0));  // off
  }

  // Each check box shows the opposite state of nothing: 1190 starts unchecked with
  // polyphonicKeyboard 0, and 1191 starts checked because helpBarDisabled is 1. Each click writes
  // its setting immediately. Clicking 1192 twice returns it to 0. reject() keeps what the clicks
  // wrote.
  void checkBoxesInvertTheirSettingsAtOnce() {
    AppContext ctx;
    ctx.settings.helpBarDisabled = 1;
    PreferencesDialog d(ctx, nullptr);
    QVERIFY(d.findChild<QCheckBox*>("id1191")->isChecked());
    QVERIFY(!d.findChild<QCheckBox*>("id1190")->isChecked());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.findChild<QCheckBox*>("id1190"), Qt::LeftButton);
    QCOMPARE(ctx.settings.polyphonicKeyboard, 1);
    QTest::mouseClick(d.findChild<QCheckBox*>("id1191"), Qt::LeftButton);
    QCOMPARE(ctx.settings.helpBarDisabled, 0);
    QTest::mouseClick(d.findChild<QCheckBox*>("id1192"), Qt::LeftButton);
    QTest::mouseClick(d.findChild<QCheckBox*>("id1192"), Qt::LeftButton);
    QCOMPARE(ctx.settings.popupHelpDisabled, 0);
    d.reject();  // closing another way undoes nothing
    QCOMPARE(ctx.settings.polyphonicKeyboard, 1);
  }
};

QTEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
