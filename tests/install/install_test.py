#!/usr/bin/env python3
"""The tracker as a desktop installs it: `cmake --install` into a DESTDIR, then the desktop's own
validators on what was installed; and the two programs' --help against their manual pages."""
import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

BUILD = os.environ["SONIMOX_BUILD"]
SOURCE = os.environ["SONIMOX_SOURCE"]
VERSION = os.environ["SONIMOX_VERSION"]
TRACKER = os.environ["SONIMOX_TRACKER"]
CLI = os.environ["SONIMOX_CLI"]
APP_ID = "com.korvell.sonimox"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
SONG_FIXTURE = os.path.join(SOURCE, "tests/fixtures/songs/zipped.sms")


def run(args, env=None, check=True):
    result = subprocess.run(args, capture_output=True, text=True, env=env)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} ended with {result.returncode}:\n{result.stdout}{result.stderr}")
    return result


def help_options(text):
    """The options a --help lists: the words starting with - or -- on its option lines."""
    options = set()
    for line in text.splitlines():
        if re.match(r"\s+-", line):
            head = re.split(r"\s{2,}", line.strip())[0]
            options.update(re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)", head))
    return options


def cli_commands(text):
    commands, inside = [], False
    for line in text.splitlines():
        if line.startswith("Commands:"):
            inside = True
        elif inside:
            if not line.startswith(" "):
                break
            commands.append(line.split()[0])
    return commands


