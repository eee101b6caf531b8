/*
 * Runs a private PulseAudio daemon with one null sink and records that sink's monitor with parec,
 * so a test can measure how many milliseconds of a sound were actually heard. PulseServer::start
 * points PULSE_SERVER at the daemon's socket, so every client started afterwards, including the
 * recorder and paplay, reaches it. A MonitorRecording is started before the sound plays. heard()
 * then polls the server's playing() count and collects raw 16-bit mono samples until playback ends
 * and the monitor has caught up. heardFromPaplay strings these steps together for one file.
 */
#include "heardsound.h"

#include "testsupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <csignal>

namespace TestSupport {

namespace {

// Sample rate passed to parec; bytesFor and the final millisecond count both depend on it.
constexpr int Rate = 22050;
// Generous: the machine may be busy.
constexpr int Patience = 20000;
// Quieter samples are taken for silence (about -50 dB).
constexpr int NoiseFloor = 100;

// Bytes of 16-bit mono audio in ms milliseconds; the division truncates before doubling, so
// bytesFor(50) is 22050 * 50 / 1000 = 1102 samples, 2204 bytes, and bytesFor(300) is 13230 bytes.
qsizetype bytesFor(int ms)
{
    return qsizetype(Rate) * ms / 1000 * 2;
}

// Counts little-endian signed 16-bit samples louder than NoiseFloor in either direction; an odd
// trailing byte is skipped until its partner arrives.
int loudSamples(const QByteArray &samples)
{
    int loud = 0;
    for (qsizetype at = 0; at + 1 < samples.size(); at += 2)
        loud += std::abs(qFromLittleEndian<qint16>(samples.constData() + at)) > NoiseFloor;
    return loud;
}

} // namespace

bool PulseServer::available()
{
    // The names are only looked up on PATH; nothing is run.
    for (const char *name : {"pulseaudio", "pactl", "parec", "paplay"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
            return false;
    return true;
}

bool PulseServer::start(QString *failure)
{
    const auto fail = [failure](const QString &why) {
        if (failure)
            *failure = why;
        return false;
    };
    if (!m_runtime.isValid())
        return fail(QStringLiteral("no runtime folder"));
    // The runtime folder is made accessible to its owner only before the daemon uses it.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // Drops an inherited PULSE_SERVER so the new daemon is set up without pointing at another
    // server.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    QProcess server;
    server.setProcessEnvironment(environment);
    // Without rewinds the monitor gets every sample a stream plays: a rewind when a stream
    // starts would leave its first milliseconds out of the recording.
    server.start(QStringLiteral("pulseaudio"),
                 {"-D", "--exit-idle-time=-1", "-n", "-L", "module-null-sink norewinds=1", "-L",
                  "module-native-protocol-unix"});
    // With -D the launched process daemonises and exits, so this wait only covers startup; on a
    // non-zero exit the daemon's own error text becomes the failure.
    if (!server.waitForFinished(Patience) || server.exitCode() != 0)
        return fail(QStringLiteral("pulseaudio: ") + server.readAllStandardError());
    // Set before the readiness probe so that, if the probe fails, the destructor's stop() still
    // kills the daemon.
    m_running = true;
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_runtime.filePath("pulse/native")));
    // Polls pactl info until the socket answers; each try may itself wait up to Patience.
    const bool answers = QTest::qWaitFor(
        [] {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {"info"});
            return pactl.waitForFinished(Patience) && pactl.exitCode() == 0;
        },
        Patience);
    return answers || fail(QStringLiteral("pulseaudio does not answer"));
}

void PulseServer::stop()
{
    if (!m_running)
        return;
    // Must run before m_running is cleared, since hang() does nothing when not running; a stopped
    // daemon is resumed so it can receive the kill request.
    hang(false);
    m_running = false;
    // PULSE_SERVER keeps the dead address, so nothing reaches another server instead.
    QProcess kill;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets pulseaudio --kill find this daemon's pid file in the private runtime folder.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    kill.setProcessEnvironment(environment);
    kill.start(QStringLiteral("pulseaudio"), {"--kill"});
    kill.waitForFinished(Patience);
}

