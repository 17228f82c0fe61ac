// Loading project files: damaged and hostile files are refused with their
// error codes; the odd but valid files the format allows load as documented.

#include "ProjectFixtures.h"
#include "support/FifoGuard.h"
#include "support/LogCapture.h"

#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/PatternTrack.h"
#include "works/project/ProjectFileManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <sys/stat.h>

// Lets QTest store std::string in a data column. The wire-byte rows need it, since their strings
// hold zero bytes and bytes that are no valid text.
Q_DECLARE_METATYPE(std::string)

using namespace vynoa;
using test::Damaged;

namespace {

// Unpacks a copy of the track, so changes to the result do not reach the model. The model needs at
// least one track, and a first track of another message type would yield an empty one.
proto::SingingTrack FirstSingingTrack(const proto::AppModel& model) {
    proto::SingingTrack track;
    model.track_list(0).UnpackTo(&track);
    return track;
}

// Changes the first singing track of the model in place.
void EditTrack(proto::AppModel& model, const std::function<void(proto::SingingTrack&)>& edit) {
    // The track list holds packed messages, that is serialized bytes with a type name, so a field
    // cannot be set directly. The track is unpacked, changed and packed again over the old entry.
    proto::SingingTrack track = FirstSingingTrack(model);
    edit(track);
    model.mutable_track_list(0)->PackFrom(track);
}

// Changes the first pattern of the first singing track, which must have one. The edit works on the
// unpacked track and EditTrack() packs the result back.
void EditPattern(proto::AppModel& model, const std::function<void(proto::SingingPattern&)>& edit) {
    EditTrack(model, [&](proto::SingingTrack& t) { edit(*t.mutable_pattern_list(0)); });
}

// Makes a track with one clip of 960 ticks whose window starts at play_pos. The position in the
// song stays at its default 0 unless the caller sets it.
proto::AudioTrack AudioTrackWith(const QString& audio_path, int play_pos) {
    proto::AudioTrack track;
    track.set_name("audio");
    auto* pattern = track.add_pattern_list();
    pattern->set_audio_file_path(audio_path.toStdString());
    pattern->set_real_dur(960);
    pattern->set_play_pos(play_pos);
    pattern->set_play_dur(960);
    return track;
}

// Raw wire bytes, for messages protobuf's own writer would never produce.
std::string Varint(std::uint64_t value) {
    // Writes seven bits per byte, lowest first, with the high bit set while more follow. For 300
    // the first byte is 0xac, then 300 >> 7 = 2 is written as 0x02. Zero still gives one byte.
    std::string out;
    while (value >= 0x80) {
        out += static_cast<char>(value | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
    return out;
}

// The tag in front of a field holds the field number above three bits of wire type: Field(8, 2) is
// 8 * 8 + 2 = 66, the single byte 0x42. From number 16 on the tag takes more than one byte.
std::string Field(int number, int wire_type) {
    return Varint((static_cast<std::uint64_t>(number) << 3) | static_cast<std::uint64_t>(wire_type));
}

// Wire type 2 is a length followed by that many bytes. The length is taken from the finished body,
// so a damaged body still sits in a correctly measured field.
std::string Nested(int number, const std::string& body) {
    return Field(number, 2) + Varint(body.size()) + body;
}

// The first singing track of ValidModel() with `note_extra` appended to the
// bytes of its first note and `track_extra` to the track's own.
std::string TrackBytes(const std::string& note_extra, const std::string& track_extra) {
    // Malformed bytes cannot be held by a message object, so the levels are joined by hand. The
    // lists are cleared and the note and pattern are appended as field 8 of their parents, from
    // the inside out. That way the extra bytes count into every enclosing length. Only the first
    // pattern and its first note remain.
    proto::SingingTrack track = FirstSingingTrack(test::ValidModel());
    proto::SingingPattern pattern = track.pattern_list(0);
    const std::string note = pattern.note_list(0).SerializeAsString() + note_extra;
    pattern.clear_note_list();
    track.clear_pattern_list();
    const std::string pattern_bytes = pattern.SerializeAsString() + Nested(8, note);
    return track.SerializeAsString() + Nested(8, pattern_bytes) + track_extra;
}

}  // namespace

// The tests change a valid model through Damaged(), write its bytes into a temporary folder and
// load them with ProjectFileManager. They then check the error code or the resulting Work. The
// folder and the manager are shared by all tests and data rows, so no test may rely on a file left
// by another. LoadBytes() is the usual way in; tests that need a special path or an initial error
// code call the manager themselves.
class TestProjectLoad : public QObject {
    Q_OBJECT

private:
    // The folder and what is in it are removed when the test object is destroyed.
    QTemporaryDir dir_;
    ProjectFileManager manager_;

    QString PathFor(const QString& name) const { return dir_.filePath(name); }

    // Writes the bytes and loads them; `code` gets the error code.
    std::shared_ptr<Work> LoadBytes(const QByteArray& bytes, int* code, const QString& name = "p.vynp3") {
        // With the default name each call overwrites the same file, so a Work from an earlier call
        // no longer matches what is on disk.
        const QString path = PathFor(name);
        // If writing fails, `code` stays as the caller set it. Callers start at -1, which no
        // expected code equals, so the failure is not mistaken for a refused load.
        if (!test::WriteBytes(path, bytes)) {
            return nullptr;
        }
        // The error starts at -1, so a caller can tell a code of 0 set by a successful load from a
        // code that was never set.
        WorksParseError error(-1);
        auto work = manager_.LoadProjectFile(path, &error);
        *code = error.GetCode();
        return work;
    }

private slots:
    // A failure here makes QTest skip the remaining tests, which could not write their files.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Each row gives a file and the code it must be refused with: 6 for a version that is too new,
    // 7 for tempos out of range and 5 for everything else here.
    void refusesDamagedFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");

        // The unedited model loads, so the truncated rows below fail for the missing bytes alone.
        const QByteArray valid = Damaged([](proto::AppModel&) {});
        QTest::newRow("zero bytes") << QByteArray() << 5;
        QTest::newRow("garbage") << QByteArray("\xff\xff\xff\xff\xff\xff garbage", 14) << 5;
        QTest::newRow("truncated by one byte") << valid.left(valid.size() - 1) << 5;
        QTest::newRow("truncated in the middle") << valid.left(valid.size() / 2) << 5;
        // 0xc3 opens a two-byte character and 0x28 cannot continue it. Text fields have to be
        // valid UTF-8 for the message to parse.
        QTest::newRow("invalid UTF-8 string")
            << Damaged([](proto::AppModel& m) { m.set_current_tone(std::string("\xc3\x28", 2)); }) << 5;
        // The outer message is intact and parses; the damage is in the packed bytes and shows only
        // when the track itself is read.
        QTest::newRow("track bytes not a track") << Damaged([](proto::AppModel& m) {
            m.mutable_track_list(0)->set_value(std::string("\xff\xff\xff", 3));
        }) << 5;

        QTest::newRow("version 3.0.2") << Damaged([](proto::AppModel& m) { m.set_version("3.0.2"); }) << 6;
        QTest::newRow("version 3.1") << Damaged([](proto::AppModel& m) { m.set_version("3.1"); }) << 6;
        QTest::newRow("version 3.0.1.1") << Damaged([](proto::AppModel& m) { m.set_version("3.0.1.1"); }) << 6;

        // A missing tempo list is a damaged file and gives 5, whereas a list whose marks are all
        // unusable gives 7.
        QTest::newRow("no tempo") << Damaged([](proto::AppModel& m) { m.clear_tempo_list(); }) << 5;
        // Tempos are stored in hundredths of a BPM, so 2999 is 29.99, just below the lowest value
        // of 30. It is the only mark, so dropping it would leave none.
        QTest::newRow("tempo 2999") << Damaged([](proto::AppModel& m) { m.mutable_tempo_list(0)->set_tempo(2999); })
                                    << 7;
        QTest::newRow("tempo 40001") << Damaged([](proto::AppModel& m) { m.mutable_tempo_list(0)->set_tempo(40001); })
                                     << 7;
        QTest::newRow("negative tempo") << Damaged([](proto::AppModel& m) { m.mutable_tempo_list(0)->set_tempo(-12000); })
                                        << 7;
        // Every tempo of the file out of range: no timing is left to open.
        QTest::newRow("tempo at -1, bpm also bad") << Damaged([](proto::AppModel& m) {
            m.mutable_tempo_list(0)->set_pos(-1);
            m.mutable_tempo_list(0)->set_tempo(1);
        }) << 7;
        // 500 BPM is too fast and 10 too slow. With neither mark usable the file is refused, while
        // one usable mark would be enough to open it.
        QTest::newRow("all tempos out of range") << Damaged([](proto::AppModel& m) {
            m.mutable_tempo_list(0)->set_tempo(50000);
            auto* t = m.add_tempo_list();
            t->set_pos(1920);
            t->set_tempo(1000);
        }) << 7;

        QTest::newRow("too many tempo marks") << Damaged([](proto::AppModel& m) {
            // The model already has one mark, so this makes one more than allowed. The added marks
            // have a valid tempo and a tick of their own, which leaves the count as the only
            // fault.
            for (int i = 1; i <= WorkLimits::kMaxTempoMarks; ++i) {
                auto* t = m.add_tempo_list();
                t->set_pos(i);
                t->set_tempo(12000);
            }
        }) << 5;
        QTest::newRow("more time signatures than bars") << Damaged([](proto::AppModel& m) {
            // The loop adds kMaxBar + 1 copies to the one present, kMaxBar + 2 in all, while bars
            // 0 to kMaxBar are only kMaxBar + 1.
            for (int i = 0; i <= WorkLimits::kMaxBar; ++i) {
                *m.add_beat_list() = m.beat_list(0);
            }
        }) << 5;
        // The same count as for time signatures: one key more than there are bars to carry one.
        QTest::newRow("more keys than bars") << Damaged([](proto::AppModel& m) {
            for (int i = 0; i <= WorkLimits::kMaxBar; ++i) {
                *m.add_tone_list() = m.tone_list(0);
            }
        }) << 5;

        // Bars 0 and 1 would have no time signature. A mark that is at bar 0 but has an impossible
        // value is treated differently: it is replaced by 4/4 and the file loads.
        QTest::newRow("no time signature at bar 0")
            << Damaged([](proto::AppModel& m) { m.mutable_beat_list(0)->set_pos(2); }) << 5;
        QTest::newRow("no time signature") << Damaged([](proto::AppModel& m) { m.clear_beat_list(); }) << 5;

        QTest::newRow("negative duration") << Damaged([](proto::AppModel& m) { m.set_duration(-1); }) << 5;
        QTest::newRow("negative loop end") << Damaged([](proto::AppModel& m) { m.set_loop_end(-480); }) << 5;
        // Comparisons with NaN are false, so a test such as "below the minimum or above the
        // maximum" would let it through. It has to be looked for on its own.
        QTest::newRow("NaN master volume")
            << Damaged([](proto::AppModel& m) { m.mutable_master()->set_volume(std::nanf("")); }) << 5;
        // This value sits inside a packed track, so the check must also cover tracks, not just the
        // fields of the outer message.
        QTest::newRow("infinite track volume") << Damaged([](proto::AppModel& m) {
            EditTrack(m, [](proto::SingingTrack& t) { t.set_volume(std::numeric_limits<float>::infinity()); });
        }) << 5;

        // A singing pattern's window may not start before the pattern. An audio clip's may, and it
        // is then cut to the start of the audio.
        QTest::newRow("pattern play_pos -1")
            << Damaged([](proto::AppModel& m) { EditPattern(m, [](proto::SingingPattern& p) { p.set_play_pos(-1); }); })
            << 5;
        QTest::newRow("pattern real_pos -1")
            << Damaged([](proto::AppModel& m) { EditPattern(m, [](proto::SingingPattern& p) { p.set_real_pos(-1); }); })
            << 5;
        QTest::newRow("pattern real_dur -5")
            << Damaged([](proto::AppModel& m) { EditPattern(m, [](proto::SingingPattern& p) { p.set_real_dur(-5); }); })
            << 5;
        // Adding any positive position to this length would overflow a 32-bit integer, so the
        // length must be checked before an end is computed.
        QTest::newRow("pattern real_dur huge") << Damaged([](proto::AppModel& m) {
            EditPattern(m, [](proto::SingingPattern& p) { p.set_real_dur(std::numeric_limits<int>::max()); });
        }) << 5;
        // One tick above the limit for a single pattern.
        QTest::newRow("pattern longer than a curve may be") << Damaged([](proto::AppModel& m) {
            EditPattern(m, [](proto::SingingPattern& p) { p.set_real_dur(WorkLimits::kMaxPatternTicks + 1); });
        }) << 5;
        // Each pattern is exactly as long as allowed, so only the sum is wrong. Copies are added
        // to the one present: with limits of 10 and 4 there would be 2 copies, 3 patterns and 12
        // ticks.
        QTest::newRow("curves of all patterns too long") << Damaged([](proto::AppModel& m) {
            EditTrack(m, [](proto::SingingTrack& t) {
                t.mutable_pattern_list(0)->set_real_dur(WorkLimits::kMaxPatternTicks);
                const int copies = WorkLimits::kMaxCurveTicks / WorkLimits::kMaxPatternTicks;
                for (int i = 0; i < copies; ++i) {
                    *t.add_pattern_list() = t.pattern_list(0);
                }
            });
        }) << 5;
        QTest::newRow("note start -1") << Damaged([](proto::AppModel& m) {
            EditPattern(m, [](proto::SingingPattern& p) { p.mutable_note_list(0)->set_start_pos(-1); });
        }) << 5;
        QTest::newRow("note width -480") << Damaged([](proto::AppModel& m) {
            EditPattern(m, [](proto::SingingPattern& p) { p.mutable_note_list(0)->set_width_pos(-480); });
        }) << 5;
        // The end is set so that it passes the start. A vibrato is read only in that case, and
        // without it the NaN would be ignored along with the rest.
        QTest::newRow("NaN vibrato") << Damaged([](proto::AppModel& m) {
            EditPattern(m, [](proto::SingingPattern& p) {
                auto* v = p.mutable_note_list(0)->mutable_vibrato();
                v->set_end(1.0f);
                v->set_amplitude(std::nanf(""));
            });
        }) << 5;
        // The first point is at tick 10, so a second one at 5 goes backwards. The next row puts
        // both at 10: positions must rise strictly, as two values at one tick have no order.
        QTest::newRow("curve points out of order") << Damaged([](proto::AppModel& m) {
            EditPattern(m, [](proto::SingingPattern& p) { p.mutable_edited_pitch_line(1)->set_pos(5); });
        }) << 5;
        QTest::newRow("curve points at one tick") << Damaged([](proto::AppModel& m) {
            EditPattern(m, [](proto::SingingPattern& p) { p.mutable_edited_pitch_line(1)->set_pos(10); });
        }) << 5;
        // The pattern and its curve are within the limits, and each note alone is too. Only the
        // ticks of all vibratos together exceed kMaxCurveTicks, so the work that a 3.0.0 file can
        // demand has to be counted per note and not per pattern.
        QTest::newRow("3.0.0 vibratos beyond the curve limit") << Damaged([](proto::AppModel& m) {
            m.set_version("3.0.0");
            EditPattern(m, [](proto::SingingPattern& p) {
                constexpr int kTicks = WorkLimits::kMaxPatternTicks;
                p.set_real_dur(kTicks);
                p.set_play_dur(kTicks);
                p.clear_edited_pitch_line();
                // Points at both ends give the pitch line a value over the whole pattern.
                for (const int pos : {0, kTicks}) {
                    auto* point = p.add_edited_pitch_line();
                    point->set_pos(pos);
                    point->set_value(60.0f);
                }
                // Overlapping notes, each vibrato over the whole pattern.
                proto::Note note = p.note_list(0);
                // This is a copy of the first note, so it survives clearing the list below and
                // serves as the pattern for every note added.
                note.set_width_pos(kTicks);
                note.mutable_vibrato()->set_end(1.0f);
                note.mutable_vibrato()->set_frequency(5.0f);
                note.mutable_vibrato()->set_amplitude(1.0f);
                p.clear_note_list();
                // The bound is inclusive, which gives one note more than fit into kMaxCurveTicks.
                for (int i = 0; i <= WorkLimits::kMaxCurveTicks / kTicks; ++i) {
                    *p.add_note_list() = note;
                }
            });
        }) << 5;
        // The other rows damage the pitch line; this one shows that the power line is checked as
        // well.
        QTest::newRow("infinite curve value") << Damaged([](proto::AppModel& m) {
            EditPattern(m, [](proto::SingingPattern& p) {
                p.mutable_edited_power_line()->Add()->set_value(std::numeric_limits<float>::infinity());
            });
        }) << 5;
        // The audible start is real_pos + play_pos = -480 + 479 = -1, one tick before the song.
        // With 480 it would be 0 and load.
        QTest::newRow("pattern audible from before the song") << Damaged([](proto::AppModel& m) {
            EditPattern(m, [](proto::SingingPattern& p) {
                p.set_real_pos(-480);
                p.set_play_pos(479);
            });
        }) << 5;
        // Moving the window up to its audio still leaves the clip starting at -480, before the
        // song, so that correction does not save the file. The path "/" exists, which keeps the
        // track from being dropped for a missing file before its positions are checked.
        QTest::newRow("clip before the song, window before its audio") << Damaged([](proto::AppModel& m) {
            proto::AudioTrack track = AudioTrackWith(QStringLiteral("/"), -240);
            track.mutable_pattern_list(0)->set_real_pos(-480);
            m.add_track_list()->PackFrom(track);
        }) << 5;
    }

    // Both results count: no Work may be returned, and the code must be the one of the row.
    void refusesDamagedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        int got = -1;
        QVERIFY(!LoadBytes(bytes, &got));
        QCOMPARE(got, code);
    }

