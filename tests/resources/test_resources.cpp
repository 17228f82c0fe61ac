// The embedded resource bundle: every entry readers name is there, under both
// spellings of its path, in the format and size they rely on.
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QStringDecoder>
#include <QTest>

#include <cstdlib>

#include "media/codec/FFmpegAudioDecoder.h"
#include "support/AudioFixtures.h"

namespace {

// Entry names per folder, without extension. PNG entries carry their pixel
// size; every other image is an SVG document.
struct Folder {
    const char* path;
    // Names are separated by exactly one space, because imageEntries_data() splits on each space.
    // A doubled space would yield an empty name and a row for the bare folder path, which fails as
    // a missing entry.
    const char* names;
};

// Each name becomes its own test row, joined to its folder with a slash, so the folder paths carry
// no trailing slash. A new PNG also needs a line in PngSizes().
const Folder kImageFolders[] = {
    {":/img/home", "default_cbx init_tip logo_n logo_v start_creation_default vynoa_logo login_default login_out"},
    {":/img/tips", "arrow_down1 export_audio1 export_audio2 export_audio3 export_audio4 open_file radio_check1 "
                   "radio_uncheck1 cb_checked_openmusic close contact_we_qr uncheck_fade1 edit_send up_down1 info "
                   "right error fade_qr_code refresh_static"},
    {":/img/menu", "control_point cut eraser fader mouse mute pen vibrato"},
    {":/img/piano", "adsorb_default adsorb_press expend_default expend_press other_default other_hover other_press "
                    "phone_default phone_hover phone_press pitch_default pitch_hover pitch_press solo_active "
                    "solo_default tool_anchor_default tool_anchor_press tool_cut_default tool_cut_hover "
                    "tool_cut_press tool_eraser_default tool_eraser_hover tool_eraser_press tool_mouse_default "
                    "tool_mouse_hover tool_mouse_press tool_pen_default tool_pen_hover tool_pen_press "
                    "tool_vibrato_default tool_vibrato_press"},
    {":/img/params", "add_params_default add_params_hover apply_button cancel_button close_params_default "
                     "close_params_hover erase_default erase_press exchange_default exchange_hover fader_default "
                     "fader_hover fader_press pen_default pen_press power_high power_low type_editing type_preview "
                     "volume_high volume_low"},
    {":/img/track", "audio_head mute_off mute_on reverb_close reverb_menu_close reverb_menu_open reverb_open "
                    "solo_off solo_on"},
    // metronome_disable: the disabled metronome button.
    {":/img/tool_bar", "beat_icon bpm_icon chat_btn_default chat_btn_hover chat_btn_press close_btn dock_left "
                       "flag_active flag_default flag_disable flag_hover loop_active loop_default loop_disable "
                       "loop_hover metronome_active metronome_default metronome_hover metronome_disable "
                       "pause_default pause_hover redo_default redo_disable redo_hover start_default start_disable "
                       "start_hover stop_default stop_disable stop_hover time_icon undo_default_bar undo_disable "
                       "undo_hover"},
    {":/img/singer", "default_normal add_singer_default add_singer_press item_checked item_unchecked_hover "
                     "search_icon singer_group_tag star_checked star_hover star_small_checked "
                     "star_small_unchecked star_unchecked"},
    {":/img/control_area", "add_btn_default control_area_default control_area_press"},
    {":/cursor", "cursor_pen cursor_eraser cursor_cut cursor_move_vertical"},
    // The menu style sheet's submenu arrow and check mark.
    {":/res/mainRes", "menu_right_arrow menu_check_indicator"},
};

// Keyed by the full path with the slash after the colon. Being in this table is also what marks an
// entry as PNG: imageEntries() expects SVG for any path not found here.
const QHash<QString, QSize>& PngSizes() {
    static const QHash<QString, QSize> sizes{
        {":/img/home/start_creation_default", {40, 40}}, {":/img/tips/contact_we_qr", {90, 90}},
        {":/img/tips/fade_qr_code", {108, 108}},         {":/img/track/audio_head", {129, 128}},
        {":/img/singer/default_normal", {120, 120}},     {":/cursor/cursor_pen", {48, 48}},
        {":/cursor/cursor_eraser", {48, 48}},            {":/cursor/cursor_cut", {48, 48}},
        {":/cursor/cursor_move_vertical", {34, 54}},
    };
    return sizes;
}

// A missing file and an empty one both give an empty array. Callers that compare two reads must
// therefore check for emptiness first, or two failed reads would count as equal.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ":/img/x" spelled without the slash after the colon.
QString WithoutSlash(const QString& path) {
    // Drops the first two characters, so the path must begin with ":/". For example
    // ":/img/home/logo_n" becomes ":img/home/logo_n".
    return QStringLiteral(":") + path.mid(2);
}

// The caller guarantees that at + 1 is inside the array. The uchar casts stop bytes of 0x80 and
// above from being sign-extended where char is signed: 0xAC 0x44 must give 0xAC44, which is 44100.
quint16 BigEndian16(const QByteArray& bytes, qsizetype at) {
    return quint16((uchar(bytes[at]) << 8) | uchar(bytes[at + 1]));
}

// Channel count and sample rate of the MPEG-4 audio sample entry ("mp4a").
bool Mp4aFormat(const QByteArray& bytes, int* channels, int* rate) {
    // The match is the entry's type field, which follows its four-byte size, so the offsets below
    // count from the type and not from the start of the box. Channel count sits at bytes 20 and
    // 21, the sample rate at 28 to 31.
    const qsizetype at = bytes.indexOf("mp4a");
    // The 32 bytes cover everything up to the end of the four-byte rate. On false the output
    // arguments are left untouched.
    if (at < 0 || at + 32 > bytes.size()) {
        return false;
    }
    *channels = BigEndian16(bytes, at + 20);
    *rate = BigEndian16(bytes, at + 28);  // integer part of a 16.16 number
    return true;
}

}  // namespace

