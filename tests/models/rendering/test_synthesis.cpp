// Rendering against the fake synthesis service on 127.0.0.1: the calls and
// their metadata, results landing in the work and sounding in the engine,
// the cap on calls in flight, a moved pitch bend rendered anew, failures and
// malformed replies with their texts and recovery, seek order, endpoint
// change, interrupt and release mid-pass, the synthesis module missing.
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "FakeSynthesisServer.h"
#include "RenderingTestFixture.h"
#include "Brindle/audio/support/OfflineRender.h"
#include "audio/AISingerNode.h"
#include "audio/ai/Fragment.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/SynthesisCallGate.h"
#include "models/rendering/SynthesisModule.h"
#include "models/rendering/SynthesisStub.h"
#include "models/rendering/WorkRenderingScheduler.h"
#include "models/works/WorkServices.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"

using namespace vynoa;
using namespace vynoa::test;
using vynoa::test::OfflineRender;

namespace {

constexpr int kWaitMs = 60000;

class ReplyLog : public QObject {
    Q_OBJECT
public:
    QList<WorkRenderingResponseEvent> events;
    QList<int> Types() const {
        QList<int> types;
        for (const auto& event : events) {
            types.append(event.GetType());
        }
        return types;
    }
    int Count(int type) const { return static_cast<int>(Types().count(type)); }
    QString LastText(int type) const {
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (it->GetType() == type) {
                return it->GetUserText();
            }
        }
        return QStringLiteral("<none>");
    }
public slots:
    void SlReply(vynoa::WorkRenderingResponseEvent event) { events.append(event); }
};

// A provider on the test thread (its scheduler and pool on their own),
// pointed at a fake of its own through the environment override.
struct Rig {
    explicit Rig(const SongSpec& spec = SongSpec()) : work(MakeSingingWork(spec)) {}
    ~Rig() {
        if (provider) {
            provider->Release();
        }
        qunsetenv("VYNOA_SYNTHESIS_ENDPOINT");
    }

    bool Start() {
        if (!fake.Start()) {
            qWarning() << fake.Error();
            return false;
        }
        qputenv("VYNOA_SYNTHESIS_ENDPOINT", fake.Endpoint().toUtf8());
        standins.SetWork(work);
        provider = std::make_unique<WorkRenderingProvider>(standins.Services());
        provider->InitSn(&hub);
        QObject::connect(&hub, &ModelProvider::SnRepRenderingByWorkRendering, &log, &ReplyLog::SlReply);
        provider->SlThreadInit();
        return true;
    }

    void Request(int type, const QVariantMap& params = {}) {
        WorkRenderingRequestEvent event(type);
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            event.AddParam(it.key(), it.value());
        }
        emit hub.SnReqRenderingByWorkRendering(event);
    }
    void Sing(double play_pos = 0.0) { Request(WorkRenderingRequestEvent::kSinging, {{"play_pos", play_pos}}); }

    int FragmentCount() const {
        int count = 0;
        for (const auto& pattern : work->GetAllSingPatterns()) {
            Q_UNUSED(pattern);
            ++count;
        }
        return count;
    }

    FakeSynthesisServer fake;
    RenderingStandIns standins;
    std::shared_ptr<Work> work;
    ModelProvider hub;
    ReplyLog log;
    std::unique_ptr<WorkRenderingProvider> provider;
};

double MidiHz(int pitch) {
    return 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
}

// Frequency of the tone in the 0.1 s of `samples` from `first`, from its
// rising zero crossings; 0 when that range is not all inside.
double ToneHz(const float* samples, int64_t count, int64_t first, int rate) {
    const int64_t length = rate / 10;
    if (!samples || first < 0 || first + length > count) {
        return 0.0;
    }
    int rising = 0;
    int64_t first_cross = -1;
    int64_t last_cross = -1;
    for (int64_t i = first + 1; i < first + length; ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            if (first_cross < 0) {
                first_cross = i;
            }
            last_cross = i;
            ++rising;
        }
    }
    if (rising < 2) {
        return 0.0;
    }
    return static_cast<double>(rising - 1) * rate / static_cast<double>(last_cross - first_cross);
}

// The same around pattern second `at` of a fragment; 0 outside it.
double ToneHzAt(const audio::Fragment& fragment, double at, int rate) {
    return ToneHz(fragment.samples, fragment.sampleCount, static_cast<int64_t>(at * rate) - fragment.start, rate);
}

}  // namespace

