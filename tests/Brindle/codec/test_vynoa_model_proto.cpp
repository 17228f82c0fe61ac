/*
 * Checks that the generated protobuf classes for a project file keep their contents and their
 * binary layout. One test builds a whole model, packs two kinds of track into Any entries, and
 * compares it after serializing and parsing. Another compares small messages with fixed bytes,
 * which catches a changed field number or type that a round trip through the same classes would
 * miss. The rest cover empty input and invalid text.
 */
#include <QtTest>

#include <string>

#include "vynoa_model.pb.h"

namespace vp = vynoa::proto;

class TestVynoaModelProto : public QObject {
    Q_OBJECT

private slots:
    void roundTripsAWork()
    {
        vp::AppModel model;
        model.set_project_file_path("/home/用户/歌.vynp3");
        model.set_version("3.0.1");
        model.set_duration(7680);
        auto* tempo = model.add_tempo_list();
        tempo->set_pos(0);
        tempo->set_tempo(9750);
        auto* beat = model.add_beat_list();
        beat->mutable_beat_size()->set_numerator(3);
        beat->mutable_beat_size()->set_denominator(4);
        model.add_tone_list()->set_tone("C大调");
        // Calling the mutable accessor is enough to mark the submessage as present, which
        // has_master checks after parsing.
        model.mutable_master();  // volume 0: still written as an empty record
        model.set_is_loop(true);

        vp::SingingTrack singing;
        singing.set_name("主唱");
        singing.set_type(vp::Singing_Track);
        singing.set_reverb_db(-18.0f);
        auto* pattern = singing.add_pattern_list();
        pattern->set_name("未命名");
        pattern->set_real_dur(1920);
        auto* note = pattern->add_note_list();
        note->set_lyric("啦");
        note->set_pronouncing("la");
        note->set_key_index(60);
        note->mutable_vibrato()->set_end(0.8f);
        auto* point = pattern->add_edited_pitch_line();
        // A negative position, so the round trip also covers signed values.
        point->set_pos(-5);
        point->set_value(-1.0f);
        vp::AudioTrack audioTrack;
        audioTrack.set_type(vp::Audio_Track);
        audioTrack.add_pattern_list()->set_audio_file_path("/音频/a.wav");
        // PackFrom stores the serialized track and its type name, so the track must be complete by
        // now; later changes to singing would not reach the model.
        model.add_track_list()->PackFrom(singing);
        model.add_track_list()->PackFrom(audioTrack);

        const std::string bytes = model.SerializeAsString();
        vp::AppModel back;
        QVERIFY(back.ParseFromString(bytes));
        QCOMPARE(back.SerializeAsString(), bytes);
        QVERIFY(back.has_master());
        QCOMPARE(back.tone_list(0).tone(), std::string("C大调"));
        QCOMPARE(back.tempo_list(0).tempo(), 9750);
        QCOMPARE(back.track_list_size(), 2);
        // The type URL is written into the data and contains the package and message name.
        // Renaming either would stop existing files from unpacking.
        QCOMPARE(back.track_list(0).type_url(),
                 std::string("type.googleapis.com/vynoa.proto.SingingTrack"));
        QVERIFY(back.track_list(0).Is<vp::SingingTrack>());
        QVERIFY(!back.track_list(0).Is<vp::AudioTrack>());
        vp::SingingTrack singingBack;
        // UnpackTo returns false when the stored type differs, so the result is checked before the
        // fields are read.
        QVERIFY(back.track_list(0).UnpackTo(&singingBack));
        QCOMPARE(singingBack.pattern_list(0).note_list(0).lyric(), std::string("啦"));
        QCOMPARE(singingBack.pattern_list(0).edited_pitch_line(0).pos(), -5);
        vp::AudioTrack audioBack;
        QVERIFY(back.track_list(1).UnpackTo(&audioBack));
        QCOMPARE(audioBack.pattern_list(0).audio_file_path(), std::string("/音频/a.wav"));
    }

    // A tag is the field number times 8 plus the wire type, so duration, field 3 as a varint,
    // starts with 0x18. Its value 1920 is 15 * 128, written low seven bits first as 80 0f. The
    // explicit lengths keep zero bytes from ending a literal early, and splitting the literals
    // keeps a hex escape from swallowing the digits after it.
    void fixesTheWireBytes_data()
    {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");

        vp::AppModel head;
        head.set_version("3.0.1");
        head.set_duration(1920);
        head.mutable_master();
        QTest::newRow("version, duration, empty master")
            << QByteArray::fromStdString(head.SerializeAsString())
            << QByteArray("\x12\x05" "3.0.1" "\x18\x80\x0f" "\x3a\x00", 12);

        vp::LineParamNode point;  // sint32 position: zigzag
        // Zigzag maps -1 to 1, so the position takes a single byte; a plain int32 would take ten.
        point.set_pos(-1);
        point.set_value(-1.0f);
        QTest::newRow("curve point")
            << QByteArray::fromStdString(point.SerializeAsString())
            << QByteArray("\x08\x01\x15\x00\x00\x80\xbf", 7);

        vp::Note note;  // field 13 and the capital-L list of the pattern
        // Field 13 as a varint gives the tag 13 * 8 = 0x68.
        note.set_user_sp_len(3);
        vp::SingingPattern pattern;
        *pattern.add_note_list() = note;
        QTest::newRow("note in pattern")
            << QByteArray::fromStdString(pattern.SerializeAsString())
            << QByteArray("\x42\x02\x68\x03", 4);

        vp::SingingTrack track;
        track.set_ai_singer_id("s1");
        track.set_reverb_type(2);
        QTest::newRow("singing track tail")
            << QByteArray::fromStdString(track.SerializeAsString())
            << QByteArray("\x4a\x02" "s1" "\x58\x02", 6);
    }

    void fixesTheWireBytes()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        // Compared as spaced hex so that a mismatch prints readable bytes.
        QCOMPARE(actual.toHex(' '), expected.toHex(' '));
    }

    void emptyFileGivesDefaults()
    {
        vp::AppModel model;
        // Empty input is a valid message with no fields set, so parsing succeeds. The master
        // record is then absent, unlike the present but empty one in the wire test.
        QVERIFY(model.ParseFromString(std::string()));
        QCOMPARE(model.tempo_list_size(), 0);
        QVERIFY(!model.has_master());
        QCOMPARE(model.version(), std::string());
    }

    void refusesInvalidUtf8()
    {
        // Field 2 (version) holding bytes that are not UTF-8.
        const std::string bytes("\x12\x02\xff\xfe", 4);
        vp::AppModel model;
        // The tag and the length of 2 are well formed, so the refusal comes from the UTF-8 check
        // on string fields.
        QVERIFY(!model.ParseFromString(bytes));
    }
};

QTEST_APPLESS_MAIN(TestVynoaModelProto)
#include "test_vynoa_model_proto.moc"