class TestResources : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with imageEntries() by the _data suffix and runs that once per row. Using
    // the path as the row name makes a failure point at the entry concerned.
    void imageEntries_data() {
        QTest::addColumn<QString>("path");
        for (const Folder& folder : kImageFolders) {
            for (const QString& name : QString::fromLatin1(folder.names).split(QLatin1Char(' '))) {
                const QString path = QStringLiteral("%1/%2").arg(QLatin1String(folder.path), name);
                QTest::newRow(qPrintable(path)) << path;
            }
        }
    }

    void imageEntries() {
        QFETCH(QString, path);
        const QByteArray bytes = ReadAll(path);
        // Must come before the comparison of the two spellings, which would pass with both reads
        // empty.
        QVERIFY2(!bytes.isEmpty(), "entry missing");
        QCOMPARE(ReadAll(WithoutSlash(path)), bytes);

        QImageReader reader(path);
        // Entry names have no extension, so the reader has to recognise the format from the
        // content. The expected format comes from the size table.
        const bool png = PngSizes().contains(path);
        QCOMPARE(reader.format(), png ? QByteArray("png") : QByteArray("svg"));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        if (png) {
            QCOMPARE(image.size(), PngSizes().value(path));
        }
        // What widgets and style sheets use: icons, pixmaps, both spellings.
        QVERIFY(!QPixmap(path).isNull());
        QVERIFY(!QPixmap(WithoutSlash(path)).isNull());
        // A QIcon built from a missing file is not null itself. Only rendering a pixmap from it
        // shows that the image really loads.
        QVERIFY(!QIcon(path).pixmap(20, 20).isNull());
    }

    // Three readers fill one pattern with several names.
    void namePatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("home") << ":/img/home/%1"
                              << QStringList{"init_tip", "logo_v", "logo_n", "vynoa_logo", "login_default",
                                             "login_out"};
        QTest::newRow("singer") << ":/img/singer/%1" << QStringList{"default_normal", "search_icon"};
        QTest::newRow("params") << ":/img/params/%1"
                                << QStringList{"volume_high", "volume_low", "power_high", "power_low",
                                               "apply_button", "cancel_button"};
    }

    void namePatterns() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        for (const QString& name : names) {
            // The pattern is filled the way a reader would do it: ":/img/home/%1" with "logo_v"
            // gives ":/img/home/logo_v".
            QVERIFY2(!QIcon(pattern.arg(name)).pixmap(32, 32).isNull(), qPrintable(name));
        }
    }

    // Only the two phone tables are stored compressed (zlib); everything else
    // is read in place.
    void onlyPhoneTablesCompressed() {
        QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
        int entries = 0;
        QStringList compressed;
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.startsWith(QLatin1String(":/qt-project.org"))) {
                continue;  // Qt's own resources
            }
            ++entries;
            const QResource resource(path);
            if (resource.compressionAlgorithm() != QResource::NoCompression) {
                // Resources may also be compressed with Zstandard, so being compressed is not
                // enough: the algorithm has to be zlib.
                QCOMPARE(resource.compressionAlgorithm(), QResource::ZlibCompression);
                compressed << path;
            }
        }
        // Sorting makes the comparison independent of the order in which the iterator visits
        // folders. The expected list must stay in sorted order too.
        compressed.sort();
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma
        // into separate macro arguments.
        QCOMPARE(compressed, (QStringList{":/dict/phone_set.xml", ":/dict/sr_phone2tts.xml"}));
        // A lower bound, so adding entries does not break the test while losing a large part of
        // the bundle does.
        QVERIFY(entries >= 230);
    }

    void pianoSamples() {
        for (int i = 1; i <= 73; ++i) {
            const QString path = QStringLiteral(":piano/%1.m4a").arg(i);
            const QByteArray bytes = ReadAll(path);
            QVERIFY2(!bytes.isEmpty(), qPrintable(path));
            QCOMPARE(ReadAll(QStringLiteral(":/piano/%1.m4a").arg(i)), bytes);
            // The first four bytes are the size of the leading box, so the check starts at its
            // type, "ftyp", followed by the major brand. The brand is four characters long and its
            // trailing space counts.
            QCOMPARE(bytes.mid(4, 8), QByteArray("ftypM4A "));
            int channels = 0, rate = 0;
            QVERIFY(Mp4aFormat(bytes, &channels, &rate));
            QCOMPARE(channels, 2);
            QCOMPARE(rate, 44100);

            media::FFmpegAudioDecoder decoder;
            // The decoder gets a pointer into bytes. Since bytes is declared first it is destroyed
            // last, and the buffer outlives the decoder.
            QVERIFY(decoder.openMemory(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                                       nullptr));
            QCOMPARE(decoder.channels(), 2);
            // Accepts 575000 to 625000 inclusive, as encoded lengths need not be exact.
            QVERIFY2(std::abs(decoder.duration() - 600000) <= 25000, qPrintable(QString::number(decoder.duration())));
        }
        // Names are the plain numbers 1 to 73.
        QVERIFY(!QFile::exists(QStringLiteral(":piano/07.m4a")));
        // Together with the next check this pins both ends of the range, so the loop above covers
        // the whole set.
        QVERIFY(!QFile::exists(QStringLiteral(":piano/0.m4a")));
        QVERIFY(!QFile::exists(QStringLiteral(":piano/74.m4a")));
    }

    // Sample i sounds key i + 23, equal temperament with A4 = 440 Hz.
    void pianoPitch_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("first, C1") << 1;
        QTest::newRow("middle, C4") << 37;
        QTest::newRow("A4") << 46;
        QTest::newRow("last, C7") << 73;
    }

    // Decodes one sample, estimates the frequency of its loud part and compares that with the
    // pitch its number stands for.
    void pianoPitch() {
        QFETCH(int, index);
        const QByteArray bytes = ReadAll(QStringLiteral(":piano/%1.m4a").arg(index));
        media::FFmpegAudioDecoder decoder;
        QVERIFY(decoder.openMemory(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                                   nullptr));
        float* samples = nullptr;
        const int64_t count = decoder.readAll(&samples, 0.6);
        QVERIFY(count > 0);
        const float peak = vynoa::test::Peak(samples, size_t(count), 2);
        // The loud part: from the attack to 0.4 s.
        const size_t from = 2 * 441, to = 2 * 17640;
        // Offsets count single floats of two interleaved channels, hence the factor 2. Frame 441
        // is 0.01 s and frame 17640 is 0.4 s at 44100 Hz, so the estimate runs over floats 882 to
        // 35279.
        const double measured = vynoa::test::EstimateFrequency(samples + from, to - from, 44100, 2);
        // Key 69 is A4. Index 46 gives 69 and exactly 440 Hz, index 1 gives key 24 and about 32.7
        // Hz, index 73 gives key 96 and about 2093 Hz.
        const double expected = 440.0 * std::pow(2.0, (index + 23 - 69) / 12.0);
        // Freed before the checks below, because a failing QVERIFY returns from the function at
        // once. Peak and frequency are already computed by then.
        std::free(samples);
        QVERIFY(peak > 0.2f && peak <= 1.0f);
        // Neighbouring keys differ by about 5.9 percent, so a tolerance of 1 percent still catches
        // a sample that is off by one key.
        QVERIFY2(std::abs(measured / expected - 1.0) < 0.01,
                 qPrintable(QStringLiteral("%1 Hz, expected %2 Hz").arg(measured).arg(expected)));
    }

    void licence() {
        const QByteArray bytes = ReadAll(QStringLiteral(":/about/license"));
        QVERIFY(bytes.size() > 1000);
        // Stateless makes a multi-byte sequence cut off at the end an error, where a stateful
        // decoder would hold it back for the next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() returns a proxy that does its work on conversion to QString. Spelling out the
        // type forces that here, so hasError() below sees the result.
        const QString text = utf8.decode(bytes);
        QVERIFY(!utf8.hasError());
        QVERIFY(text.contains(QLatin1String("Qt")));
        QVERIFY(text.contains(QLatin1String("FFmpeg")));
        QVERIFY(text.contains(QStringLiteral("闲耘")));  // the lyric data's notice
    }

    void templateArchive() {
        const QByteArray bytes = ReadAll(QStringLiteral(":/extra/template_projects_v1"));
        // The signature of a ZIP local file header. An archive with no members starts with a
        // different record, so this also shows that there is at least one.
        QVERIFY(bytes.startsWith("PK\x03\x04"));
        QCOMPARE(ReadAll(QStringLiteral(":extra/template_projects_v1")), bytes);
    }
};

// QTEST_MAIN creates the application object that QPixmap and QIcon need. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestResources)
#include "test_resources.moc"
