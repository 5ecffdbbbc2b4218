// The Qt prompts: filters turned into Qt's, default extensions, the message boxes' captions.
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/app_context.h"
#include "ui/file_folders.h"
#include "ui/qt_prompts.h"

using namespace sonimox;

class PromptsTest : public QObject {
  Q_OBJECT
 private slots:
  // A filter string is made of description|pattern pairs ended by "||", and each pair becomes one
  // Qt filter joined by ";;". "*.*" becomes "*". A description that already shows its pattern is
  // kept as it is; otherwise the ";"-separated patterns are appended in parentheses, separated by
  // spaces. An empty filter stays empty.
  void fileFiltersBecomeQtFilters() {
    const std::pair<const char*, const char*> cases[] = {
        {"Sonimox Song (*.sms)|*.sms|Zipped Sonimox Song (*.zip)|*.zip|All Files (*.*)|*.*||",
         "Sonimox Song (*.sms);;Zipped Sonimox Song (*.zip);;All Files (*)"},
        {"Wav file (*.wav)|*.wav||", "Wav file (*.wav)"},
        {"Mugician Song (*.dmu)|*.dmu|All Files (*.*)|*.*||", "Mugician Song (*.dmu);;All Files (*)"},
        {"Pictures|*.bmp;*.png||", "Pictures (*.bmp *.png)"},
        {"", ""},
    };
    for (const auto& [mfc, qt] : cases) QCOMPARE(ConvertFileFilter(QString::fromLatin1(mfc)), QString::fromLatin1(qt));
  }

  // An extension is added only when the file name has none. A dot in a folder name such as dir.d
  // does not count. A default without a leading dot gets one, so "smp" yields song.smp, and an
  // empty default adds nothing.
  void defaultExtensionIsAddedOnlyWithoutOne() {
    QCOMPARE(WithDefaultExtension("/tmp/song", ".sms"), QStringLiteral("/tmp/song.sms"));
    QCOMPARE(WithDefaultExtension("/tmp/song.zip", ".sms"), QStringLiteral("/tmp/song.zip"));
    QCOMPARE(WithDefaultExtension("/tmp/dir.d/song", ".wav"), QStringLiteral("/tmp/dir.d/song.wav"));
    QCOMPARE(WithDefaultExtension("/tmp/song", ""), QStringLiteral("/tmp/song"));
    QCOMPARE(WithDefaultExtension("/tmp/song", "smp"), QStringLiteral("/tmp/song.smp"));
  }

  // AskYesNo runs a modal loop, so the answer is queued with a zero-delay timer that fires inside
  // that loop. The handler checks the active modal box and clicks a button. A failed check there
  // records the failure and returns from the lambda only.
  void questionsShowCaptionIconAndYesNo() {
    KeyboardState keyboard;
    QtPrompts prompts(keyboard);
    for (bool yes : {true, false}) {
      QTimer::singleShot(0, [yes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Oh oh..."));
        QCOMPARE(box->text(), QStringLiteral("Are you sure you want to exit?"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
      });
      // kConfirmCaption shows as "Oh oh...", and AskYesNo returns true only for Yes.
      QCOMPARE(prompts.AskYesNo(nullptr, {kConfirmCaption, "Are you sure you want to exit?", MessageIcon::warning}), yes);
    }
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      QCOMPARE(box->windowTitle(), QStringLiteral("bummer..."));
      QCOMPARE(box->standardButtons(), QMessageBox::Ok);
      box->button(QMessageBox::Ok)->click();
    });
    // A plain message offers only OK, and kSoundCaption shows as "bummer...".
    prompts.Message(nullptr, {kSoundCaption, "Could not open the sound device", MessageIcon::warning});
  }

  // The kind is the first extension in the filter, lower-cased, so *.BMP gives "bmp". A filter
  // with only *.* or no text at all has no kind and gives the empty string.
  void fileDialogsKnowTheirKindByTheFirstExtension() {
    const std::pair<const char*, const char*> cases[] = {
        {"Sonimox Song (*.sms)|*.sms|Zipped Sonimox Song (*.zip)|*.zip|All Files (*.*)|*.*||", "sms"},
        {"Sonimox Song (*.sms)|*.sms|All Files (*.*)|*.*||", "sms"},
        {"Wav file (*.wav)|*.wav||", "wav"},
        {"Sample (*.wav)|*.wav|All Files (*.*)|*.*||", "wav"},
        {"Mugician Song (*.dmu)|*.dmu|All Files (*.*)|*.*||", "dmu"},
        {"Pictures|*.BMP;*.png||", "bmp"},
        {"All Files (*.*)|*.*||", ""},
        {"", ""},
    };
    for (const auto& [filter, kind] : cases)
      QCOMPARE(FileFolders::KindOf(QString::fromLatin1(filter)), QString::fromLatin1(kind));
  }

