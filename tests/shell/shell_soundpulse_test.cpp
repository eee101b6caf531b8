// Plays real sounds (and speech) into a PulseAudio null sink that the test starts in a
// runtime folder of its own, so it neither needs nor disturbs any other sound server.
#include "shell/nsnd.h"
#include "shell/shellspeech.h"

#include "heardsound.h"
#include "soundrecorder.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

using TestSupport::MonitorRecording;
using TestSupport::SoundGate;

namespace {

// This program as a whole other process that plays: "--play count gap" plays `count` sounds
// queued `gap` ms apart, says "played" and returns from main; with "wait" it waits for a line
// first, and plays one more sound as it quits, as the quit question does.
const QString Player = QStringLiteral("--play");

int playAndReturn(int count, int gap, bool wait)
{
    SoundDevicePresent = true;
    for (int i = 0; i < count; ++i)
        QTimer::singleShot(i * gap, [i, count] {
            SetSndName(QLatin1String(i == count - 1 ? "104" : "KEYPRESS"));
            PlaySnd();
        });
    QSocketNotifier line(STDIN_FILENO, QSocketNotifier::Read);
    line.setEnabled(wait);
    QObject::connect(&line, &QSocketNotifier::activated, [] {
        SetSndName(QStringLiteral("106"));
        PlaySnd();
        QCoreApplication::quit();
    });
    QTimer::singleShot(count * gap, [wait] {
        std::puts("played");
        std::fflush(stdout);
        if (!wait)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

// Whether the call let the event loop run: sounds and speech must never, or the next key
// would be handled inside the handler of the one before.
bool returnsToTheEventLoop(const std::function<void()> &call)
{
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    call();
    return *ran;
}

} // namespace

class SoundPulseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void countsTheSink();
    void playsIntoTheSinkAndFinishes();
    void secondSoundStopsTheFirst();
    void burstsOfPlaysAndStops();
    void releasingWhilePlayingDoesNotAbort();
    void speechInBurstsAndBesideSounds();
    void serverGoingAwayAndComingBack();
    void quitWhileTheServerHangs();

private:
    int sinkInputs() const { return m_server.playing(); }
    // How long paplay makes the sound heard.
    int heardWhole(const QString &name);
    // Whether a sound played now is heard whole; what was heard goes to `heard`.
    bool nextSoundHeardWhole(QString *heard);

    TestSupport::PulseServer m_server;
};

void SoundPulseTest::initTestCase()
{
    if (!TestSupport::PulseServer::available())
        QSKIP("pulseaudio and its clients are needed");
    // Nothing has touched audio yet, so the sound layer will find this server.
    QString failure;
    QVERIFY2(m_server.start(&failure), qPrintable(failure));
}

void SoundPulseTest::cleanupTestCase()
{
    Sounds::release();
    ReleaseSpeech();
    m_server.stop();
}

int SoundPulseTest::heardWhole(const QString &name)
{
    return TestSupport::heardFromPaplay(m_server, Sounds::resourcePath(name));
}

bool SoundPulseTest::nextSoundHeardWhole(QString *heard)
{
    const int whole = heardWhole(QStringLiteral("104"));
    MonitorRecording recording;
    if (!recording.start())
        return false;
    SetSndName(QStringLiteral("104"));
    PlaySnd();
    const int ms = recording.heard(m_server);
    *heard = QStringLiteral("heard %1 of %2 ms").arg(ms).arg(whole);
    return ms >= whole - 3;
}

void SoundPulseTest::countsTheSink()
{
    QTRY_VERIFY_WITH_TIMEOUT(Sounds::audioOutputCount() >= 1, 5000);
}

void SoundPulseTest::playsIntoTheSinkAndFinishes()
{
    SoundGate gate(true);
    // Long and short ones, each heard as long as the server's own player makes it heard.
    for (const QString name : {"104", "106", "CLICKUP", "MENU"}) {
        const int whole = heardWhole(name);
        QVERIFY2(whole > 5, qPrintable(name));
        MonitorRecording recording;
        QVERIFY(recording.start());
        SetSndName(name);
        QVERIFY(!returnsToTheEventLoop([] { PlaySnd(); })); // the first makes the player
        // Played to the end, the stream is let go of by itself.
        const int heard = recording.heard(m_server);
        QVERIFY2(
            qAbs(heard - whole) <= std::max(3, whole / 20),
            qPrintable(QStringLiteral("%1: heard %2 of %3 ms").arg(name).arg(heard).arg(whole)));
        QCOMPARE(sinkInputs(), 0);
    }
    // A busy moment of the program runs the server dry halfway: the rest follows after it.
    const int whole = heardWhole(QStringLiteral("104"));
    MonitorRecording recording;
    QVERIFY(recording.start());
    SetSndName(QStringLiteral("104"));
    PlaySnd();
    QTest::qWait(50);
    QThread::msleep(400);
    const int heard = recording.heard(m_server);
    QVERIFY2(qAbs(heard - whole) <= whole / 20,
             qPrintable(QStringLiteral("heard %1 of %2 ms").arg(heard).arg(whole)));
}

void SoundPulseTest::secondSoundStopsTheFirst()
{
    SoundGate gate(true);
    const int menu = heardWhole(QStringLiteral("MENU"));
    MonitorRecording recording;
    QVERIFY(recording.start());
    SetSndName(QStringLiteral("105"));
    PlaySnd();
    SetSndName(QStringLiteral("CLICKUP"));
    PlaySnd();
    SetSndName(QStringLiteral("MENU"));
    PlaySnd();
    QVERIFY(sinkInputs() <= 1); // never two sounds at once
    // The last one whole, hardly anything of the others.
    const int heard = recording.heard(m_server);
    QVERIFY2(
        heard >= menu - 3 && heard < menu + heardWhole(QStringLiteral("CLICKUP")) + 40,
        qPrintable(QStringLiteral("heard %1 ms, the last sound alone %2").arg(heard).arg(menu)));
}

void SoundPulseTest::burstsOfPlaysAndStops()
{
    // Queued closer than a sink takes to go, plays and stops arrive while one is torn down:
    // no crash, the last one heard whole, nothing left playing.
    SoundGate gate(true);
    const int last = heardWhole(QStringLiteral("104"));
    for (const int gap : {0, 1, 5}) {
        MonitorRecording recording;
        QVERIFY(recording.start());
        for (int i = 0; i < 30; ++i)
            QTimer::singleShot(i * gap, [i] {
                if (i % 7 == 3)
                    Sounds::player().stop();
                SetSndName(QLatin1String(i == 29 ? "104" : "KEYPRESS"));
                PlaySnd();
            });
        QTest::qWait(30 * gap + 50);
        const int heard = recording.heard(m_server);
        QVERIFY2(
            heard >= last - 3,
            qPrintable(
                QStringLiteral("%1 ms apart: heard %2 of %3 ms").arg(gap).arg(heard).arg(last)));
        QCOMPARE(sinkInputs(), 0);
    }
}

void SoundPulseTest::releasingWhilePlayingDoesNotAbort()
{
    SoundGate gate(true);
    SetSndName(QStringLiteral("103"));
    PlaySnd();
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputs(), 1, 5000);
    Sounds::release();
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputs(), 0, 5000);
    PlaySnd(); // a fresh player after the release
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputs(), 1, 5000);
}

