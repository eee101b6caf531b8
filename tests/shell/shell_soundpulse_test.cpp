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

// This program as another process that plays: "--play gap" plays 30 sounds queued `gap` ms
// apart and returns from main; "--play gap wait" then says "played" and waits for a line, and
// quits with a sound, as the quit question has.
const QString Player = QStringLiteral("--play");

int playAndReturn(int gap, bool wait)
{
    SoundDevicePresent = true;
    for (int i = 0; i < 30; ++i)
        QTimer::singleShot(i * gap, [i] {
            SetSndName(QLatin1String(i < 29 ? "KEYPRESS" : "104"));
            PlaySnd();
        });
    QSocketNotifier line(STDIN_FILENO, QSocketNotifier::Read);
    line.setEnabled(wait);
    QObject::connect(&line, &QSocketNotifier::activated, [] {
        PlaySnd();
        QCoreApplication::quit();
    });
    QTimer::singleShot(30 * gap, [wait] {
        if (!wait)
            return QCoreApplication::quit();
        std::puts("played");
        std::fflush(stdout);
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
    void serverStoppedOrGoneAndBack();

private:
    int sinkInputs() const { return m_server.playing(); }
    // How long paplay makes the sound heard.
    int heardWhole(const QString &name);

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

void SoundPulseTest::serverStoppedOrGoneAndBack()
{
    SoundGate gate(true);
    InitSpeech();
    // Another process that plays, at rest when the server stops.
    QProcess player;
    TestSupport::endWithThisProcess(player);
    player.start(QCoreApplication::applicationFilePath(), {Player, "15", "wait"});
    QTRY_VERIFY_WITH_TIMEOUT(player.canReadLine(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputs(), 0, 10000);
    QList<QStringList> bursts; // queued sounds, then a return from main
    for (int i = 0; i < 6; ++i)
        bursts.append({Player, QString::number(i % 2 * 15)});
    QString failure;
    for (const bool stopped : {true, false}) {
        // Stopped, as a hung or suspended server is, or gone for seconds.
        QVERIFY(stopped ? m_server.hang(true) : (m_server.stop(), true));
        QTest::qWait(stopped ? 1500 : 5000);
        // Nothing waits for it: sounds are dropped, speech ends, the count of outputs gives up,
        // and a process that plays ends at once and cleanly.
        QVERIFY(!returnsToTheEventLoop([] {
            SpeakText(QStringLiteral("The record was saved."));
            PlaySnd();
        }));
        QTRY_VERIFY_WITH_TIMEOUT(!IsSpeaking(), 10000);
        QCOMPARE(Sounds::audioOutputCount(), 0);
        if (stopped) {
            QElapsedTimer quitting;
            quitting.start();
            player.write("\n");
            QVERIFY(player.waitForFinished(10000));
            QVERIFY2(quitting.elapsed() < 1000, qPrintable(QString::number(quitting.elapsed())));
            QVERIFY(player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0);
        }
        QVERIFY2(TestSupport::runSideBySide(bursts, &failure), qPrintable(failure));
        // Back: the next sound is heard whole, and speech too.
        QVERIFY2(stopped ? m_server.hang(false) : m_server.start(&failure), qPrintable(failure));
        const int whole = heardWhole(QStringLiteral("104"));
        MonitorRecording recording;
        QVERIFY(recording.start());
        SetSndName(QStringLiteral("104"));
        PlaySnd();
        const int heard = recording.heard(m_server);
        QVERIFY2(heard >= whole - 3,
                 qPrintable(QStringLiteral("%1 of %2 ms").arg(heard).arg(whole)));
        QVERIFY(recording.start());
        SpeakText(QStringLiteral("The record was saved."));
        QTRY_VERIFY_WITH_TIMEOUT(!IsSpeaking(), 10000);
        QVERIFY(recording.heard(m_server) > 400);
    }
    QVERIFY2(TestSupport::runSideBySide(bursts, &failure), qPrintable(failure));
    ReleaseSpeech();
    Sounds::release();
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 3 && arguments.at(1) == Player)
        return playAndReturn(arguments.at(2).toInt(), arguments.size() > 3);
    SoundPulseTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shell_soundpulse_test.moc"
