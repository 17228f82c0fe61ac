// Export setting: stored form, clamping of stored indexes, statistics.
#include <QStandardPaths>
#include <QTest>

#include "models/ModelsTestSupport.h"
#include "models/export/AppConfigCenter.h"
#include "models/export/ExportAudioSetting.h"

using namespace vynoa;

// Checks how an export setting survives storage and bad input, and how it counts and times
// exports. Two data-driven tests feed JSON text to ExportAudioSetting::FromJson and compare the
// getters with the expected values; the _data function of the same name supplies their rows. The
// round trip goes from the setters through ToJson and back. The remaining tests work on the
// counters and on the AppConfigCenter singleton, whose setting outlives a single test, so the
// check of its initial state has to come before the first SetExportSetting.
class TestExportSetting : public QObject {
    Q_OBJECT
private slots:
    void storedIndexesAreClamped_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("dwg");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("sample");
        // Format 0 has a single bit entry, so the stored 2 falls to 0. The sample key is absent
        // and reads as 0.
        QTest::newRow("mp3 has one option") << R"({"dwg": 0, "bit": 2})" << 0 << 0 << 0;
        QTest::newRow("aac 192k kept") << R"({"dwg": 1, "bit": 1, "sample": 1})" << 1 << 1 << 1;
        QTest::newRow("wav 32 bit kept") << R"({"dwg": 2, "bit": 2})" << 2 << 2 << 0;
        // The format has to be clamped before the bit: 7 becomes 2, and the bit list of format 2
        // then limits 9 to 2. There is no list for format 7 to measure the bit against. Sample 5
        // ends at 1.
        QTest::newRow("format past list") << R"({"dwg": 7, "bit": 9, "sample": 5})" << 2 << 2 << 1;
        // The same bit index 2 that is kept for format 2 above falls to 1 here, because format 1
        // has two entries.
        QTest::newRow("aac bit past list") << R"({"dwg": 1, "bit": 2})" << 1 << 1 << 0;
        QTest::newRow("negative") << R"({"dwg": -1, "bit": -4, "sample": -2})" << 0 << 0 << 0;
        // Numbers written as JSON strings are not converted: "2" would name a valid format, yet it
        // reads as 0.
        QTest::newRow("text numbers") << R"({"dwg": "2", "bit": "1"})" << 0 << 0 << 0;
        QTest::newRow("only save_path") << R"({"save_path": "/out"})" << 0 << 0 << 0;
        // Text that does not parse gives the default indexes instead of an error the caller would
        // have to handle.
        QTest::newRow("garbage") << "not json" << 0 << 0 << 0;
    }
    void storedIndexesAreClamped() {
        QFETCH(QString, json);
        QFETCH(int, dwg);
        QFETCH(int, bit);
        QFETCH(int, sample);
        const ExportAudioSetting setting = ExportAudioSetting::FromJson(json);
        QCOMPARE(setting.GetDwg(), dwg);
        QCOMPARE(setting.GetBit(), bit);
        QCOMPARE(setting.GetSample(), sample);
        // Every stored index now names an entry of its table.
        const auto& formats = AppConfigCenter::FormatTable();
        // The limit is looked up through the clamped format, because the bit lists differ in
        // length from format to format.
        QVERIFY(setting.GetBit() < formats.at(setting.GetDwg()).first().size());
        QVERIFY(setting.GetSample() < AppConfigCenter::SampleRateTable().size());
    }

    // A hand-edited file must not give an export of 0 or 6 channels, nor a
    // button position outside its two-button group.
    void storedChoicesStayTwoWay_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("is_range");
        QTest::addColumn<int>("is_sub_track");
        QTest::addColumn<int>("is_single_track");
        QTest::newRow("stereo, loop, per track") << R"({"is_range": 1, "is_sub_track": 1, "is_single_track": 1})"
                                                 << 1 << 1 << 1;
        QTest::newRow("missing") << "{}" << 0 << 0 << 0;
        QTest::newRow("large") << R"({"is_range": 7, "is_sub_track": 3, "is_single_track": 5})" << 1 << 1 << 1;
        // Negative input is not treated alike: is_range and is_sub_track turn -1 and -2 into 1, as
        // they do with 7 and 3, while is_single_track is clamped at the lower end, so -1 gives 0.
        QTest::newRow("negative") << R"({"is_range": -1, "is_sub_track": -2, "is_single_track": -1})" << 1 << 1
                                  << 0;
    }
    void storedChoicesStayTwoWay() {
        QFETCH(QString, json);
        QFETCH(int, is_range);
        QFETCH(int, is_sub_track);
        QFETCH(int, is_single_track);
        const ExportAudioSetting setting = ExportAudioSetting::FromJson(json);
        QCOMPARE(setting.GetIsRange(), is_range);
        QCOMPARE(setting.GetIsSubTrack(), is_sub_track);
        QCOMPARE(setting.GetIsSingleTrack(), is_single_track);
    }

    void storedFormRoundTrip() {
        ExportAudioSetting setting;
        // Set so that the empty name read back below proves the name is left out of the stored
        // form.
        setting.SetName(QStringLiteral("song"));
        // The non-ASCII folder name shows that the path keeps its characters through ToJson and
        // FromJson.
        setting.SetSavePath(QStringLiteral("/home/u/导出"));
        setting.SetIsRange(1);
        setting.SetIsSubTrack(1);
        setting.SetIsSingleTrack(1);
        setting.SetDwg(1);
        setting.SetBit(1);
        setting.SetSample(1);
        // Raises the rendering count to 1, so that the 0 read back below means the count was
        // dropped and not that it was never set.
        setting.MarkRequest();
        const QString json = setting.ToJson();

        QStringList keys;
        // Takes the first quoted text of a line as its key, which needs the JSON to have one
        // member per line. With the opening quote of "bit" at 4 and the closing one at 8, mid(5,
        // 3) gives bit. Lines holding just a brace have no quote and are skipped.
        for (const QString& line : json.split(QLatin1Char('\n'))) {
            const int quote = line.indexOf(QLatin1Char('"'));
            if (quote >= 0) {
                keys << line.mid(quote + 1, line.indexOf(QLatin1Char('"'), quote + 1) - quote - 1);
            }
        }
        // Pins the exact set of stored keys and their order, so a field newly added to the stored
        // form must be added here too.
        QCOMPARE(keys, (QStringList{"bit", "dwg", "is_range", "is_single_track", "is_sub_track", "sample",
                                    "save_path"}));

        const ExportAudioSetting back = ExportAudioSetting::FromJson(json);
        QCOMPARE(back.GetSavePath(), setting.GetSavePath());
        QCOMPARE(back.GetIsRange(), 1);
        QCOMPARE(back.GetIsSubTrack(), 1);
        QCOMPARE(back.GetIsSingleTrack(), 1);
        QCOMPARE(back.GetDwg(), 1);
        QCOMPARE(back.GetBit(), 1);
        QCOMPARE(back.GetSample(), 1);
        QVERIFY(back.GetName().isEmpty());
        QCOMPARE(back.GetRenderingTimes(), 0);  // statistics are not stored
    }

    void holderStartsOnDesktopAndCopiesStatistics() {
        AppConfigCenter* center = AppConfigCenter::GetInstance();
        QCOMPARE(center->GetExportSetting()->GetSavePath(),
                 QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        QCOMPARE(center->GetExportFormatList().size(), 3);
        // An entry maps a display label to the number behind it, so a lookup needs both the
        // position and the exact label text.
        QCOMPARE(center->GetSampleRateList().at(1).value(QStringLiteral("48.000 kHz")), 48000);
        QCOMPARE(center->GetExportFormatList().at(1).value(QStringLiteral("AAC")).at(0).value(QStringLiteral("128k bps")),
                 128000);

        ExportAudioSetting loaded = ExportAudioSetting::FromJson(QStringLiteral(R"({"dwg": 2})"));
        // Counts one failure, which the holder must show after SetExportSetting: handing over a
        // setting carries its statistics, although the JSON form drops them.
        loaded.IncreaseCount();
        center->SetExportSetting(loaded);
        QVERIFY(center->GetExportSetting()->GetSavePath().isEmpty());  // stored without save_path
        QCOMPARE(center->GetExportSetting()->GetRenderingFailedTimes(), 1);
        QCOMPARE(AppConfigCenter::FormatExtension(center->GetExportSetting()->GetDwg()), QStringLiteral(".wav"));
    }

    void exportStatistics() {
        ExportAudioSetting setting;
        // With no request marked yet there is no time to measure from, and the text still has its
        // two decimals.
        QCOMPARE(setting.GetExportingSeconds(), QStringLiteral("0.00"));
        setting.IncreaseCount();
        setting.IncreaseCount();
        setting.MarkRequest();
        QCOMPARE(setting.GetRenderingFailedTimes(), 2);
        QCOMPARE(setting.GetRenderingTimes(), 1);
        // Clears both counters, but not the time of the last request.
        setting.ResetCount();
        QCOMPARE(setting.GetRenderingFailedTimes(), 0);
        QCOMPARE(setting.GetRenderingTimes(), 0);
        QVERIFY(setting.GetLastRequestTime().isValid());  // stays

        // Dates the request 1500 ms back instead of sleeping. The elapsed time then reads at least
        // 1.50, and the upper bound leaves 200 ms for a slow run.
        setting.SetLastRequestTime(QDateTime::currentDateTime().addMSecs(-1500));
        const double seconds = setting.GetExportingSeconds().toDouble();
        QVERIFY2(seconds >= 1.5 && seconds < 1.7, qPrintable(setting.GetExportingSeconds()));
        // The part after the point must be two digits long, as the 50 in 1.50.
        QCOMPARE(setting.GetExportingSeconds().section(QLatin1Char('.'), 1).size(), 2);
    }

    void markRequestFromManyThreads() {
        ExportAudioSetting setting;
        // Four threads mark 1000 requests each. An update lost between two threads would leave the
        // total below 4000.
        QVERIFY(test::RunConcurrently(4, [&setting](int) {
            for (int i = 0; i < 1000; ++i) {
                setting.MarkRequest();
            }
        }));
        QCOMPARE(setting.GetRenderingTimes(), 4000);
    }
};

QTEST_MAIN(TestExportSetting)
#include "test_export_setting.moc"