def man_source_words(path):
    """The words of a manual page's source with its escapes for dashes and fonts undone."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"\\f[BIRP]", "", text).replace("\\-", "-")
    return set(re.findall(r"[\w.-]+", text))


class DesktopInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="sonimox-install-")
        env = dict(os.environ, DESTDIR=cls.root)
        run(["cmake", "--install", BUILD, "--prefix", "/usr"], env=env)
        cls.usr = os.path.join(cls.root, "usr")
        cls.share = os.path.join(cls.usr, "share")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.share, *parts)

    def test_everything_is_installed(self):
        expected = [os.path.join(self.usr, "bin", "sonimox"), os.path.join(self.usr, "bin", "sonimox-cli"),
                    self.path("sonimox/help/index.html"), self.path("applications", APP_ID + ".desktop"),
                    self.path("metainfo", APP_ID + ".metainfo.xml"), self.path("mime/packages", APP_ID + ".xml"),
                    self.path("icons/hicolor/scalable/apps", APP_ID + ".svg"),
                    self.path("man/man1/sonimox.1.gz"), self.path("man/man1/sonimox-cli.1.gz")]
        for p in expected:
            self.assertTrue(os.path.isfile(p), p)
        for size in ICON_SIZES:
            png = self.path(f"icons/hicolor/{size}x{size}/apps", APP_ID + ".png")
            with open(png, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", png)
            self.assertEqual(struct.unpack(">II", head[16:24]), (size, size), png)

    def test_desktop_entry_validates_and_opens_songs_and_modules(self):
        entry = self.path("applications", APP_ID + ".desktop")
        result = run(["desktop-file-validate", entry])
        self.assertEqual(result.stdout + result.stderr, "")
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("\nExec=sonimox %f\n", text)
        self.assertIn(f"\nIcon={APP_ID}\n", text)
        types = re.search(r"^MimeType=(.*)$", text, re.M).group(1).strip(";").split(";")
        self.assertEqual(types, ["application/x-sonimox-song", "audio/x-digital-mugician"])
        with open(self.path("mime/packages", APP_ID + ".xml"), encoding="utf-8") as f:
            mime = f.read()
        for t in types:
            self.assertIn(f'<mime-type type="{t}">', mime)

    def test_the_licence_is_stated_where_debian_and_the_sources_keep_it(self):
        with open(self.path("doc/sonimox/copyright"), encoding="utf-8") as f:
            copyright = f.read()
        self.assertTrue(copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        self.assertEqual(re.findall(r"^License: (\S+)", copyright, re.M), ["GPL-3.0-or-later"] * 2)
        with open(os.path.join(SOURCE, "COPYING"), encoding="utf-8") as f:
            self.assertIn("GNU GENERAL PUBLIC LICENSE\n                       Version 3, 29 June 2007", f.read())

    def test_metainfo_validates_with_this_release(self):
        metainfo = self.path("metainfo", APP_ID + ".metainfo.xml")
        run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        with open(metainfo, encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(re.search(r'<release version="([^"]+)"', text).group(1), VERSION)
        self.assertIn("<project_license>GPL-3.0-or-later</project_license>", text)
        self.assertIn(f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>", text)
        # Each screenshot is one of docs/screenshots.
        for name in re.findall(r"/screenshots/([\w@]+\.png)</image>", text):
            self.assertTrue(os.path.isfile(os.path.join(SOURCE, "docs/screenshots", name)), name)

    def test_mime_types_are_known_after_an_update_of_the_database(self):
        xml = self.path("mime/packages", APP_ID + ".xml")
        run(["xmllint", "--noout", xml])
        run(["update-mime-database", self.path("mime")])
        self.assertTrue(os.path.isfile(self.path("mime/mime.cache")))
        files = tempfile.mkdtemp(dir=self.root)
        song = os.path.join(files, "song.sms")
        unnamed_song = os.path.join(files, "song")
        shutil.copy(SONG_FIXTURE, song)
        shutil.copy(SONG_FIXTURE, unnamed_song)
        module = os.path.join(files, "tune.dmu")
        with open(module, "wb") as f:
            f.write(b" MUGICIAN/SOFTEYES 1990 " + bytes(232))
        instrument = os.path.join(files, "lead.smi")
        with open(instrument, "wb") as f:
            # version 1235, name "Lead", wave 1, wavelength 256, the rest of the 8712-byte record
            record = struct.pack("<h32shh", 1235, b"Lead", 0, 256)
            f.write(record + bytes(8712 - len(record)))
        env = dict(os.environ, XDG_DATA_DIRS=f"{self.share}:/usr/share", XDG_DATA_HOME=os.path.join(files, "home"))
        env.pop("XDG_CURRENT_DESKTOP", None)
        for path, expected in [(song, "application/x-sonimox-song"), (unnamed_song, "application/x-sonimox-song"),
                               (module, "audio/x-digital-mugician"), (instrument, "application/x-sonimox-instrument")]:
            result = run(["xdg-mime", "query", "filetype", path], env=env)
            self.assertEqual(result.stdout.strip(), expected, path)

    def test_man_pages_render(self):
        for page in ("sonimox", "sonimox-cli"):
            path = self.path("man/man1", page + ".1.gz")
            env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
            result = run(["man", "-l", path], env=env)
            self.assertIn("NAME", result.stdout)
            self.assertIn("SYNOPSIS", result.stdout)
            with gzip.open(path, "rt", encoding="utf-8") as f:
                source = f.read()
            self.assertIn(f'"Sonimox {VERSION}"', source)
            groff = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=source, capture_output=True,
                                   text=True)
            self.assertEqual(groff.stderr, "", page)

    def test_installed_manual_finds_its_pictures(self):
        help_dir = self.path("sonimox/help")
        with open(os.path.join(help_dir, "index.html"), encoding="utf-8") as f:
            page = f.read()
        images = re.findall(r'src="([^"]+)"', page)
        self.assertGreaterEqual(len(images), 7)
        for image in images:
            self.assertTrue(os.path.isfile(os.path.join(help_dir, image)), image)


class CommandLineHelp(unittest.TestCase):
    def without_display(self):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        return env

    def test_tracker_answers_help_and_version_without_a_display(self):
        result = run([TRACKER, "--help"], env=self.without_display())
        self.assertTrue(result.stdout.startswith("Usage: sonimox [OPTIONS] [FILE]\n"))
        self.assertEqual(run([TRACKER, "-h"], env=self.without_display()).stdout, result.stdout)
        version = run([TRACKER, "--version"], env=self.without_display()).stdout
        self.assertTrue(version.startswith(f"sonimox {VERSION}\nLicense GPL-3.0-or-later: "), version)
        self.assertEqual(run([TRACKER, "-V"], env=self.without_display()).stdout, version)
        self.assertTrue(run([CLI, "--version"]).stdout.startswith(f"sonimox-cli {VERSION}\nLicense GPL-3.0-or-later: "))

    def test_tracker_refuses_what_it_does_not_know(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
        # Qt's own options are taken; the unknown one is named.
        for args, said in [(["-platform", "offscreen", "--bogus"], "unknown option '--bogus'"),
                           (["one.sms", "two.sms"], "only one file can be opened"),
                           (["--screenshots"], "--screenshots needs a directory")]:
            result = run([TRACKER] + args, env=env, check=False)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(said, result.stderr)

    def test_man_pages_list_every_option_and_command(self):
        built = os.path.join(BUILD, "data", "man")
        tracker_help = run([TRACKER, "--help"], env=self.without_display()).stdout
        words = man_source_words(os.path.join(built, "sonimox.1"))
        options = help_options(tracker_help)
        self.assertTrue({"-h", "--help", "-V", "--version", "--screenshots"} <= options)
        self.assertEqual(options - words, set())

        cli_help = run([CLI, "--help"]).stdout
        words = man_source_words(os.path.join(built, "sonimox-cli.1"))
        commands = cli_commands(cli_help)
        self.assertEqual(commands, ["render", "info", "play", "import"])
        self.assertEqual(set(commands) - words, set())
        options = help_options(cli_help)
        for command in commands:
            options |= help_options(run([CLI, command, "--help"]).stdout)
        self.assertTrue({"--output", "--seconds", "--loops", "--stems", "--subsong", "--force", "--json",
                         "--latency"} <= options)
        self.assertEqual(options - words, set())


if __name__ == "__main__":
    unittest.main()