void SoundPulseTest::speechInBurstsAndBesideSounds()
{
    // Listen, another record, Listen again, with the program busy in between: speaks, stops
    // and sounds in any order and at any rate end neither the program nor the last sentence.
    SoundGate gate(true);
    InitSpeech();
    const QStringList texts = {QStringLiteral("What is a pointer? A variable that holds an "
                                              "address. It can be null."),
                               QStringLiteral("The record was saved."),
                               QString(200, QLatin1Char('x')) + QStringLiteral(" end")};
    QRandomGenerator random(41);
    for (int round = 0; round < 30; ++round) {
        QVERIFY(!returnsToTheEventLoop([&] { SpeakText(texts[round % texts.size()]); }));
        QVERIFY(IsSpeaking());
        QTest::qWait(random.bounded(300));
        QThread::msleep(random.bounded(300)); // busy: the next calls queue up behind
        if (round % 3 != 2)
            QVERIFY(!returnsToTheEventLoop([] { StopSpeaking(); }));
        SetSndName(QStringLiteral("KEYPRESS"));
        QVERIFY(!returnsToTheEventLoop([] { PlaySnd(); }));
        if (round % 5 == 4) {
            ReleaseSpeech(); // as the main window does when it unloads
            InitSpeech();
        }
    }
    StopSpeaking();
    QTRY_VERIFY_WITH_TIMEOUT(!IsSpeaking(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputs(), 0, 5000);

    // The last sentence is heard whole, also with a sound halfway through it.
    int alone = 0;
    for (const bool withSound : {false, true}) {
        MonitorRecording recording;
        QVERIFY(recording.start());
        SpeakText(texts[1]);
        if (withSound) {
            QTest::qWait(alone / 2);
            SetSndName(QStringLiteral("CLICKUP"));
            PlaySnd();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!IsSpeaking(), 10000);
        const int heard = recording.heard(m_server);
        alone = withSound ? alone : heard;
        QVERIFY2(
            heard > 400 && heard >= alone - 20,
            qPrintable(QStringLiteral("heard %1 ms, the sentence alone %2").arg(heard).arg(alone)));
    }
    // A sentence the voice cannot say is silence, never an error.
    SpeakText(QStringLiteral("1/0 & <b>?</b> ... \xff"));
    QTRY_VERIFY_WITH_TIMEOUT(!IsSpeaking(), 10000);
    ReleaseSpeech();
}

void SoundPulseTest::serverGoingAwayAndComingBack()
{
    SoundGate gate(true);
    InitSpeech();
    SetSndName(QStringLiteral("106"));
    PlaySnd();
    m_server.stop();
    // Away: sounds are dropped, speech ends, and other processes that play end cleanly.
    SetSndName(QStringLiteral("KEYPRESS"));
    PlaySnd();
    SpeakText(QStringLiteral("The record was saved."));
    QTRY_VERIFY_WITH_TIMEOUT(!IsSpeaking(), 5000);
    QString failure;
    QVERIFY2(TestSupport::runSideBySide({{Player, "30", "0"}, {Player, "30", "15"}}, &failure),
             qPrintable(failure));
    QTest::qWait(5000);
    // Back, however long it was away: the next sound is heard whole.
    QVERIFY2(m_server.start(&failure), qPrintable(failure));
    QString heard;
    QVERIFY2(nextSoundHeardWhole(&heard), qPrintable(heard));
    // And so is speech.
    MonitorRecording spoken;
    QVERIFY(spoken.start());
    SpeakText(QStringLiteral("The record was saved."));
    QTRY_VERIFY_WITH_TIMEOUT(!IsSpeaking(), 10000);
    QVERIFY(spoken.heard(m_server) > 400);
    ReleaseSpeech();
    Sounds::release();
}

void SoundPulseTest::quitWhileTheServerHangs()
{
    // Bursts of queued sounds, then a return from main, in processes side by side: each ends
    // cleanly.
    QList<QStringList> runs;
    for (int i = 0; i < 8; ++i)
        runs.append({Player, QStringLiteral("30"), QString::number(i % 2 * 15)});
    QString failure;
    QVERIFY2(TestSupport::runSideBySide(runs, &failure), qPrintable(failure));

    // The server stops answering while a process plays: its quit still ends at once, with 0.
    QProcess player;
    TestSupport::endWithThisProcess(player);
    player.start(QCoreApplication::applicationFilePath(), {Player, "30", "15", "wait"});
    QTRY_VERIFY_WITH_TIMEOUT(player.canReadLine(), 10000);
    // At rest, then stopped for a while.
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputs(), 0, 10000);
    QVERIFY(m_server.hang(true));
    QTest::qWait(1500);
    QElapsedTimer quitting;
    quitting.start();
    player.write("\n");
    QVERIFY(player.waitForFinished(10000));
    const qint64 took = quitting.elapsed();
    QCOMPARE(player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(player.exitCode(), 0);
    QVERIFY2(took < 1000, qPrintable(QStringLiteral("the quit took %1 ms").arg(took)));
    // Here too: speech ends, nothing is held, and the start-up's count of outputs gives up.
    QCOMPARE(Sounds::audioOutputCount(), 0);
    SoundGate gate(true);
    InitSpeech();
    SpeakText(QStringLiteral("The record was saved."));
    QVERIFY(!returnsToTheEventLoop([] { PlaySnd(); }));
    QTRY_VERIFY_WITH_TIMEOUT(!IsSpeaking(), 10000);

    // The server answers again: so do the sounds.
    QVERIFY(m_server.hang(false));
    QString heard;
    QVERIFY2(nextSoundHeardWhole(&heard), qPrintable(heard));
    ReleaseSpeech();
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 4 && arguments.at(1) == Player)
        return playAndReturn(arguments.at(2).toInt(), arguments.at(3).toInt(),
                             arguments.size() > 4);
    SoundPulseTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shell_soundpulse_test.moc"
