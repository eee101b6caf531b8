#include "shell/media/audioservice.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Audio {

namespace {

// What the sink holds ahead of the ear: enough for a busy machine to leave the audio thread
// waiting a while, short enough that a new sound cuts the one before at once.
constexpr qint64 BufferUs = 100000;
// Silence handed on after the last sound before the sink is paused, so that the system's
// output can rest: far beyond the buffer, so nothing unheard is held back by the pause.
constexpr qint64 RestAfterUs = 500000;
// A sink reads every few milliseconds while it plays.
constexpr qint64 StalledMs = 2000;

// Reads the tracks' mix for the sink, and silence between sounds: it never ends, so the sink
// is never drained and dropped, and a sound put on a track is heard as soon as it is there.
class Mixer : public QIODevice
{
public:
    Mixer(Track &sounds, Track &speech, QObject *parent)
        : QIODevice(parent), m_sounds(sounds), m_speech(speech)
    {
        m_lastRead.start();
    }

    bool isSequential() const override { return true; }
    // The sound server's thread asks this: a constant answer needs no lock.
    bool atEnd() const override { return false; }
    // Frames of silence handed on since the last sound.
    qint64 silentFrames() const { return m_silentFrames; }
    // Milliseconds since the sink last read, or since it was woken.
    qint64 idleMs() const { return m_lastRead.elapsed(); }
    void woken()
    {
        m_silentFrames = 0;
        m_lastRead.start();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        m_lastRead.start();
        const qsizetype frames = qsizetype(maxSize / 2);
        m_mix.assign(size_t(frames), 0);
        const qsizetype sounding = std::max(m_sounds.mixInto(m_mix.data(), frames),
                                            m_speech.mixInto(m_mix.data(), frames));
        m_silentFrames = sounding > 0 ? frames - sounding : m_silentFrames + frames;
        for (qsizetype i = 0; i < frames; ++i)
            qToUnaligned(qint16(std::clamp<qint32>(m_mix[size_t(i)], -32768, 32767)), data + 2 * i);
        return qint64(frames) * 2;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Track &m_sounds;
    Track &m_speech;
    std::vector<qint32> m_mix;
    qint64 m_silentFrames = 0;
    QElapsedTimer m_lastRead;
};

} // namespace

// Lives on the audio thread and owns the sink there: everything that can wait for the sound
// server or run an event loop happens on that thread, never on a caller's.
class AudioWorker : public QObject
{
public:
    AudioWorker(Track &sounds, Track &speech)
        : m_sounds(sounds), m_speech(speech), m_mixer(new Mixer(sounds, speech, this))
    {
        m_rest.setParent(this);
        m_rest.setInterval(100);
        QObject::connect(&m_rest, &QTimer::timeout, this, [this] { restWhenSilent(); });
    }

    void wake()
    {
        if (m_closing)
            return;
        // A sink stops for good when its device goes away: another one takes the next sound.
        if (m_sink && (m_sink->state() == QAudio::StoppedState || stalled()))
            dropSink();
        if (!m_sink)
            makeSink();
        if (!m_sink) {
            // Nowhere to play: nothing may wait for a sink, or speech would never end.
            m_sounds.clear();
            m_speech.clear();
            return;
        }
        if (m_sink->state() == QAudio::SuspendedState)
            m_sink->resume();
        m_mixer->woken();
        emit m_mixer->readyRead(); // an idle sink starts reading again
        m_rest.start();
    }

    void shutDown()
    {
        m_closing = true;
        m_rest.stop();
        if (m_sink) {
            QAudioSink *sink = std::exchange(m_sink, nullptr);
            sink->disconnect(this);
            sink->stop();
            delete sink;
        }
        m_mixer->close();
        thread()->quit();
    }

private:
    void makeSink()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return;
        const QAudioFormat format = mixFormat();
        auto *sink = new QAudioSink(device, format, this);
        sink->setBufferSize(format.bytesForDuration(BufferUs));
        if (!m_mixer->isOpen())
            m_mixer->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        sink->start(m_mixer);
        m_sink = sink;
        if (sink->state() == QAudio::StoppedState) {
            dropSink();
            return;
        }
        QObject::connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
            if (state == QAudio::StoppedState && sink == m_sink && !m_closing) {
                m_sounds.clear();
                m_speech.clear();
            }
        });
    }

    void dropSink()
    {
        QAudioSink *sink = std::exchange(m_sink, nullptr);
        sink->disconnect(this);
        sink->stop();
        // Its destructor runs the event loop: not inside this call.
        sink->deleteLater();
    }

    // Playing, by its state, but no longer reading: its stream has failed unnoticed.
    bool stalled() const
    {
        const QAudio::State state = m_sink->state();
        return (state == QAudio::ActiveState || state == QAudio::IdleState) &&
               m_mixer->idleMs() > StalledMs;
    }

    void restWhenSilent()
    {
        if (m_sink && stalled()) {
            dropSink();
            m_sounds.clear();
            m_speech.clear();
        }
        if (!m_sink || m_sink->state() == QAudio::StoppedState) {
            m_rest.stop();
            return;
        }
        const qint64 restFrames = mixFormat().framesForDuration(RestAfterUs);
        if (m_mixer->silentFrames() < restFrames || m_sounds.busy() || m_speech.busy())
            return;
        m_sink->suspend();
        m_rest.stop();
    }

    Track &m_sounds;
    Track &m_speech;
    Mixer *m_mixer;
    QAudioSink *m_sink = nullptr;
    QTimer m_rest;
    bool m_closing = false;
};