class TestSynthesis : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(PrepareRenderingTests()); }

    // A small work renders every fragment once; pitch, power and consonant
    // lengths land in the work while the UI thread reads; the engine gets a
    // tone at each note's pitch.
    void endToEnd() {
        Rig rig(SongSpec{1, 2, 2, 3});
        QVERIFY(rig.Start());
        rig.Sing();
        int reads = 0;
        const PatternID id = rig.work->GetAllSingPatterns().first()->GetPatternId();
        QTRY_VERIFY_WITH_TIMEOUT((reads += rig.work->GetParameterValue(id, 0, 100) > -2 ? 1 : 0,
                                  rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone) == 1),
                                 kWaitMs);
        QVERIFY(reads > 0);
        const int fragments = 4;  // 2 patterns x 2 phrases
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kSingingFragmentDone), fragments);
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kFailed), 0);
        QCOMPARE(rig.fake.Calls("FetchBaseMetadataInput"), fragments);
        QCOMPARE(rig.fake.Calls("FetchAdditionMetadata"), fragments);
        QCOMPARE(rig.fake.Calls("FetchWave"), fragments);
        QVERIFY(rig.fake.MaxInFlight() <= SynthesisCallGate::kPermits);

        // Results in the work: predicted pitch as pitch numbers, power, and
        // the consonant length of every sung note.
        QSet<int> keys;
        for (const auto& pattern : rig.work->GetAllSingPatterns()) {
            const PatternID pid = pattern->GetPatternId();
            QVERIFY(rig.work->GetParameterCount(pid, 0) > 0);
            QVERIFY(rig.work->GetParameterCount(pid, 1) > 0);
            bool sung_power = false;
            // Every note's key from just after its start to just before its end
            // (one 5 ms frame is under 5 ticks): the pitch line centres key k on
            // k + 0.5, so the fake's 440·2^((k-69)/12) reads back as k + 0.5.
            for (const auto& note : pattern->GetNotes()) {
                for (int tick = note->GetStart() + 5; tick < note->GetStart() + note->GetWidth() - 5; ++tick) {
                    const float read = rig.work->GetParameterValue(pid, 0, tick);
                    QVERIFY2(std::abs(read - (note->GetKey() + 0.5f)) < 0.01f,
                             qPrintable(QStringLiteral("key %1 reads %2 at tick %3")
                                            .arg(note->GetKey())
                                            .arg(read)
                                            .arg(tick)));
                }
                keys.insert(note->GetKey());
            }
            for (int i = 0; i < rig.work->GetParameterCount(pid, 1); ++i) {
                sung_power = sung_power || std::abs(rig.work->GetParameterValue(pid, 1, i) - 0.6f) < 1e-3f;
            }
            QVERIFY(sung_power);
            // The fake's initials start 10 frames (0.05 s, 48 ticks) before the note.
            for (const auto& note : pattern->GetNotes()) {
                QCOMPARE(rig.work->GetConsonantLen(pid.pattern_ptr_id, note), 48);
            }
        }

        QCOMPARE(keys, (QSet<int>{60, 61, 62}));

        // The engine got one fragment each, a tone at each note's pitch.
        const auto added = rig.standins.Added();
        QCOMPARE(added.size(), fragments);
        int checked = 0;
        for (const auto& entry : added) {
            QVERIFY(entry.fragment && entry.fragment->samples);
            for (int phrase = 0; phrase < 2; ++phrase) {
                for (int n = 0; n < 3; ++n) {
                    const double at = phrase * 3.0 + n * 0.5 + 0.2;  // three 0.5 s notes, 1.5 s rest
                    const double hz = ToneHzAt(*entry.fragment, at, 44100);
                    if (hz == 0.0) {
                        continue;  // another fragment's phrase
                    }
                    QVERIFY2(std::abs(hz - MidiHz(60 + n)) < MidiHz(60 + n) * 0.03,
                             qPrintable(QStringLiteral("%1 Hz at %2 s, note %3").arg(hz).arg(at).arg(60 + n)));
                    ++checked;
                }
            }
        }
        QCOMPARE(checked, fragments * 3);

        // The engine's singing node sounds them: each pattern on its window of
        // the song, the delivered fragments on it, blocks rendered offline
        // from the song's start; every note sounds at its pitch.
        constexpr int kRate = 44100;
        constexpr int kBlock = 512;
        audio::AISingerNode node;
        node.setSampleRate(kRate);
        QMap<qint64, int64_t> handles;  // engine pattern id -> the node's pattern
        for (const auto& pattern : rig.work->GetAllSingPatterns()) {
            const double start = rig.work->TickToTime(pattern->GetRealPos());
            const double end = rig.work->TickToTime(pattern->GetRealPos() + pattern->GetRealDur());
            handles.insert(pattern->GetPatternId().audio_pattern_id, node.addPattern(start, end, start, end));
        }
        for (const auto& entry : added) {
            QVERIFY(node.addFragment(handles.value(entry.pattern, -1), entry.fragment) > 0);
        }
        OfflineRender render(node, kRate, kBlock);
        node.play();
        const double song = rig.work->TickToTime(rig.work->GetDuration());
        const std::vector<float> out = render.render(static_cast<int>(song * kRate / kBlock) + 1);
        int sounded = 0;
        for (const auto& pattern : rig.work->GetAllSingPatterns()) {
            const double start = rig.work->TickToTime(pattern->GetRealPos());
            for (int phrase = 0; phrase < 2; ++phrase) {
                for (int n = 0; n < 3; ++n) {
                    const double at = start + phrase * 3.0 + n * 0.5 + 0.2;
                    const double hz =
                        ToneHz(out.data(), static_cast<int64_t>(out.size()), static_cast<int64_t>(at * kRate), kRate);
                    QVERIFY2(std::abs(hz - MidiHz(60 + n)) < MidiHz(60 + n) * 0.03,
                             qPrintable(QStringLiteral("%1 Hz at song second %2, note %3").arg(hz).arg(at).arg(60 + n)));
                    ++sounded;
                }
            }
            // The rest between the phrases is silent.
            const double rest = start + 2.0;
            float peak = 0.0f;
            for (int64_t i = static_cast<int64_t>(rest * kRate); i < static_cast<int64_t>((rest + 0.5) * kRate); ++i) {
                peak = std::max(peak, std::abs(out[static_cast<size_t>(i)]));
            }
            QCOMPARE(peak, 0.0f);
        }
        QCOMPARE(sounded, fragments * 3);
    }

    // A work opened (the transport asks for a parameter pass), then played
    // once that pass is done: the play asks only for the waves. Each of the
    // fragments' metadata was asked for exactly once in all, although the
    // play computes the notes' breaths, which the fragments' content covers.
    void openThenPlayAsksOnce() {
        Rig rig(SongSpec{1, 1, 10, 20, 240});  // 200 notes of 0.25 s in ten phrases
        QVERIFY(rig.Start());
        // The transport posts to the program's hub.
        const QMetaObject::Connection forward =
            QObject::connect(ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering, &rig.hub,
                             &ModelProvider::SnReqRenderingByWorkRendering);
        WorkServices::Scoped services(WorkServices::WithOpenWork(rig.work));
        AudioControl* control = AudioControl::GetInstance();
        control->RequestParameterPass();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllParameterDone), 1, kWaitMs);
        int fragments = 0;
        {
            std::lock_guard<std::mutex> lock(rig.provider->State().mutex);
            for (const auto& group : std::as_const(rig.provider->State().pattern_groups)) {
                fragments += static_cast<int>(group.size());
            }
        }
        QCOMPARE(fragments, 10);
        QCOMPARE(rig.fake.Calls("FetchWave"), 0);

        control->StartPlayback();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, kWaitMs);
        control->SetPlayState(false);
        QObject::disconnect(forward);
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kFailed), 0);
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kSingingFragmentDone), fragments);
        for (const QString method : {"FetchBaseMetadataInput", "FetchAdditionMetadata", "FetchWave"}) {
            // One call per fragment, each fragment's own (its first note).
            const QList<float> frames = rig.fake.FirstNoteFrames(method);
            QCOMPARE(frames.size(), fragments);
            QCOMPARE(QSet<float>(frames.begin(), frames.end()).size(), fragments);
        }
        QCOMPARE(rig.standins.Added().size(), fragments);
    }

    // Every call carries the account's token, the trace id and the partner;
    // the lyric text only on the addition call.
    void callMetadata() {
        UserAccount::GetInstance()->SetRefreshToken(QStringLiteral("refresh-token-1"));
        Rig rig;
        QVERIFY(rig.Start());
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, kWaitMs);
        const QString trace = rig.provider->State().GetTraceId();
        QVERIFY(!trace.isEmpty());
        for (const QString method : {"FetchBaseMetadataInput", "FetchAdditionMetadata", "FetchWave"}) {
            const auto metadata = rig.fake.LastMetadata(method);
            QCOMPARE(metadata.value("authorization"), QStringLiteral("Bearer refresh-token-1"));
            QCOMPARE(metadata.value("trace-id"), trace);
            QCOMPARE(metadata.value("partner-id"), QStringLiteral("123"));
            QCOMPARE(metadata.value("application-version-code"), QStringLiteral("17"));
            QVERIFY(metadata.contains("architecture-abi"));
            QVERIFY(metadata.contains("platform-with-version"));
            QCOMPARE(metadata.contains("pattern-info"), method == QStringLiteral("FetchAdditionMetadata"));
        }
        const QString info = QString::fromUtf8(
            QByteArray::fromBase64(rig.fake.LastMetadata("FetchAdditionMetadata").value("pattern-info").toLatin1()));
        QVERIFY2(info.contains(QStringLiteral("啦")), qPrintable(info));
        UserAccount::GetInstance()->SetRefreshToken(QString());
    }

    // Never more than six calls in flight, also across an interrupt and the
    // next pass (tasks still inside their calls hold their permits).
    void atMostSixInFlight() {
        Rig rig(SongSpec{1, 1, 20, 2});
        QVERIFY(rig.Start());
        QVERIFY(rig.fake.Delay("FetchBaseMetadataInput", 300));
        rig.Sing();
        // Arrivals, not the calls in flight now: a QTRY check reads its
        // expression more than once, and a passing state must stay true.
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.Calls("FetchBaseMetadataInput") >= 4, kWaitMs);
        rig.Request(WorkRenderingRequestEvent::kInterrupt, {{"wr_error_code", 1}});
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kInterrupted), 1, kWaitMs);
        // The next pass renders what the interrupt dropped.
        rig.work->GetAllSingPatterns().first()->MarkDirty();
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, kWaitMs);
        QVERIFY2(rig.fake.MaxInFlight() <= 6, qPrintable(QString::number(rig.fake.MaxInFlight())));
        QCOMPARE(rig.fake.MaxInFlight(), 6);
        // Fragments done before the interrupt are not sung twice.
        QVERIFY(rig.log.Count(WorkRenderingResponseEvent::kSingingFragmentDone) >= 20);
    }

    // A failed call stops the pass with its code's text (reply 8 once per
    // burst); reply 9 for suspended singer, restricted account and sensitive
    // lyrics; the next pass renders again once the server recovers.
    void failuresAndRecovery_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("malformed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("notice");
        const QString retry = QStringLiteral("合成失败，请重新尝试~");
        QTest::newRow("invalid argument") << "FetchBaseMetadataInput" << 3 << 0 << "请求参数错误，请稍后重试~" << false;
        QTest::newRow("out of range") << "FetchWave" << 11 << 0 << "请求参数错误，请稍后重试~" << false;
        // The stand-ins name a singer by its id.
        QTest::newRow("not found") << "FetchWave" << 5 << 0 << "您如下歌手已暂停使用，请更换歌手后重试：singer0"
                                   << true;
        QTest::newRow("permission denied") << "FetchAdditionMetadata" << 7 << 0 << "很抱歉，您的账户已被限制" << true;
        QTest::newRow("failed precondition")
            << "FetchAdditionMetadata" << 9 << 0 << "注意：\n检测到您多次输入敏感词汇，请重新检查您的歌词输入" << true;
        QTest::newRow("unauthenticated") << "FetchBaseMetadataInput" << 16 << 0 << QString() << false;
        QTest::newRow("unavailable") << "FetchWave" << 14 << 0 << retry << false;
        QTest::newRow("phones cut") << "FetchBaseMetadataInput" << 0 << int(fake::PHONES_CUT) << retry << false;
        QTest::newRow("non-numeric phone")
            << "FetchBaseMetadataInput" << 0 << int(fake::NON_NUMERIC_PHONE) << retry << false;
        QTest::newRow("few phones") << "FetchBaseMetadataInput" << 0 << int(fake::FEW_PHONES) << retry << false;
        QTest::newRow("short f0s") << "FetchBaseMetadataInput" << 0 << int(fake::SHORT_F0S) << retry << false;
        QTest::newRow("empty f0s") << "FetchBaseMetadataInput" << 0 << int(fake::EMPTY_F0S) << retry << false;
        QTest::newRow("empty base") << "FetchBaseMetadataInput" << 0 << int(fake::EMPTY_MESSAGE) << retry << false;
        QTest::newRow("short pows") << "FetchAdditionMetadata" << 0 << int(fake::SHORT_POWS) << retry << false;
        QTest::newRow("empty pows") << "FetchAdditionMetadata" << 0 << int(fake::EMPTY_POWS) << retry << false;
        QTest::newRow("empty wave") << "FetchWave" << 0 << int(fake::EMPTY_WAVE) << retry << false;
        QTest::newRow("undecodable wave")
            << "FetchWave" << 0 << int(fake::UNDECODABLE_WAVE) << "设置Audio音频失败，请重试" << false;
    }
    void failuresAndRecovery() {
        QFETCH(QString, method);
        QFETCH(int, status);
        QFETCH(int, malformed);
        QFETCH(QString, text);
        QFETCH(bool, notice);
        Rig rig(SongSpec{1, 1, 1, 3});  // one fragment: one failure per pass
        QVERIFY(rig.Start());
        QSignalSpy refresh(&rig.hub, &ModelProvider::SnReqRefreshUserInfoWithOpenMusicTokenByNet);
        QVERIFY(rig.fake.Script(method, 1, status, QStringLiteral("scripted"), 0,
                                static_cast<fake::Malformed>(malformed)));
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kFailed), 1, kWaitMs);
        QCOMPARE(rig.log.LastText(WorkRenderingResponseEvent::kFailed), text);
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kFailureNotice), notice ? 1 : 0);
        if (notice) {
            QCOMPARE(rig.log.LastText(WorkRenderingResponseEvent::kFailureNotice), text);
        }
        QCOMPARE(refresh.size(), status == 16 ? 1 : 0);
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kSingingFragmentDone), 0);
        QVERIFY(rig.standins.Added().isEmpty());

        // Call 2 of the method answers normally: the next pass renders.
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, kWaitMs);
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kFailed), 1);
        QCOMPARE(rig.standins.Added().size(), 1);
    }

    // A wave that does not decode is asked for again by the next pass,
    // every time: 20 runs of a fresh provider, each with one undecodable
    // wave, then stop (the user's interrupt) and play. In every other run the
    // stop comes while that wave is on its way, so the task that asked for it
    // stops before it decodes it.
    void undecodableWaveIsAskedForAgain() {
        constexpr int kWaveDelayMs = 600;
        for (int run = 0; run < 20; ++run) {
            const bool stop_in_flight = run % 2 == 1;
            Rig rig(SongSpec{1, 1, 1, 3});  // one fragment
            QVERIFY(rig.Start());
            QVERIFY(rig.fake.Script("FetchWave", 1, 0, QString(), stop_in_flight ? kWaveDelayMs : 0,
                                    fake::UNDECODABLE_WAVE));
            rig.Sing();
            if (stop_in_flight) {
                QTRY_COMPARE_WITH_TIMEOUT(rig.fake.Calls("FetchWave"), 1, kWaitMs);
                rig.Request(WorkRenderingRequestEvent::kInterrupt, {{"wr_error_code", 1}});
                QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kInterrupted), 1, kWaitMs);
                QTest::qWait(kWaveDelayMs + 400);  // the wave arrives; its task has stopped
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kFailed), 1, kWaitMs);
                rig.Request(WorkRenderingRequestEvent::kInterrupt, {{"wr_error_code", 1}});
            }
            QCOMPARE(rig.fake.Calls("FetchWave"), 1);
            rig.Sing();
            QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, kWaitMs);
            QVERIFY2(rig.fake.Calls("FetchWave") == 2, qPrintable(QStringLiteral("run %1").arg(run)));
            QCOMPARE(rig.standins.Added().size(), 1);
            QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kFailed), stop_in_flight ? 0 : 1);
        }
    }

    // Fair Mode: the longest waiting list first, singing on a tie.
    void fairMode_data() {
        QTest::addColumn<int>("singing");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QList<int>>("picks");
        QTest::newRow("ten singing") << 10 << 0 << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("three and three alternate") << 3 << 3 << QList<int>{0, 1, 0, 1, 0, 1};
        QTest::newRow("one and four") << 1 << 4 << QList<int>{1, 1, 1, 0, 1};
    }
    void fairMode() {
        QFETCH(int, singing);
        QFETCH(int, parameter);
        QFETCH(QList<int>, picks);
        WaitingLists waiting;
        for (int i = 0; i < singing; ++i) {
            waiting[kSingingTask].append(std::make_shared<FragmentFeature>());
        }
        for (int i = 0; i < parameter; ++i) {
            waiting[kParameterTask].append(std::make_shared<FragmentFeature>());
        }
        QList<int> got;
        while (got.size() < picks.size() && !WorkRenderingScheduler::HasNoWaitingWork(waiting)) {
            const int type = WorkRenderingScheduler::PickFairType(waiting);
            waiting[type].removeFirst();
            got.append(type);
        }
        QCOMPARE(got, picks);
    }

    // Waiting fragments go out around the play position: after a seek the
    // fragments under and after it come before those behind it.
    void seekReordersWaitingWork() {
        Rig rig(SongSpec{1, 1, 10, 2});
        QVERIFY(rig.Start());
        // The first six calls wait for the test: phrases 0..5 run, 6..9 wait.
        for (int call = 1; call <= 6; ++call) {
            QVERIFY(rig.fake.Hold("FetchBaseMetadataInput", call));
        }
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.fake.Calls("FetchBaseMetadataInput"), 6, kWaitMs);
        // Phrases start every 2.5 s of the pattern, which starts at 0.5 s: the
        // play position 21.1 s lies under phrase 8 while 6..9 wait.
        rig.Request(WorkRenderingRequestEvent::kSeek, {{"play_pos", 0.5 + 8 * 2.5 + 0.6}});
        // One running place frees: the waiting fragments pass through it one
        // after the other, each going out once the one before it has ended,
        // so they reach the fake in the order they went out, however slow
        // the machine. Then the other five end.
        QVERIFY(rig.fake.Release("FetchBaseMetadataInput", 1));
        QTRY_COMPARE_WITH_TIMEOUT(rig.fake.Calls("FetchBaseMetadataInput"), 10, kWaitMs);
        for (int call = 2; call <= 6; ++call) {
            QVERIFY(rig.fake.Release("FetchBaseMetadataInput", call));
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, kWaitMs);
        const QList<float> frames = rig.fake.FirstNoteFrames("FetchBaseMetadataInput");
        QCOMPARE(frames.size(), 10);
        QList<float> first = frames.mid(0, 6);
        std::sort(first.begin(), first.end());
        QVERIFY(first.last() < *std::min_element(frames.begin() + 6, frames.end()));  // phrases 0..5 first
        // Then phrase 8 (under), 9 (ahead), 6 and 7 (behind).
        const QList<float> rest = frames.mid(6);
        QVERIFY2(rest[2] < rest[3] && rest[3] < rest[0] && rest[0] < rest[1], qPrintable(QDebug::toString(rest)));
    }

    // An interrupt mid-pass: reply 2 only, nothing delivered after it; a
    // second interrupt while the flag is set posts nothing.
    void interruptMidPass() {
        Rig rig(SongSpec{1, 1, 4, 2});
        QVERIFY(rig.Start());
        QVERIFY(rig.fake.Delay("FetchWave", 3000));
        rig.Sing();
        // The first wave call has arrived and is held for 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.Calls("FetchWave") >= 1, kWaitMs);
        rig.Request(WorkRenderingRequestEvent::kInterrupt, {{"wr_error_code", 1}});
        rig.Request(WorkRenderingRequestEvent::kInterrupt, {{"wr_error_code", 1}});
        QTRY_COMPARE_WITH_TIMEOUT(rig.fake.Stats().in_flight(), 0, kWaitMs);
        QTest::qWait(200);  // queued replies of finishing tasks, if any
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kInterrupted), 1);
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kFailed), 0);
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kSingingFragmentDone), 0);
        QVERIFY(rig.standins.Added().isEmpty());
    }

    // The provider's release mid-pass cancels the calls in flight and ends
    // well inside the calls' delay; nothing is delivered after it.
    void releaseMidPass() {
        Rig rig(SongSpec{1, 1, 4, 2});
        QVERIFY(rig.Start());
        QVERIFY(rig.fake.Delay("FetchBaseMetadataInput", 20000));
        rig.Sing();
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.Calls("FetchBaseMetadataInput") >= 1, kWaitMs);
        QElapsedTimer timer;
        timer.start();
        rig.provider->Release();
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QCoreApplication::processEvents();
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kSingingFragmentDone), 0);
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kFailed), 0);
        QVERIFY(rig.standins.Added().isEmpty());
    }

    // The work's release request drops everything rendered and confirms.
    void releaseRequest() {
        Rig rig;
        QVERIFY(rig.Start());
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, kWaitMs);
        rig.Request(WorkRenderingRequestEvent::kRelease);
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kReleased), 1, kWaitMs);
        QCOMPARE(rig.standins.RemovedAll().size(), 1);
        std::lock_guard<std::mutex> lock(rig.provider->State().mutex);
        QVERIFY(rig.provider->State().pattern_groups.isEmpty());
    }

    // A pitch bend drawn, rendered, then erased and drawn again elsewhere
    // in the same notes: the fragment is other content, so the next pass
    // calls the service again (no reply of the old place is reused) and the
    // audio follows the bend.
    void movedBendRendersAgain() {
        Rig rig(SongSpec{1, 1, 1, 3});  // notes 60, 61, 62 from 0 s, 0.5 s, 1 s
        QVERIFY(rig.Start());
        const std::shared_ptr<SingPattern> pattern = rig.work->GetAllSingPatterns().first();
        // 67.5 on the pitch line's scale: the pitch of key 67.
        const QList<float> bend(192, 67.5f);
        constexpr int kFirstPlace = 96;    // 0.1 s .. 0.3 s, in the first note
        constexpr int kSecondPlace = 576;  // 0.6 s .. 0.8 s, in the second
        QCOMPARE(pattern->SetCurveValues(kCurvePitch, kFirstPlace, bend), 192);
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, kWaitMs);
        QCOMPARE(rig.fake.Calls("FetchWave"), 1);
        QCOMPARE(rig.standins.Added().size(), 1);
        const auto first = rig.standins.Added().last().fragment;
        QVERIFY(std::abs(ToneHzAt(*first, 0.2, 44100) - MidiHz(67)) < MidiHz(67) * 0.03);
        QVERIFY(std::abs(ToneHzAt(*first, 0.7, 44100) - MidiHz(61)) < MidiHz(61) * 0.03);

        pattern->SetCurveValues(kCurvePitch, kFirstPlace, QList<float>(192, CurveContainer::kNotEdited));
        pattern->SetCurveValues(kCurvePitch, kSecondPlace, bend);
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 2, kWaitMs);
        QCOMPARE(rig.fake.Calls("FetchWave"), 2);
        QCOMPARE(rig.standins.Added().size(), 2);
        const auto second = rig.standins.Added().last().fragment;
        QVERIFY(std::abs(ToneHzAt(*second, 0.2, 44100) - MidiHz(60)) < MidiHz(60) * 0.03);
        QVERIFY(std::abs(ToneHzAt(*second, 0.7, 44100) - MidiHz(67)) < MidiHz(67) * 0.03);
    }

    // The module is looked for at each place in turn; a missing file, a file
    // that is no library and a library that is not the module are passed
    // over with their reasons, and when none loads it says so.
    void moduleLoading_data() {
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QStringList>("reasons");
        const QString module = QString::fromStdString(SynthesisModule::DefaultCandidates().back());
        const QString missing = QStringLiteral("/nonexistent/libvynoa_synthesis.so");
        QTest::newRow("nowhere") << QStringList{} << false << QStringList{"no place to look"};
        QTest::newRow("missing file") << QStringList{missing} << false << QStringList{missing + ": no such file"};
        QTest::newRow("not a library") << QStringList{"<text>"} << false << QStringList{"<text>"};
        QTest::newRow("another library") << QStringList{"<other>"} << false
                                         << QStringList{"not a synthesis module of this program"};
        QTest::newRow("after a missing one") << QStringList{missing, module} << true << QStringList{};
        QTest::newRow("the build's module") << QStringList{module} << true << QStringList{};
    }
    void moduleLoading() {
        QFETCH(QStringList, places);
        QFETCH(bool, loads);
        QFETCH(QStringList, reasons);
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("libvynoa_synthesis.so"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an ELF file\n");
        file.close();
        // A shared library the process has loaded anyway, without the entry points.
        Dl_info qt_core{};
        QVERIFY(dladdr(reinterpret_cast<void*>(&qVersion), &qt_core) != 0 && qt_core.dli_fname);
        const QString other = QString::fromLocal8Bit(qt_core.dli_fname);
        std::vector<std::string> candidates;
        for (QString place : places) {
            place.replace(QStringLiteral("<text>"), text).replace(QStringLiteral("<other>"), other);
            candidates.push_back(place.toStdString());
        }
        SynthesisModule module(candidates);
        std::string why;
        QCOMPARE(module.Load(&why), loads);
        QCOMPARE(module.Load(), loads);  // the outcome is kept
        for (QString reason : reasons) {
            reason.replace(QStringLiteral("<text>"), text);
            QVERIFY2(QString::fromStdString(why).contains(reason), why.c_str());
        }
        if (!loads) {
            QVERIFY2(QString::fromStdString(why).startsWith(QStringLiteral("synthesis client not available: ")),
                     why.c_str());
            QVERIFY(module.CreateClient("127.0.0.1:1", false, {}) == nullptr);
        } else {
            QVERIFY(module.CreateClient("127.0.0.1:1", false, {}) != nullptr);
        }
    }

    // Without the module every call fails like an unreachable service: the
    // pass reports its failure, nothing is delivered, the service is never
    // asked, and the next pass with the module renders.
    void missingModuleFailsTheCall() {
        Rig rig(SongSpec{1, 1, 1, 3});
        QVERIFY(rig.Start());
        SynthesisModule missing({"/nonexistent/libvynoa_synthesis.so"});
        std::string why;
        const auto stub = std::make_shared<SynthesisStub>(
            missing.CreateClient(rig.fake.Endpoint().toStdString(), false, {}, &why), why);
        QVERIFY(!stub->IsAvailable());
        for (const char* key : {kBaseMetaDataStubKey, kAdditionMetaDataStubKey, kWaveDataStubKey}) {
            rig.provider->State().SetStub(key, stub);
        }
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kFailed), 1, kWaitMs);
        QCOMPARE(rig.log.LastText(WorkRenderingResponseEvent::kFailed), QStringLiteral("合成失败，请重新尝试~"));
        QCOMPARE(rig.log.Count(WorkRenderingResponseEvent::kSingingFragmentDone), 0);
        QVERIFY(rig.standins.Added().isEmpty());
        QCOMPARE(rig.fake.Calls("FetchBaseMetadataInput"), 0);

        ZR::Singing::SingingRequest request;
        ZR::Singing::WaveReply reply;
        SynthesisCallContext context;
        const SynthesisCallStatus status = stub->FetchWave(&context, request, &reply);
        QCOMPARE(status.code, kSynthesisUnavailable);
        QVERIFY2(QString::fromStdString(status.message).startsWith(QStringLiteral("synthesis client not available")),
                 status.message.c_str());

        rig.Request(WorkRenderingRequestEvent::kChangeUrl, {{"base_meta_url", rig.fake.Endpoint()},
                                                            {"addition_meta_url", rig.fake.Endpoint()},
                                                            {"wave_url", rig.fake.Endpoint()}});
        rig.work->GetAllSingPatterns().first()->MarkDirty();
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.standins.Added().size(), 1, kWaitMs);
        QCOMPARE(rig.fake.Calls("FetchWave"), 1);
    }

    // An endpoint change drops all work; the next pass goes to the new
    // service only.
    void endpointChange() {
        Rig rig;
        QVERIFY(rig.Start());
        FakeSynthesisServer second;
        QVERIFY2(second.Start(), qPrintable(second.Error()));
        rig.Request(WorkRenderingRequestEvent::kChangeUrl, {{"base_meta_url", second.Endpoint()},
                                                            {"addition_meta_url", second.Endpoint()},
                                                            {"wave_url", second.Endpoint()}});
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, kWaitMs);
        QCOMPARE(rig.fake.Calls("FetchBaseMetadataInput"), 0);
        QCOMPARE(second.Calls("FetchBaseMetadataInput"), 2);
        QCOMPARE(second.Calls("FetchWave"), 2);
        // Only the wave moves back: the metadata calls stay on the second.
        rig.Request(WorkRenderingRequestEvent::kChangeUrl, {{"wave_url", rig.fake.Endpoint()}});
        rig.work->GetAllSingPatterns().first()->MarkDirty();
        rig.Sing();
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.Count(WorkRenderingResponseEvent::kAllSingingDone), 2, kWaitMs);
        QCOMPARE(rig.fake.Calls("FetchWave"), 2);
        QCOMPARE(rig.fake.Calls("FetchBaseMetadataInput"), 0);
    }
};

QTEST_GUILESS_MAIN(TestSynthesis)
#include "test_synthesis.moc"
