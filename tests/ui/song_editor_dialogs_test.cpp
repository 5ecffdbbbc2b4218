// The song editor with the tracker's own dialogs (QMessageBox and the non-native QFileDialog):
// keys typed into a dialog stay there, and Load Song and Import keep the current song unless a
// file was chosen and read without an error.
#include <fstream>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "files/song_file.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/keyboard.h"
#include "ui/qt_prompts.h"
#include "ui/song_editor.h"
#include "ui/song_layout_view.h"

using namespace sonimox;

namespace {

constexpr char kKept[] = "Nothing was loaded: the current song is kept as it was.";
constexpr char kKeptImport[] = "Nothing was imported: the current song is kept as it was.";

void WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Types `keys` as the system does: into the window in front, whose focused control takes them.
void TypeInto(QWidget* dialog, std::initializer_list<Qt::Key> keys) {
  for (Qt::Key key : keys) QTest::keyClick(dialog->windowHandle(), key);
}

}  // namespace

class SongEditorDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<SongEditor> screen;
  QTemporaryDir dir;

  template <class W = QAbstractButton>
  W* Control(int id) {
    W* w = screen->findChild<W*>(ControlName(id));
    if (!w) qFatal("no control %d", id);
    return w;
  }
  // A button pressed with the mouse, as a user does.
  void Press(int id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
  void ClickAt(QPoint p) { QTest::mouseClick(screen->windowHandle(), Qt::LeftButton, {}, p); }
  QPoint Picture(int x, int y) const { return LayoutOrigin(false) + QPoint(x, y); }
  // The screen in front, keys typed on it reach it through the keyboard filter.
  void Activate() {
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
  }
  std::string HelpShown() const {
    std::string shown(ctx->helpBar.text().substr(80, 80));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }
  Subsong& Sub() { return ctx->session.song.CurrentSubsong(); }

  // Acts on the next modal dialog of type T once it is on the screen; the command that opened it
  // goes on when the dialog ends.
  template <class T>
  void OnDialog(std::function<void(T*)> act) {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, act] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed()) return;
      poll->stop();
      poll->deleteLater();
      act(dialog);
    });
    poll->start(10);
  }
  // Answers the question "If you continue you'll lose …" with Yes, then hands the file dialog to
  // `inFileDialog`.
  void YesThenFileDialog(std::function<void(QFileDialog*)> inFileDialog) {
    OnDialog<QMessageBox>([this, inFileDialog](QMessageBox* box) {
      QVERIFY(box->text().startsWith(QStringLiteral("If you continue you'll lose all current Songdata")));
      OnDialog<QFileDialog>(inFileDialog);
      box->button(QMessageBox::Yes)->click();
    });
  }
  // Chooses `path` in the file dialog as a user does: its name in the file-name field, then Enter.
  void Choose(QFileDialog* dialog, const QString& path) {
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
  }
  // Records the text and caption of the next message box and closes it with OK.
  void ReadMessage(QString* text, QString* caption) {
    OnDialog<QMessageBox>([text, caption](QMessageBox* box) {
      *text = box->text();
      *caption = box->windowTitle();
      box->button(QMessageBox::Ok)->click();
    });
  }
  // A song with pattern 1 at the start of lanes 0 and 1, at 120 bpm.
  void MakeSong() {
    Song& song = ctx->session.song;
    {
      EngineLock hold(ctx->session.engine.lock);
      while (song.PatternCount() < 3) {
        song.patterns.resize(song.patterns.size() + kPatternRows);
        song.patternNames.push_back("pat" + std::to_string(song.PatternCount()));
      }
      Sub().layout[0][0] = LayoutEntry{1, 64};
      Sub().layout[1][0] = LayoutEntry{1, 64};
      Sub().endBar = 100;
    }
    screen->RefreshControls();
  }

 private slots:
  void initTestCase() {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QDir::setCurrent(dir.path());  // the file dialogs open on an empty directory: nothing to complete
  }

  void init() {
    ctx = std::make_unique<AppContext>();
    ctx->prompts = std::make_unique<QtPrompts>(ctx->keyboard);
    ctx->helpBar.Create(16);
    ctx->shell.splashPending = 0;
    ctx->session.engine.channelsInUse = 4;
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    QCOMPARE(ctx->StartAudioReporting(nullptr), 0);
    InstallKeyboardFilter(ctx->keyboard);
    screen = std::make_unique<SongEditor>(*ctx);
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    Activate();
  }
  void cleanup() {
    screen->CloseScreen();
    screen.reset();
    RemoveKeyboardFilter(ctx->keyboard);
    ctx.reset();
  }

  void keysTypedIntoDialogsStayThere() {
    MakeSong();
    Press(1056);                   // Play
    ClickAt(Picture(20, 16 + 7));  // lane 1's first block: Delete would remove it, Insert insert one
    QCOMPARE(ctx->session.editor.selectedEntry, (LayoutEntryRef{1, 0}));
    const std::vector<uint8_t> before = SongFileImage(ctx->session.song);

    // A file name typed into Save Song's dialog, with Delete, Insert, Space and Backspace in it.
    QString typed;
    OnDialog<QFileDialog>([&typed](QFileDialog* dialog) {
      TypeInto(dialog,
               {Qt::Key_M, Qt::Key_Y, Qt::Key_Space, Qt::Key_S, Qt::Key_O, Qt::Key_N, Qt::Key_G, Qt::Key_Home,
                Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Space, Qt::Key_End, Qt::Key_Backspace});
      typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      TypeInto(dialog, {Qt::Key_Escape});
    });
    Press(1104);
    QCOMPARE(typed, QStringLiteral(" y son"));  // the field took every key
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QVERIFY(ctx->session.engine.playing);  // Space did not stop the song
    QCOMPARE(ctx->session.editor.selectedEntry, (LayoutEntryRef{1, 0}));

    // Keys pressed in Load Song's question, which is then answered No.
    Activate();
    OnDialog<QMessageBox>([](QMessageBox* box) {
      TypeInto(box, {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up});
      box->button(QMessageBox::No)->click();
    });
    Press(1063);
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QVERIFY(ctx->session.engine.playing);

    // Keys in an open drop list choose there, not on the screen behind it.
    Activate();
    auto* snap = Control<QComboBox>(1094);
    snap->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    TypeInto(popup, {Qt::Key_Down, Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Escape});
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QCOMPARE(ctx->session.song.currentPattern, 1);

    // With the screen itself in front, the same keys act on it.
    Activate();
    QTest::keyClick(screen->windowHandle(), Qt::Key_Down);
    QCOMPARE(ctx->session.song.currentPattern, 2);
    QTest::keyClick(screen->windowHandle(), Qt::Key_Space);
    QVERIFY(!ctx->session.engine.playing);
  }

  void loadCancelledOrGivenADamagedFileKeepsTheSong() {
    MakeSong();
    Press(1086);  // bpm "+": an undoable step
    QCOMPARE(Sub().bpm, 121);
    const std::vector<uint8_t> before = SongFileImage(ctx->session.song);

    QStringList filters;
    YesThenFileDialog([&filters](QFileDialog* dialog) {
      filters = dialog->nameFilters();
      dialog->reject();  // Cancel
    });
    Press(1063);
    QCOMPARE(filters, (QStringList{"Sonimox Song (*.sms)", "Zipped Sonimox Song (*.zip)", "All Files (*)"}));
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QCOMPARE(HelpShown(), std::string(kKept));
    QVERIFY(ctx->session.door.history.CanUndo());  // the history stays with the song

    // A song file cut short.
    const QString damaged = dir.filePath("damaged.sms");
    WriteFile(damaged, std::vector<uint8_t>(before.begin(), before.begin() + qsizetype(before.size() / 2)));
    QString text, caption;
    YesThenFileDialog([&](QFileDialog* dialog) {
      ReadMessage(&text, &caption);
      Choose(dialog, damaged);
    });
    Press(1063);
    QCOMPARE(text, QStringLiteral("Couldn't load song.\nThe file is corrupt"));
    QCOMPARE(caption, QStringLiteral("Bummer"));
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QCOMPARE(HelpShown(), std::string(kKept));
    QCOMPARE(Control<QAbstractButton>(1127)->text(), QStringLiteral("121"));

    // A good file loads through the same dialog.
    Song other;
    NewSong(other);
    other.subsongs[0].bpm = 77;
    const QString good = dir.filePath("good.sms");
    QCOMPARE(SaveSong(other, good.toStdString()), kSongSaved);
    YesThenFileDialog([&](QFileDialog* dialog) { Choose(dialog, good); });
    Press(1063);
    QCOMPARE(Sub().bpm, 77);
    QCOMPARE(HelpShown(), std::string("The song has been loaded..."));
    QVERIFY(!ctx->session.door.history.CanUndo());  // a new song, a new history
  }

  void importCancelledOrGivenADamagedFileKeepsTheSong() {
    MakeSong();
    const std::vector<uint8_t> before = SongFileImage(ctx->session.song);
    QStringList filters;
    YesThenFileDialog([&filters](QFileDialog* dialog) {
      filters = dialog->nameFilters();
      TypeInto(dialog, {Qt::Key_Escape});
    });
    Press(1241);
    QCOMPARE(filters, (QStringList{"Mugician Song (*.dmu)", "All Files (*)"}));
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QCOMPARE(HelpShown(), std::string(kKeptImport));

    const QString damaged = dir.filePath("damaged.dmu");
    WriteFile(damaged, std::vector<uint8_t>(100, 'x'));
    QString text, caption;
    YesThenFileDialog([&](QFileDialog* dialog) {
      ReadMessage(&text, &caption);
      Choose(dialog, damaged);
    });
    Press(1241);
    QCOMPARE(text, QStringLiteral("The file is not a valid Digital Mugician File"));
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QCOMPARE(HelpShown(), std::string(kKeptImport));
  }
};

QTEST_MAIN(SongEditorDialogsTest)
#include "song_editor_dialogs_test.moc"