    void refusesMissingAndUnreadablePaths() {
        WorksParseError error;
        QVERIFY(!manager_.LoadProjectFile(PathFor("missing.vynp3"), &error));
        QCOMPARE(error.GetCode(), 1);
        QCOMPARE(error.WorksParseErrorText(), QStringLiteral("文件不存在"));

        // A folder exists but is no readable file.
        QVERIFY(QDir(dir_.path()).mkpath("folder.vynp3"));
        // The same error object is used again; the second load has to replace the code 1 left by
        // the first.
        QVERIFY(!manager_.LoadProjectFile(PathFor("folder.vynp3"), &error));
        QCOMPARE(error.GetCode(), 2);
    }

    // Only regular files are read: a FIFO would block the open forever and
    // /dev/zero would be read up to the size limit. Both are refused before
    // a byte is read.
    void refusesAnythingButARegularFile() {
        const QString fifo = PathFor("project.fifo");
        // mkfifo() takes a path in the encoding of the file system, hence encodeName().
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
            int code = -1;
            QVERIFY2(test::ReturnsWithoutAWriter(fifo,
                                                 [&] {
                                                     WorksParseError error(-1);
                                                     const auto work = ProjectFileManager().LoadProjectFile(path, &error);
                                                     // A load that succeeds is recorded as 0, so it
                                                     // cannot pass for the expected 2.
                                                     code = work ? 0 : error.GetCode();
                                                 }),
                     qPrintable(path));
            // FIFO and device get the same code as a folder: the path exists but is not a readable
            // file.
            QCOMPARE(code, 2);
        }
    }

    void refusesAFileOverTheSizeLimitUnread() {
        // Sparse: the size is there, the bytes are never written nor read.
        const QString path = PathFor("huge.vynp3");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit. The size alone must decide, as the content would read as zeros.
        QVERIFY(file.resize(WorkLimits::kMaxFileBytes + 1));
        file.close();
        WorksParseError error;
        QVERIFY(!manager_.LoadProjectFile(path, &error));
        // The code is the one for parse errors, so a caller cannot tell from it that the file was
        // too large.
        QCOMPARE(error.GetCode(), 5);
        QFile::remove(path);
    }

    void errorTexts() {
        QCOMPARE(WorksParseError(5).WorksParseErrorText(), QStringLiteral("proto解析错误"));
        QCOMPARE(WorksParseError(7).WorksParseErrorText(), QStringLiteral("BPM不符合规范"));
        QCOMPARE(WorksParseError(8).WorksParseErrorText(), QStringLiteral("未知错误"));
        // Codes without a text give an empty string; the text for an unknown error belongs to code
        // 8 alone.
        QCOMPARE(WorksParseError(9).WorksParseErrorText(), QString());
        const WorksParseError copy = WorksParseError(6);
        QCOMPARE(copy.GetCode(), 6);
    }

    void legacyExtensionGoesToLegacyImport() {
        // The legacy import leaves the caller's code alone; an upper-case
        // legacy name is read as a current file.
        QVERIFY(test::WriteBytes(PathFor("old.vynp"), QByteArray("VYNP")));
        // The error starts at 0 and is still 0 after the failed import. For a legacy file the code
        // therefore says nothing about success; only the returned pointer does.
        WorksParseError error(0);
        QVERIFY(!manager_.LoadProjectFile(PathFor("old.vynp"), &error));
        QCOMPARE(error.GetCode(), 0);

        int code = -1;
        // The extension is compared with regard to case. These bytes go to the current format's
        // parser, and its code 5 proves which path was taken.
        QVERIFY(!LoadBytes(QByteArray("\xff\xff\xff", 3), &code, "OLD.VYNP"));
        QCOMPARE(code, 5);
    }

    // Everything up to 3.0.1 loads. The last two rows yield a null version number, which compares
    // as older than any real one and so passes the test for files that are too new.
    void acceptsVersions_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("3.0.1") << "3.0.1";
        QTest::newRow("3.0.0") << "3.0.0";
        QTest::newRow("2.9") << "2.9";
        QTest::newRow("empty") << "";
        QTest::newRow("not a number") << "abc";
    }

    void acceptsVersions() {
        QFETCH(QString, version);
        int code = -1;
        auto work =
            LoadBytes(Damaged([&](proto::AppModel& m) { m.set_version(version.toStdString()); }), &code);
        QVERIFY(work);
        QCOMPARE(code, 0);
        // For an empty or unreadable version both sides are null version numbers, so the work
        // keeps no version instead of a made-up one.
        QCOMPARE(work->GetVersion(), QVersionNumber::fromString(version));
        QCOMPARE(work->GetProjectFilePath(), QDir::toNativeSeparators(PathFor("p.vynp3")));
    }

    void tempoEdgesLoad() {
        int code = -1;
        auto work = LoadBytes(Damaged([](proto::AppModel& m) {
                                  m.mutable_tempo_list(0)->set_pos(960);  // the first mark moves to tick 0
                                  // 3000 and 40000 are the two ends of the range, 30 and 400 BPM,
                                  // and both are inside it.
                                  m.mutable_tempo_list(0)->set_tempo(3000);
                                  auto* t = m.add_tempo_list();
                                  t->set_pos(1920);
                                  t->set_tempo(40000);
                                  auto* same = m.add_tempo_list();
                                  same->set_pos(1920);  // same tick: ignored
                                  // 99.99 BPM is a valid tempo, so the mark is ignored only
                                  // because its tick is taken; the earlier mark in the file wins.
                                  same->set_tempo(9999);
                              }),
                              &code);
        QVERIFY(work);
        // Of the three marks two remain.
        QCOMPARE(work->GetTempoCount(), 2);
        QCOMPARE(work->GetTempo(0)->GetTick(), 0);
        QCOMPARE(work->GetTempo(0)->GetBpm(), 30.0f);
        QCOMPARE(work->GetTempo(1)->GetTick(), 1920);
        QCOMPARE(work->GetTempo(1)->GetBpm(), 400.0f);
    }

    // A tempo, time-signature or key mark out of range costs the file only
    // that mark: the work opens without it and says so once. A dropped first
    // tempo gives way to the next one, placed at tick 0; a dropped opening
    // time signature to 4/4.
    void dropsMarksOutOfRange_data() {
        // The kept marks of each kind are compared as one text, which checks their number, order
        // and values at once.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tempos");  // "tick:bpm ..."
        QTest::addColumn<QString>("beats");   // "bar:n/d ..."
        QTest::addColumn<QString>("tones");   // "bar:key ..."
        QTest::addColumn<int>("dropped");

        // These are the marks of the unedited model. A row replaces only the list it damages, so
        // it also shows that the other two are left alone.
        const QString tempo = QStringLiteral("0:120");
        const QString beat = QStringLiteral("0:4/4");
        const QString tone = QStringLiteral("0:C大调");
        // Adds a time signature without any checks, so rows can place impossible ones. The bar
        // goes into the field `pos`.
        const auto add_beat = [](proto::AppModel& m, int bar, int numerator, int denominator) {
            auto* b = m.add_beat_list();
            b->set_pos(bar);
            b->mutable_beat_size()->set_numerator(numerator);
            b->mutable_beat_size()->set_denominator(denominator);
        };
        QTest::newRow("second tempo 500") << Damaged([](proto::AppModel& m) {
            auto* t = m.add_tempo_list();
            t->set_pos(1920);
            t->set_tempo(50000);
        }) << tempo << beat << tone << 1;
        // The tempo itself is fine, 120 BPM; the mark is dropped for its tick alone.
        QTest::newRow("second tempo at a huge tick") << Damaged([](proto::AppModel& m) {
            auto* t = m.add_tempo_list();
            t->set_pos(std::numeric_limits<int>::max());
            t->set_tempo(12000);
        }) << tempo << beat << tone << 1;
        // The first mark, 29.99 BPM, goes. The second moves from tick 1920 to 0, because a work
        // needs a tempo from its start, and 9000 becomes 90 BPM.
        QTest::newRow("first tempo 29.99, the next opens") << Damaged([](proto::AppModel& m) {
            m.mutable_tempo_list(0)->set_tempo(2999);
            auto* t = m.add_tempo_list();
            t->set_pos(1920);
            t->set_tempo(9000);
        }) << "0:90" << beat << tone << 1;
        // The lower number of a time signature has to be a power of two, which 3 is not.
        QTest::newRow("opening time signature 4/3") << Damaged([](proto::AppModel& m) {
            m.mutable_beat_list(0)->mutable_beat_size()->set_denominator(3);
        }) << tempo << beat << tone << 1;
        // A missing size reads as two zeros. A denominator of 0 must never reach code that divides
        // by it to get the length of a bar.
        QTest::newRow("opening time signature 0/0")
            << Damaged([](proto::AppModel& m) { m.mutable_beat_list(0)->clear_beat_size(); }) << tempo << beat << tone
            << 1;
        // Only the opening mark is replaced by 4/4; the 3/4 keeps its bar and is not pulled to the
        // start as a second tempo would be.
        QTest::newRow("opening time signature 33/4 before a 3/4") << Damaged([&](proto::AppModel& m) {
            m.mutable_beat_list(0)->mutable_beat_size()->set_numerator(33);
            add_beat(m, 2, 3, 4);
        }) << tempo << "0:4/4 2:3/4" << tone << 1;
        // 32 is still a valid numerator, while the row above drops 33. kMaxBar itself is a valid
        // bar, so just the marks at -1 and kMaxBar + 1 are counted as dropped.
        QTest::newRow("time signature 32/16 at the last bar kept, bar -1 and past it dropped")
            << Damaged([&](proto::AppModel& m) {
                   add_beat(m, WorkLimits::kMaxBar, 32, 16);
                   add_beat(m, -1, 3, 4);
                   add_beat(m, WorkLimits::kMaxBar + 1, 3, 4);
               })
            << tempo << QStringLiteral("0:4/4 %1:32/16").arg(WorkLimits::kMaxBar) << tone << 2;
        // The valid key stands between two bad ones, so dropping a mark must not end the reading
        // of the list.
        QTest::newRow("keys at bar -1 and past the last bar") << Damaged([](proto::AppModel& m) {
            auto* before = m.add_tone_list();
            before->set_pos(-1);
            before->set_tone("D大调");
            auto* last = m.add_tone_list();
            last->set_pos(WorkLimits::kMaxBar);
            last->set_tone("E大调");
            auto* past = m.add_tone_list();
            past->set_pos(WorkLimits::kMaxBar + 1);
            past->set_tone("F大调");
        }) << tempo << beat << QStringLiteral("0:C大调 %1:E大调").arg(WorkLimits::kMaxBar) << 2;
    }
    void dropsMarksOutOfRange() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tempos);
        QFETCH(QString, beats);
        QFETCH(QString, tones);
        QFETCH(int, dropped);

        int code = -1;
        const auto work = LoadBytes(bytes, &code);
        QVERIFY(work);
        QCOMPARE(code, 0);
        QStringList read;
        for (int i = 0; i < work->GetTempoCount(); ++i) {
            // A float without a fraction prints without a decimal point, so 120 BPM appears as
            // "120" in the expected text.
            read << QStringLiteral("%1:%2").arg(work->GetTempo(i)->GetTick()).arg(work->GetTempo(i)->GetBpm());
        }
        QCOMPARE(read.join(' '), tempos);
        read.clear();
        for (int i = 0; i < work->GetBeatCount(); ++i) {
            const auto b = work->GetBeat(i);
            read << QStringLiteral("%1:%2/%3").arg(b->GetBar()).arg(b->GetNumerator()).arg(b->GetDenominator());
        }
        QCOMPARE(read.join(' '), beats);
        read.clear();
        for (int i = 0; i < work->GetToneCount(); ++i) {
            read << QStringLiteral("%1:%2").arg(work->GetTone(i)->GetBar()).arg(work->GetTone(i)->GetKey());
        }
        QCOMPARE(read.join(' '), tones);
        // One notice covers tempos, time signatures and keys together, with a single count.
        QCOMPARE(work->TakeLoadNotice(), QStringLiteral("工程中有%1个超出范围的曲速、拍号或调号，已移除").arg(dropped));
        // Taking the notice clears it, so a caller that wants to show it must keep the first
        // result.
        QCOMPARE(work->TakeLoadNotice(), QString());  // told once
    }

    // A file whose marks are all in range tells nothing.
    void tellsNothingOfAWholeFile() {
        int code = -1;
        const auto work = LoadBytes(Damaged([](proto::AppModel&) {}), &code);
        QVERIFY(work);
        QCOMPARE(work->TakeLoadNotice(), QString());
    }

    void keyFallsBackToCurrentTone_data() {
        QTest::addColumn<QString>("current");
        QTest::newRow("empty") << QString();
        QTest::newRow("named") << QStringLiteral("D大调");
    }

    void keyFallsBackToCurrentTone() {
        QFETCH(QString, current);
        int code = -1;
        // With no keys in the list, the work gets one at bar 0 from the older single field. An
        // empty name is kept as it is, so a key without a name is possible after a load.
        auto work = LoadBytes(Damaged([&](proto::AppModel& m) {
                                  m.clear_tone_list();
                                  m.set_current_tone(current.toStdString());
                              }),
                              &code);
        QVERIFY(work);
        QCOMPARE(work->GetToneCount(), 1);
        QCOMPARE(work->GetTone(0)->GetBar(), 0);
        QCOMPARE(work->GetTone(0)->GetKey(), current);
    }

    void tracksAsTheFormatSays() {
        const QString present = PathFor("clip.wav");
        // Four bytes are no playable audio, yet the clip is kept: loading requires that the file
        // exists, not that it can be decoded.
        QVERIFY(test::WriteBytes(present, QByteArray("RIFF")));
        int code = -1;
        auto work = LoadBytes(Damaged([&](proto::AppModel& m) {
                                  // A missing master reads as volume 0 and not as some usual
                                  // default level.
                                  m.clear_master();
                                  // The packed message's name decides the kind, not `type`.
                                  EditTrack(m, [](proto::SingingTrack& t) { t.set_type(proto::Audio_Track); });
                                  proto::SingingTrack empty;
                                  empty.set_name("empty");
                                  m.add_track_list()->PackFrom(empty);
                                  // A track whose audio file is missing is left out, and the load
                                  // still succeeds.
                                  m.add_track_list()->PackFrom(AudioTrackWith(PathFor("gone.wav"), 0));
                                  m.add_track_list()->PackFrom(AudioTrackWith(present, 0));
                                  // A packed message of another kind is skipped like the missing
                                  // audio; neither is an error, and later tracks move up in their
                                  // place.
                                  m.add_track_list()->PackFrom(proto::Master());  // not a track
                                  auto* odd_prefix = m.add_track_list();
                                  // Only the message name after the last slash counts, so a prefix
                                  // other than protobuf's usual one changes nothing.
                                  odd_prefix->PackFrom(empty, "example.org/x/");
                              }),
                              &code);
        QVERIFY(work);
        QCOMPARE(work->GetMaster().GetVolume(), 0.0f);
        // singing, empty singing, audio with its file, odd-prefix singing
        QCOMPARE(work->GetTrackCount(), 4);
        // Index 2 is the audio track that was fourth in the file, as the one before it was
        // dropped. Indexes in the work need not match those in the file.
        QCOMPARE(work->GetTrack(0)->GetType(), int(Track::kSing));
        QCOMPARE(work->GetTrack(1)->GetName(), QStringLiteral("empty"));
        QCOMPARE(work->GetTrack(2)->GetType(), int(Track::kAudio));
        QCOMPARE(work->GetTrack(3)->GetType(), int(Track::kSing));

        // The casts are unchecked and rely on the kind verified just above.
        const auto pattern = std::static_pointer_cast<SingPattern>(
            std::static_pointer_cast<PatternTrack>(work->GetTrack(0))->GetPattern(0));
        QCOMPARE(pattern->GetSingerId(), QStringLiteral("singer-1"));
        QCOMPARE(pattern->GetNoteCount(), 1);
        QCOMPARE(pattern->GetNote(0)->GetStatus(), int(Note::kOk));  // checked after the load
        QVERIFY(!pattern->GetNote(0)->HasVibrato());
        // Curve 0 is the pitch with one value per tick, where -1 means that there is none. The
        // points at ticks 10 and 11 fill exactly these two, and nothing is extended beyond the
        // first or last point.
        const QList<float> pitch = pattern->GetCurve(0);
        QCOMPARE(pitch[9], -1.0f);
        QCOMPARE(pitch[10], 60.0f);
        QCOMPARE(pitch[11], 60.0f);
        QCOMPARE(pitch[12], -1.0f);
    }

    // States the editor can save: a clip whose window starts before its
    // audio, and patterns trimmed at their start and moved to the song's
    // start, so their full extent begins before tick 0.
    void patternsReachingBeforeTheSongLoad() {
        const QString clip = PathFor("trimmed.wav");
        QVERIFY(test::WriteBytes(clip, QByteArray("RIFF")));
        int code = -1;
        auto work = LoadBytes(Damaged([&](proto::AppModel& m) {
                                  EditPattern(m, [](proto::SingingPattern& p) {
                                      p.set_real_pos(-480);
                                      p.set_play_pos(480);
                                      p.set_play_dur(1440);
                                      p.mutable_note_list(0)->set_start_pos(480);
                                      // Points keep song ticks: before the song here.
                                      for (int i = 0; i < p.edited_pitch_line_size(); ++i) {
                                          // The pattern begins at -480, so the points at -470 and
                                          // -469 belong at indexes 10 and 11 of the curve.
                                          p.mutable_edited_pitch_line(i)->set_pos(-470 + i);
                                      }
                                  });
                                  // Two clips go into one track. The first has a window that
                                  // starts 120 ticks before its audio; the second begins at -600
                                  // but is heard from -600 + 600 = 0.
                                  proto::AudioTrack early = AudioTrackWith(clip, -120);
                                  // This track is never added itself; it only supplies the second
                                  // clip.
                                  proto::AudioTrack moved = AudioTrackWith(clip, 600);
                                  moved.mutable_pattern_list(0)->set_real_pos(-600);
                                  *early.add_pattern_list() = moved.pattern_list(0);
                                  m.add_track_list()->PackFrom(early);
                              }),
                              &code);
        QVERIFY(work);
        QCOMPARE(code, 0);
        const auto sing = work->GetAllSingPatterns().value(0);
        QCOMPARE(sing->GetRealPos(), -480);
        QCOMPARE(sing->GetPlayPos(), 480);
        QCOMPARE(sing->GetNote(0)->GetStatus(), int(Note::kOk));
        const QList<float> pitch = sing->GetCurve(0);
        // The indexes count from the pattern's own start, 480 ticks before the song, and not from
        // tick 0.
        QCOMPARE(pitch[10], 60.0f);
        QCOMPARE(pitch[11], 60.0f);
        QCOMPARE(pitch[12], -1.0f);

        const auto audio = std::static_pointer_cast<PatternTrack>(work->GetTrack(1));
        QCOMPARE(audio->GetPatternCount(), 2);
        // The window starts at the audio and keeps its end.
        QCOMPARE(audio->GetPattern(0)->GetPlayPos(), 0);
        // The window ran from -120 to 840. Starting it at 0 and keeping the end leaves 840 ticks;
        // keeping the length would uncover 120 more ticks of audio.
        QCOMPARE(audio->GetPattern(0)->GetPlayDur(), 960 - 120);
        QCOMPARE(audio->GetPattern(1)->GetRealPos(), -600);
        QCOMPARE(audio->GetPattern(1)->GetPlayPos(), 600);

        // What loads saves and reopens unchanged.
        const QString path = PathFor("early.vynp3");
        // The save must write song ticks again, with the negative start taken into account, or the
        // reopened curve would be shifted by 480.
        QVERIFY(manager_.SaveProjectFile(work, path));
        WorksParseError error;
        const auto reopened = manager_.LoadProjectFile(path, &error);
        QVERIFY(reopened);
        QCOMPARE(reopened->GetAllSingPatterns().value(0)->GetRealPos(), -480);
        QCOMPARE(reopened->GetAllSingPatterns().value(0)->GetCurve(0), pitch);
        QCOMPARE(std::static_pointer_cast<PatternTrack>(reopened->GetTrack(1))->GetPattern(1)->GetRealPos(), -600);
    }

    // Point positions are file values over the whole sint32 range: the
    // interpolation between two of them is taken in 64 bits. Points beyond
    // the pattern keep their meaning and shape the ticks between them.
    void curvePointsFarOutsideThePatternInterpolate() {
        int code = -1;
        auto work = LoadBytes(Damaged([](proto::AppModel& m) {
                                  EditPattern(m, [](proto::SingingPattern& p) {
                                      p.clear_edited_pitch_line();
                                      auto* first = p.add_edited_pitch_line();
                                      // The points are 2^32 - 1 ticks apart, twice what a signed
                                      // 32-bit difference can hold.
                                      first->set_pos(std::numeric_limits<int>::min());
                                      first->set_value(60.0f);
                                      auto* last = p.add_edited_pitch_line();
                                      last->set_pos(std::numeric_limits<int>::max());
                                      last->set_value(62.0f);
                                  });
                              }),
                              &code);
        QVERIFY(work);
        const auto pattern = work->GetAllSingPatterns().value(0);
        const QList<float> pitch = pattern->GetCurve(0);
        // Every tick lies between the two points, so each value must lie between 60 and 62. An
        // overflow in the distance would throw it out of that range.
        for (float value : pitch) {
            QVERIFY2(value >= 60.0f && value <= 62.0f, qPrintable(QString::number(value)));
        }
        QVERIFY(std::fabs(pitch[0] - 61.0f) < 1e-3f);  // the middle of the two points

        // The next save writes those values back, not garbage.
        const QString path = PathFor("far.vynp3");
        QVERIFY(manager_.SaveProjectFile(work, path));
        WorksParseError error;
        const auto reopened = manager_.LoadProjectFile(path, &error);
        QVERIFY(reopened);
        // The far points need not come back themselves; what must be equal is the value at each
        // tick of the pattern.
        QCOMPARE(reopened->GetAllSingPatterns().value(0)->GetCurve(0), pitch);
    }

    void readsVibratoWhenEndPassesStart() {
        int code = -1;
        auto work = LoadBytes(Damaged([](proto::AppModel& m) {
                                  // The version is below 3.0.1, so the vibrato passes through the
                                  // upgrade of older files.
                                  m.set_version("3.0.0");  // the upgrade keeps the values
                                  EditPattern(m, [](proto::SingingPattern& p) {
                                      auto* v = p.mutable_note_list(0)->mutable_vibrato();
                                      v->set_start(0.25f);
                                      v->set_end(0.75f);
                                      v->set_frequency(5.5f);
                                      v->set_release_y(0.5f);
                                  });
                              }),
                              &code);
        QVERIFY(work);
        const auto pattern = work->GetAllSingPatterns().value(0);
        const auto& vibrato = *pattern->GetNote(0)->GetVibrato();
        // The fields that were not set must arrive as 0. The nine values are start, end,
        // frequency, amplitude, phase, then attack x and y, then release x and y, so the 0.5
        // belongs in the last place.
        QCOMPARE(vibrato, Vibrato(0.25f, 0.75f, 5.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f));
    }

    // A singing track's bytes are read without protobuf's parser: it must
    // accept and refuse the same messages, and read the same values.
    void readsTrackBytesAsProtobufDoes_data() {
        // The rows do not say whether a message is valid; the test asks protobuf itself. Extra
        // bytes come last in the note or in the track, so they can override what was written
        // before them.
        QTest::addColumn<std::string>("note_extra");
        QTest::addColumn<std::string>("track_extra");
        const std::string none;
        QTest::newRow("as written") << none << none;
        // An unknown field must be skipped by exactly its size: a varint, eight bytes, four bytes
        // or a counted length. One byte too many or too few would misread all that follows.
        QTest::newRow("unknown fields of every wire type")
            << Field(100, 0) + Varint(7) + Field(101, 1) + std::string(8, 'x') + Field(102, 5) + "abcd" +
                   Nested(103, "bytes")
            << Field(200, 0) + Varint(1);
        // The field 1 inside the group is not the note's own field 1. Skipping has to run to the
        // matching end tag, or the note's start would become 5.
        QTest::newRow("unknown group") << Field(104, 3) + Field(1, 0) + Varint(5) + Field(104, 4) << none;
        QTest::newRow("group closed by another number") << Field(104, 3) + Field(105, 4) << none;
        QTest::newRow("group never closed") << Field(104, 3) + Field(1, 0) + Varint(5) << none;
        QTest::newRow("end of group alone") << Field(104, 4) << none;
        // An end tag needs an open group at its own level, here in the track instead of the note.
        QTest::newRow("end of group in the track") << none << Field(20, 4);
        // Wire types 6 and 7 are not defined, so the size of such a field is unknown and it cannot
        // be skipped.
        QTest::newRow("wire type 6") << Field(104, 6) << none;
        QTest::newRow("wire type 7") << none << Field(20, 7);
        // The string is built with a length because a literal would end at its zero byte.
        QTest::newRow("tag 0") << std::string(1, '\0') << none;
        QTest::newRow("field number 0") << none << Field(0, 2) + Varint(0);
        // The varint's only byte announces another one that never comes. Even a list whose values
        // are not used has to be checked, since protobuf would refuse the whole message.
        QTest::newRow("malformed point of a list not kept") << none
                                                           << Nested(8, Nested(15, Field(2, 0) + '\xfd'));
        QTest::newRow("field number 0 in a group") << Field(104, 3) + Field(0, 0) + Varint(1) + Field(104, 4) << none;
        // A known number with an unexpected wire type counts as an unknown field: it is skipped,
        // and the value read earlier stays.
        QTest::newRow("known field of another wire type") << Field(1, 5) + "abcd" << none;
        // The last occurrence of a single field wins, so the start becomes 240 and the lyric the
        // new one, whose character takes three bytes.
        QTest::newRow("field given twice") << Field(1, 0) + Varint(240) + Field(4, 2) + Varint(3) + "哦" << none;
        // A negative int32 is extended to 64 bits before it is written, which takes ten bytes; the
        // reader has to cut it back to 32.
        QTest::newRow("negative int32 as ten bytes") << Field(13, 0) + Varint(std::uint64_t(-2)) << none;
        // 64 bits fit into ten bytes of seven, so a varint that still continues after the tenth is
        // malformed.
        QTest::newRow("varint of eleven bytes") << Field(3, 0) + std::string(10, '\x80') + '\x01' << none;
        QTest::newRow("varint cut short") << Field(3, 0) + '\x80' << none;
        QTest::newRow("fixed32 cut short") << Field(102, 5) + "ab" << none;
        // The length must be held against the end of the note, not merely against the end of the
        // file.
        QTest::newRow("length past the end") << Field(4, 2) + Varint(50) + "la" << none;
        // The value is just 2 and the two bytes are there; the fault is the padding, as a length
        // may take five bytes at most.
        QTest::newRow("length in six bytes") << Field(4, 2) + std::string("\x82\x80\x80\x80\x80\x00", 6) + "la"
                                             << none;
        QTest::newRow("lyric not UTF-8") << Field(4, 2) + Varint(2) + "\xff\xfe" << none;
        QTest::newRow("track name not UTF-8") << none << Field(4, 2) + Varint(1) + "\xc3";
        // Without a known type nobody can say that these bytes are text, so the UTF-8 rule of the
        // two rows above does not apply to them.
        QTest::newRow("unknown bytes not UTF-8") << Field(104, 2) + Varint(1) + "\xc3" << none;
        // A message field that appears twice is merged. The second part has to add to the first
        // and not replace it, or the values set only in the first would be lost.
        QTest::newRow("vibrato given twice merges")
            << Nested(12, Field(4, 5) + std::string("\x00\x00\x80\x3e", 4) + Field(5, 5) +
                              std::string("\x00\x00\x40\x3f", 4)) +
                   Nested(12, Field(1, 5) + std::string("\x00\x00\xb0\x40", 4))
            << none;
        // The tag's value is 8, field 1 as a varint, stretched to six bytes; a tag may take no
        // more than five.
        QTest::newRow("tag of six bytes") << std::string("\x88\x80\x80\x80\x80\x00", 6) + Varint(1) << none;
        std::string deep = Field(1, 0) + Varint(1);
        // Each pass wraps the bytes in one more group. 101 levels exceed protobuf's default
        // nesting limit of 100, so a reader that skips groups must count their depth too.
        for (int i = 0; i < 101; ++i) {
            deep = Field(104, 3) + deep + Field(104, 4);
        }
        QTest::newRow("groups nested past the limit") << deep << none;
    }
    void readsTrackBytesAsProtobufDoes() {
        QFETCH(std::string, note_extra);
        QFETCH(std::string, track_extra);
        const std::string bytes = TrackBytes(note_extra, track_extra);
        proto::SingingTrack expected;
        // Protobuf's own result is the reference for the row, both for whether the bytes are valid
        // and for their values.
        const bool parses = expected.ParseFromString(bytes);
        int code = -1;
        const auto work = LoadBytes(Damaged([&](proto::AppModel& m) {
                                        // Replaces only the packed bytes. The type name stays, so
                                        // they are still taken for a singing track.
                                        m.mutable_track_list(0)->set_value(bytes);
                                    }),
                                    &code);
        // Agreement is required both ways: refusing what protobuf accepts is as wrong as the
        // reverse.
        QCOMPARE(bool(work), parses);
        if (!parses) {
            QCOMPARE(code, int(WorksParseError::kProtoParse));
            return;
        }
        const proto::Note& want = expected.pattern_list(0).note_list(0);
        const auto note = work->GetAllSingPatterns().value(0)->GetNote(0);
        QCOMPARE(note->GetStart(), want.start_pos());
        QCOMPARE(note->GetKey(), want.key_index());
        QCOMPARE(note->GetLyric(), QString::fromStdString(want.lyric()));
        QCOMPARE(note->GetUserSpLen(), want.user_sp_len());
        // A vibrato whose end does not pass its start is not read at all, so there is nothing to
        // compare then.
        if (want.vibrato().end() > want.vibrato().start()) {
            const proto::Vibrato& v = want.vibrato();
            QCOMPARE(*note->GetVibrato(), Vibrato(v.start(), v.end(), v.frequency(), v.amplitude(), v.phase(),
                                                  v.attack_x(), v.attack_y(), v.release_x(), v.release_y()));
        }
    }

    // The work's dump (one line per note) is written only at verbose level 1.
    void dumpsTheWorkOnlyWhenVerbose_data() {
        QTest::addColumn<int>("verbosity");
        QTest::newRow("default") << 0;
        QTest::newRow("verbose 1") << 1;
    }
    void dumpsTheWorkOnlyWhenVerbose() {
        QFETCH(int, verbosity);
        // The verbosity is global to the process, so the old value is kept for the tests that run
        // later.
        const int kept = FLAGS_v;
        FLAGS_v = verbosity;
        // The capture has to exist before the load, whose lines it collects.
        test::LogCapture log;
        int code = -1;
        const auto work = LoadBytes(Damaged([](proto::AppModel&) {}), &code);
        // Restored before the first check, because a failing QVERIFY returns at once and would
        // leave the changed level behind.
        FLAGS_v = kept;
        QVERIFY(work);
        const bool dumped = verbosity >= 1;
        // One line or none: the dump must neither leak into a normal run nor appear twice in a
        // verbose one.
        QCOMPARE(log.linesWith(QStringLiteral("Work info: ")).size(), dumped ? 1 : 0);
        // This is the line of the model's single note, so it shows that the dump reaches down to
        // the notes and not just the heading.
        QCOMPARE(log.linesWith(QStringLiteral("啊, pos 0, dur 480")).size(), dumped ? 1 : 0);
        QCOMPARE(log.linesWith(QStringLiteral("Work information end!")).size(), dumped ? 1 : 0);
    }
};

// The loader is tested without a GUI application. The moc output follows here because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestProjectLoad)
#include "test_project_load.moc"