bool PulseServer::hang(bool hung)
{
    QFile pid(m_runtime.filePath(QStringLiteral("pulse/pid")));
    if (!m_running || !pid.open(QIODevice::ReadOnly))
        return false;
    // The pid file holds the daemon's process id as text; SIGSTOP freezes it and SIGCONT resumes
    // it. False when not running, with no pid file, or when the signal fails.
    return ::kill(pid_t(pid.readAll().trimmed().toLongLong()), hung ? SIGSTOP : SIGCONT) == 0;
}

int PulseServer::playing() const
{
    // A program's stream paused between sounds is not playing.
    QProcess pactl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The C locale keeps pactl's field names in English so the "Corked: no" count matches.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {"list", "sink-inputs"});
    // -1 on timeout; heard() treats any non-zero value as still playing.
    if (!pactl.waitForFinished(Patience))
        return -1;
    return int(pactl.readAllStandardOutput().count("Corked: no"));
}

MonitorRecording::~MonitorRecording()
{
    // Covers a recording whose heard() never ran or returned early.
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.kill();
        m_recorder.waitForFinished(Patience);
    }
}

bool MonitorRecording::start()
{
    TestSupport::endWithThisProcess(m_recorder);
    m_recorder.start(QStringLiteral("parec"),
                     {"--device=@DEFAULT_MONITOR@", "--raw", "--format=s16le",
                      "--rate=" + QString::number(Rate), "--channels=1", "--latency-msec=20"});
    if (!m_recorder.waitForStarted(Patience))
        return false;
    // Live once the monitor's silence comes in.
    const bool live = QTest::qWaitFor(
        [this] {
            m_samples += m_recorder.readAll();
            // More than 50 ms of data shows the monitor streams; it is then thrown away, so only
            // what follows start() is counted.
            return m_samples.size() > bytesFor(50);
        },
        Patience);
    m_samples.clear();
    return live;
}

int MonitorRecording::heard(const PulseServer &server)
{
    // One deadline covers all the waits below.
    const QDeadlineTimer deadline(Patience);
    // A program's audio thread may not have taken the sound up yet.
    while (server.playing() == 0 && loudSamples(m_samples) == 0 && !deadline.hasExpired()) {
        QTest::qWait(50);
        m_samples += m_recorder.readAll();
    }
    // Then keeps recording for as long as any stream is uncorked; a sound that already ended
    // passes straight through.
    while (server.playing() != 0 && !deadline.hasExpired()) {
        QTest::qWait(50);
        m_samples += m_recorder.readAll();
    }
    // What the sink played last reaches the monitor a little later.
    const qsizetype caughtUp = m_samples.size() + bytesFor(300);
    const bool caughtUpInTime = QTest::qWaitFor(
        [&] {
            m_samples += m_recorder.readAll();
            return m_samples.size() >= caughtUp;
        },
        Patience);
    if (!caughtUpInTime)
        return -1;
    m_recorder.terminate();
    m_recorder.waitForFinished(Patience);
    // Loud samples over the rate, widened first so the multiplication cannot overflow: 11025 loud
    // samples give 500 ms.
    return int(qint64(loudSamples(m_samples)) * 1000 / Rate);
}

int heardFromPaplay(const PulseServer &server, const QString &sound)
{
    // paplay reads files only, not the program's resources.
    QTemporaryDir folder;
    // A path in a fresh temporary folder, so QFile::copy, which does not overwrite, finds no file
    // there.
    const QString file = folder.filePath(QStringLiteral("sound.wav"));
    MonitorRecording recording;
    // The recording starts before paplay runs; QProcess::execute blocks until paplay exits, and
    // heard() then waits out the monitor's lag.
    if (!QFile::copy(sound, file) || !recording.start() ||
        QProcess::execute(QStringLiteral("paplay"), {file}) != 0)
        return -1;
    return recording.heard(server);
}

} // namespace TestSupport
