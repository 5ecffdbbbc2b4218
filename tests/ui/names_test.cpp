// Instrument, pattern and subsong names through the three ways they travel: typed into a rename,
// read from a song file, and printed by sonimox-cli info --json. The Song and its files hold them as
// 8-bit Latin-1 text; the screens and the command line show them as the characters they are.
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "files/song_file.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/instrument_editor.h"
#include "ui/pattern_editor.h"
#include "ui/scripted_prompts.h"
#include "ui/song_editor.h"

using namespace sonimox;

namespace {

// One kind of name: the screen that renames it, its Rename control, where the screen shows it, where
// the Song keeps it, and where info --json prints it.
struct NameKind {
  const char* what;
  std::function<std::unique_ptr<EditorScreen>(AppContext&)> screen;
  int renameId;
  std::function<QString(EditorScreen&)> shown;
  std::function<std::string(const Song&)> stored;
  std::function<void(Song&, const std::string&)> store;
  std::function<QString(const QJsonObject&)> printed;
  size_t longest;  // characters the name keeps (a pattern's any number)
};

QString ComboText(EditorScreen& s, int id) {
  return s.findChild<QComboBox*>(ControlName(id))->currentText();
}

const NameKind kKinds[] = {
    {"instrument", [](AppContext& c) { return std::make_unique<InstrumentEditor>(c); }, 1103,
     [](EditorScreen& s) { return ComboText(s, 1102).section(QLatin1Char(':'), 1); },
     [](const Song& song) { return FixedString(song.Instr(0).name); },
     [](Song& song, const std::string& n) { SetFixedString(song.Instr(0).name, n); },
     [](const QJsonObject& d) {
       return d[QStringLiteral("instruments")].toArray()[0].toObject()[QStringLiteral("name")].toString();
     },
     31},
    {"pattern", [](AppContext& c) { return std::make_unique<PatternEditor>(c); }, 1099,
     [](EditorScreen& s) { return s.findChild<QPushButton*>(ControlName(1099))->text(); },
     [](const Song& song) { return song.patternNames[1]; },
     [](Song& song, const std::string& n) { song.patternNames[1] = n; },
     [](const QJsonObject& d) {
       return d[QStringLiteral("patterns")].toArray()[1].toObject()[QStringLiteral("name")].toString();
     },
     480},
    {"subsong", [](AppContext& c) { return std::make_unique<SongEditor>(c); }, 1105,
     [](EditorScreen& s) { return ComboText(s, 1143).section(QLatin1Char(':'), 1); },
     [](const Song& song) { return FixedString(song.subsongs[0].name); },
     [](Song& song, const std::string& n) { SetFixedString(song.subsongs[0].name, n); },
     [](const QJsonObject& d) {
       return d[QStringLiteral("subsongs")].toArray()[0].toObject()[QStringLiteral("name")].toString();
     },
     31},
};

}  // namespace

class NamesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  ScriptedPrompts* prompts = nullptr;
  QTemporaryDir dir;

  std::string HelpShown() const {
    std::string shown(ctx->helpBar.text().substr(80, 80));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }

  // What sonimox-cli info --json prints for the Song as it is saved now.
  QJsonObject Printed() {
    const QString path = dir.filePath(QStringLiteral("names.sms"));
    if (SaveSong(ctx->session.song, path.toStdString()) != kSongSaved) return {};
    QProcess cli;
    cli.start(QStringLiteral(SONIMOX_CLI), {QStringLiteral("info"), QStringLiteral("--json"), path});
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0) return {};
    return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
  }

 private slots:
  void init() {
    ctx = std::make_unique<AppContext>();
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    ctx->prompts = std::move(scripted);
    ctx->helpBar.Create(16);
    ctx->shell.splashPending = 0;
    ctx->session.engine.channelsInUse = 4;
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    ctx->session.song.currentPattern = 1;
  }
  void cleanup() { ctx.reset(); }

  // Typed: Latin-1 letters are kept as one byte each, other characters become "?" (the help bar
  // says so), and a name cut to its 31 bytes keeps whole characters. The screen shows it and the
  // command line prints it as typed, less what it could not keep.
  void typedNamesKeepTheirLatin1Letters() {
    struct Typed {
      QString typed;
      std::string stored;  // before the cut to the kind's length
      QString shown;
      bool replaced;
    };
    const QString full31 = QStringLiteral("abcdefghijklmnopqrstuvwxyz1234\u00f6");
    const Typed cases[] = {
        {QStringLiteral("Fl\u00f6te"), "Fl\xf6te", QStringLiteral("Fl\u00f6te"), false},
        {QStringLiteral("Bass \u2192 sub \u03a9"), "Bass ? sub ?", QStringLiteral("Bass ? sub ?"), true},
        {full31, "abcdefghijklmnopqrstuvwxyz1234\xf6", full31, false},
        {QStringLiteral("Gro\u00df ") + full31, "Gro\xdf abcdefghijklmnopqrstuvwxyz1234\xf6",
         QStringLiteral("Gro\u00df ") + full31, false},
    };
    for (const NameKind& kind : kKinds) {
      for (const Typed& t : cases) {
        const QString trace = QString::fromLatin1(kind.what) + QStringLiteral(": ") + t.typed;
        std::unique_ptr<EditorScreen> screen = kind.screen(*ctx);
        screen->OpenScreen();
        prompts->values.push_back(ValueEntry{true, 0, t.typed});
        screen->findChild<QPushButton*>(ControlName(kind.renameId))->click();
        const std::string stored = t.stored.substr(0, kind.longest);
        QVERIFY2(kind.stored(ctx->session.song) == stored, qPrintable(trace));
        QCOMPARE(kind.shown(*screen), t.shown.left(int(kind.longest)));
        if (t.replaced)
          QCOMPARE(HelpShown(),
                   std::string("Names hold Latin-1 characters only: each other character became \"?\"."));
        else
          QVERIFY2(HelpShown().find("Latin-1") == std::string::npos, qPrintable(trace));
        screen->CloseScreen();
        QCOMPARE(kind.printed(Printed()), t.shown.left(int(kind.longest)));
      }
    }
  }

  // Read: a song file's names are Latin-1 bytes, shown and printed as their characters.
  void loadedNamesShowAsLatin1() {
    for (const NameKind& kind : kKinds) {
      kind.store(ctx->session.song, "B\xe4sse Gro\xdf");
      const QString path = dir.filePath(QStringLiteral("latin1.sms"));
      QCOMPARE(int(SaveSong(ctx->session.song, path.toStdString())), int(kSongSaved));
      NewSong(ctx->session.engine);
      std::unique_ptr<EditorScreen> screen = kind.screen(*ctx);
      screen->OpenScreen();
      QVERIFY(screen->OpenSongFile(path, false));
      ctx->session.song.currentPattern = 1;
      screen->SongChanged();
      QCOMPARE(kind.shown(*screen), QStringLiteral("B\u00e4sse Gro\u00df"));
      screen->CloseScreen();
      QCOMPARE(kind.stored(ctx->session.song), std::string("B\xe4sse Gro\xdf"));
      QCOMPARE(kind.printed(Printed()), QStringLiteral("B\u00e4sse Gro\u00df"));
    }
  }
};

QTEST_MAIN(NamesTest)
#include "names_test.moc"