  // A real file dialog opens in the folder the last file of its kind came from or went to, and the
  // folders are kept in the settings.
  void fileDialogsOpenWhereTheLastFileOfTheirKindWas() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir(dir.path()).mkpath("songs");
    QDir(dir.path()).mkpath("samples");
    const QString songs = QDir(dir.filePath("songs")).absolutePath();
    const QString samples = QDir(dir.filePath("samples")).absolutePath();
    // Each QFile temporary, opened for writing, creates an empty file that the dialog can then
    // select.
    QFile(songs + "/theme.sms").open(QIODevice::WriteOnly);
    QFile(samples + "/kick.wav").open(QIODevice::WriteOnly);
    const QString loadSong =
        "Sonimox Song (*.sms)|*.sms|Zipped Sonimox Song (*.zip)|*.zip|All Files (*.*)|*.*||";
    const QString saveSong = "Sonimox Song (*.sms)|*.sms|All Files (*.*)|*.*||";
    const QString sample = "Sample (*.wav)|*.wav|All Files (*.*)|*.*||";

    KeyboardState keyboard;
    FileFolders folders;
    QtPrompts prompts(keyboard, &folders);
    // Answers the next file dialog with `file`, noting the folder it opened in.
    QString openedIn;
    // Queues, before the dialog opens, a handler that runs inside the dialog's modal loop. It
    // records the folder the dialog shows, selects the file and calls the accept slot. openedIn is
    // captured by reference and outlives every call.
    auto answer = [&openedIn](const QString& file) {
      QTimer::singleShot(0, [&openedIn, file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        openedIn = dialog->directory().absolutePath();
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, "accept");
      });
    };
    answer(songs + "/theme.sms");
    QCOMPARE(prompts.OpenFile(nullptr, loadSong, ".sms"), std::optional<QString>(songs + "/theme.sms"));
    // The first dialog of a kind has no remembered folder, so it does not open where the file was.
    QVERIFY(openedIn != songs);
    answer(samples + "/kick.wav");
    QCOMPARE(prompts.OpenFile(nullptr, sample, ".wav"), std::optional<QString>(samples + "/kick.wav"));
    QVERIFY(openedIn != samples);
    // Each kind opens where its last file was; saving a song counts as the same kind as loading one.
    answer(songs + "/copy");
    // This filter differs from loadSong, but its first extension is still sms, so it shares that
    // folder. "copy" has no extension, so ".sms" is added to it.
    QCOMPARE(prompts.SaveFile(nullptr, saveSong, ".sms"), std::optional<QString>(songs + "/copy.sms"));
    QCOMPARE(openedIn, songs);
    answer(samples + "/kick.wav");
    // A different filter text whose first extension is wav reuses the folder of the sample filter.
    QVERIFY(prompts.OpenFile(nullptr, "Wav file (*.wav)|*.wav||", ".wav"));
    QCOMPARE(openedIn, samples);
    QCOMPARE(folders.FolderFor(loadSong), songs);

    // Kept in the settings and read back; a folder that has gone since is no place to start.
    {
      QSettings store(dir.filePath("store.ini"), QSettings::IniFormat);
      // The store is written in its own scope and destroyed before a second QSettings reads the
      // file. Folders are kept under the key folders/<kind>.
      folders.Save(store);
    }
    QSettings store(dir.filePath("store.ini"), QSettings::IniFormat);
    QCOMPARE(store.value("folders/sms").toString(), songs);
    FileFolders read;
    read.Load(store);
    QCOMPARE(read.FolderFor(saveSong), songs);
    QCOMPARE(read.FolderFor(sample), samples);
    // A kind that was never used, smp, has no folder.
    QCOMPARE(read.FolderFor("Sonimox Pattern (*.smp)|*.smp|All Files (*.*)|*.*||"), QString());
    // Once its folder is removed, FolderFor returns the empty string for that kind instead of the
    // stale path.
    QVERIFY(QDir(samples).removeRecursively());
    QCOMPARE(read.FolderFor(sample), QString());
  }

  // EnterValue shows a modal popup. The queued handler types 255 into the edit named id1100 and
  // presses Return, which accepts the popup, so the entry comes back accepted with the value 255.
  void valuePopupRunsThroughThePrompts() {
    KeyboardState keyboard;
    QtPrompts prompts(keyboard);
    QTimer::singleShot(0, [] {
      QWidget* popup = QApplication::activeModalWidget();
      QVERIFY(popup);
      QWidget* edit = popup->findChild<QWidget*>("id1100");
      QTest::keyClicks(edit, "255");
      QTest::keyClick(edit, Qt::Key_Return);
    });
    const ValueEntry e = prompts.EnterValue(nullptr);
    QVERIFY(e.accepted);
    QCOMPARE(e.value, 255);
  }
};

QTEST_MAIN(PromptsTest)
#include "prompts_test.moc"