QAudioFormat mixFormat()
{
    QAudioFormat format;
    format.setSampleRate(22050);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QByteArray toMixFormat(const QAudioFormat &format, const QByteArray &samples)
{
    const QAudioFormat mix = mixFormat();
    if (format == mix)
        return samples.left(samples.size() & ~qsizetype(1));
    const int frameBytes = format.bytesPerFrame();
    const int sampleBytes = format.bytesPerSample();
    if (!format.isValid() || frameBytes <= 0)
        return {};
    const qsizetype frames = samples.size() / frameBytes;
    // The channels are mixed down, then resampled by straight lines between neighbours: short
    // interface sounds and speech need no more.
    std::vector<float> mono(size_t(frames), 0.0f);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const char *at = samples.constData() + frame * frameBytes;
        float sum = 0;
        for (int channel = 0; channel < format.channelCount(); ++channel)
            sum += format.normalizedSampleValue(at + channel * sampleBytes);
        mono[size_t(frame)] = sum / float(format.channelCount());
    }
    const double step = double(format.sampleRate()) / mix.sampleRate();
    const qsizetype outFrames = frames == 0 ? 0 : qsizetype(std::floor((frames - 1) / step)) + 1;
    QByteArray out(outFrames * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < outFrames; ++i) {
        const double position = i * step;
        const auto left = size_t(position);
        const size_t right = std::min(left + 1, size_t(frames - 1));
        const double weight = position - double(left);
        const double value = mono[left] * (1 - weight) + mono[right] * weight;
        qToUnaligned(qint16(std::clamp(std::lround(value * 32767), -32768L, 32767L)),
                     out.data() + 2 * i);
    }
    return out;
}

void Track::play(const QByteArray &pcm)
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_at = 0;
    ++m_take;
    m_open = false;
    if (!pcm.isEmpty())
        m_queue.push_back(pcm);
}

quint64 Track::open()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_at = 0;
    m_open = true;
    return ++m_take;
}

bool Track::append(quint64 take, const QByteArray &pcm)
{
    QMutexLocker lock(&m_mutex);
    if (take != m_take || !m_open)
        return false;
    if (!pcm.isEmpty())
        m_queue.push_back(pcm);
    return true;
}

void Track::finish(quint64 take)
{
    QMutexLocker lock(&m_mutex);
    if (take == m_take)
        m_open = false;
}

void Track::clear()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_at = 0;
    ++m_take;
    m_open = false;
}

bool Track::busy() const
{
    QMutexLocker lock(&m_mutex);
    return m_open || !m_queue.empty();
}

qint64 Track::unheard(quint64 take) const
{
    QMutexLocker lock(&m_mutex);
    if (take != m_take)
        return -1;
    qint64 bytes = -m_at;
    for (const QByteArray &piece : m_queue)
        bytes += piece.size();
    return bytes;
}

qsizetype Track::mixInto(qint32 *mix, qsizetype frames)
{
    QMutexLocker lock(&m_mutex);
    qsizetype done = 0;
    while (done < frames && !m_queue.empty()) {
        const QByteArray &piece = m_queue.front();
        const qsizetype count = std::min((piece.size() - m_at) / 2, frames - done);
        const char *from = piece.constData() + m_at;
        for (qsizetype i = 0; i < count; ++i)
            mix[done + i] += qFromUnaligned<qint16>(from + 2 * i);
        done += count;
        m_at += count * 2;
        if (piece.size() - m_at < 2) {
            m_queue.pop_front();
            m_at = 0;
        }
    }
    return done;
}

struct AudioService::Parts
{
    Track sounds;
    Track speech;
    QThread thread;
    AudioWorker *worker = nullptr;
};

namespace {

std::shared_ptr<AudioService> &processService()
{
    static std::shared_ptr<AudioService> service;
    return service;
}

void shutDownAtExit()
{
    if (std::shared_ptr<AudioService> service = std::exchange(processService(), nullptr))
        service->shutDown();
}

} // namespace

std::shared_ptr<AudioService> AudioService::instance()
{
    std::shared_ptr<AudioService> &service = processService();
    if (!service) {
        service.reset(new AudioService);
        // The sink must go before the application's multimedia state does.
        if (QCoreApplication::instance())
            qAddPostRoutine(shutDownAtExit);
    }
    return service;
}

AudioService::AudioService() : m_parts(new Parts)
{
    m_parts->worker = new AudioWorker(m_parts->sounds, m_parts->speech);
    m_parts->worker->moveToThread(&m_parts->thread);
    m_parts->thread.setObjectName(QStringLiteral("marlux audio"));
    m_parts->thread.start();
}

AudioService::~AudioService()
{
    if (!shutDown())
        return; // left behind with what it uses
    delete m_parts->worker;
    delete m_parts;
}

bool AudioService::shutDown()
{
    if (m_parts->thread.isFinished())
        return true;
    AudioWorker *worker = m_parts->worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->shutDown(); }, Qt::QueuedConnection);
    if (m_parts->thread.wait(QDeadlineTimer(5000)))
        return true;
    // A sound server that never answers holds the thread: leave it behind rather than hold
    // up the program.
    qWarning("The audio thread did not end; it is left running.");
    return false;
}

Track &AudioService::sounds()
{
    return m_parts->sounds;
}

Track &AudioService::speech()
{
    return m_parts->speech;
}

void AudioService::wake()
{
    AudioWorker *worker = m_parts->worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->wake(); }, Qt::QueuedConnection);
}

} // namespace Audio
