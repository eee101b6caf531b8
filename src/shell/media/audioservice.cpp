/*
 * Plays two tracks of 16-bit PCM, sounds and speech, summed into one PulseAudio playback stream
 * that a Player drives on the service's own thread. Other threads fill a Track under its mutex and
 * then wake the thread through an eventfd that the Player's main loop watches. The Player connects
 * to the server only when a track is busy, resumes a paused stream on a wake, and fills each
 * request from the server by mixing both tracks. A track's take number marks its current contents,
 * so pieces appended for a replaced take are refused. When the server fails or stops answering,
 * the connection is dropped and both tracks are emptied; shutDown sets quitting, wakes the thread
 * and joins it.
 */
#include "shell/media/audioservice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtEndian>

#include <poll.h>
#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace Audio {

namespace {

// What the server holds ahead of the ear: enough for a busy machine to leave the audio thread
// waiting a while, short enough that a new sound cuts the one before at once.
constexpr qint64 BufferUs = 100000;
// Silence handed on after the last sound before the stream is paused, so that the system's
// output can rest: far beyond the buffer, so nothing unheard is held back by the pause.
constexpr qint64 RestAfterUs = 500000;
// A playing stream asks for more every few milliseconds, and a local server makes a connection
// ready in as few: one that has not asked for this long, or not made the connection ready, has
// stopped answering. It is given up, and sought again for the next sound.
constexpr qint64 AnswerMs = 500;
// How often the stream's rest and the server's silence are looked at while they matter.
constexpr int TickUs = 100000;

pa_sample_spec mixSpec()
{
    // Native-order signed 16-bit samples at the mix format's rate and channel count, the same
    // qint16 values that write puts into the stream.
    return {PA_SAMPLE_S16NE, uint32_t(mixFormat().sampleRate), uint8_t(mixFormat().channels)};
}

void release(pa_operation *operation)
{
    if (operation)
        pa_operation_unref(operation);
}

// Runs a main loop of the caller's until done() or the deadline.
template <typename Done> void runUntil(pa_mainloop *loop, const QDeadlineTimer &deadline, Done done)
{
    while (!done() && !deadline.hasExpired()) {
        // remainingTime is in milliseconds and the main loop takes microseconds; it is never below
        // 1 ms, so the loop never polls with a zero timeout.
        const int timeoutUs = int(std::max<qint64>(deadline.remainingTime(), 1) * 1000);
        // Any failing step ends the wait at once, whether or not done() holds.
        if (pa_mainloop_prepare(loop, timeoutUs) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0)
            return;
    }
}

// Lives on the audio thread: the connection, the stream and the mixing. Nothing here blocks:
// every wait for the server is a state the main loop comes back to.
class Player
{
public:
    // The wake fd is watched for input in this loop, so a write to the eventfd dispatches onWake
    // on the audio thread. Without a loop, m_wake stays null and run falls back to idle.
    Player(Track &sounds, Track &speech, int wakeFd, const std::atomic<bool> &quitting)
        : m_sounds(sounds), m_speech(speech), m_wakeFd(wakeFd), m_quitting(quitting),
          m_loop(pa_mainloop_new())
    {
        if (m_loop) {
            pa_mainloop_api *api = pa_mainloop_get_api(m_loop);
            m_wake = api->io_new(api, wakeFd, PA_IO_EVENT_INPUT, &Player::onWake, this);
        }
    }

    ~Player()
    {
        // The stream and context were made on this loop's API, so they are closed before the loop
        // is freed.
        closeConnection();
        if (m_loop) {
            if (m_wake)
                pa_mainloop_get_api(m_loop)->io_free(m_wake);
            pa_mainloop_free(m_loop);
        }
    }

    void run()
    {
        if (!m_loop || !m_wake)
            return idle();
        while (!m_quitting.load()) {
            // While connecting or playing, the loop wakes every TickUs so that tick can check the
            // answer deadline and the silence. With no context, or with a ready stream that is
            // corked, it sleeps until a wake or a server event.
            const bool watching = m_context && (!ready() || !m_corked);
            if (pa_mainloop_prepare(m_loop, watching ? TickUs : -1) < 0 ||
                pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
                return idle();
            tick();
        }
    }

private:
    static void onWake(pa_mainloop_api *, pa_io_event *, int, pa_io_event_flags_t, void *self)
    {
        static_cast<Player *>(self)->woken();
    }
    static void onContextState(pa_context *context, void *self)
    {
        auto *player = static_cast<Player *>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        // Failures only set m_lost; the next tick, run after this dispatch, closes the connection.
        if (state == PA_CONTEXT_READY)
            player->makeStream();
        else if (!PA_CONTEXT_IS_GOOD(state))
            player->m_lost = true;
    }
    static void onStreamState(pa_stream *stream, void *self)
    {
        auto *player = static_cast<Player *>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        // Readiness restarts m_since, so the AnswerMs deadline then runs until the first write
        // request.
        if (state == PA_STREAM_READY)
            player->m_since.start();
        else if (!PA_STREAM_IS_GOOD(state))
            player->m_lost = true;
    }
    static void onWrite(pa_stream *, size_t bytes, void *self)
    {
        static_cast<Player *>(self)->write(bytes);
    }

    // Without a main loop nothing can play, and nothing may wait for it.
    void idle()
    {
        closeConnection();
        // Each wake empties both tracks, so anyone waiting on busy() or unheard() sees them done;
        // the loop returns once quitting is set.
        pollfd wake{m_wakeFd, POLLIN, 0};
        while (!m_quitting.load()) {
            forget();
            ::poll(&wake, 1, -1);
            drainWakes();
        }
    }

    void drainWakes()
    {
        // The eventfd is non-blocking: a read takes the summed counter and resets it, and the loop
        // ends when read fails on an empty counter.
        quint64 count = 0;
        while (::read(m_wakeFd, &count, sizeof count) > 0) {
        }
    }

    void woken()
    {
        drainWakes();
        // A wake with nothing to play, such as one after clear, leaves the connection as it is.
        if (m_quitting.load() || (!m_sounds.busy() && !m_speech.busy()))
            return;
        // New sound cancels the silence counted so far, so tick does not cork the stream right
        // after it was fed.
        m_silentFrames = 0;
        if (!m_context)
            return connect();
        // A stream that is still connecting needs nothing here: it starts asking for data once it
        // is ready.
        if (ready() && m_corked) {
            release(pa_stream_cork(m_stream, 0, nullptr, nullptr));
            m_corked = false;
            m_since.start();
        }
    }

    bool ready() const { return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY; }

    void connect()
    {
        // m_since starts here, so a server whose context or stream is not ready within AnswerMs is
        // given up by tick.
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Marlux");
        m_since.start();
        m_corked = false;
        if (!m_context)
            return lose();
        pa_context_set_state_callback(m_context, &Player::onContextState, this);
        // A server that is not there stays away: none is started on the program's behalf.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            lose();
    }

    void makeStream()
    {
        const pa_sample_spec spec = mixSpec();
        m_stream = pa_stream_new(m_context, "Marlux", &spec, nullptr);
        if (!m_stream) {
            m_lost = true;
            return;
        }
        pa_stream_set_state_callback(m_stream, &Player::onStreamState, this);
        pa_stream_set_write_callback(m_stream, &Player::onWrite, this);
        pa_buffer_attr buffer;
        // A value of uint32_t(-1) leaves an attribute to the server. Only the target length is
        // set, to BufferUs of mix bytes: 100000 µs gives 2205 frames, that is 4410 bytes.
        buffer.maxlength = buffer.prebuf = buffer.minreq = buffer.fragsize = uint32_t(-1);
        buffer.tlength = uint32_t(mixBytes(BufferUs));
        if (pa_stream_connect_playback(m_stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY,
                                       nullptr, nullptr) < 0)
            m_lost = true;
    }

    void closeConnection()
    {
        // The callbacks are cleared before disconnecting, so no callback reaches the Player during
        // or after teardown; m_lost is then reset because it described this connection.
        if (pa_stream *stream = std::exchange(m_stream, nullptr)) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (pa_context *context = std::exchange(m_context, nullptr)) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        m_lost = false;
    }

    // Nothing may wait for a server that is not there, or speech would never end.
    void forget()
    {
        m_sounds.clear();
        m_speech.clear();
    }

    void lose()
    {
        closeConnection();
        forget();
    }

    void tick()
    {
        // The order matters. A reported loss comes first; nothing is watched without a context or
        // while resting; the deadline covers both a connection not yet ready and a stream that
        // stopped asking.
        if (m_lost)
            return lose();
        if (!m_context || (ready() && m_corked))
            return;
        if (m_since.elapsed() > AnswerMs)
            return lose();
        if (!ready())
            return;
        // RestAfterUs is 22050 bytes, which is 11025 silent frames, so the stream is corked after
        // half a second of silence while both tracks are idle.
        if (m_silentFrames >= mixBytes(RestAfterUs) / 2 && !m_sounds.busy() && !m_speech.busy()) {
            release(pa_stream_cork(m_stream, 1, nullptr, nullptr));
            m_corked = true;
        }
    }

    void write(size_t bytes)
    {
        m_since.start();
        while (bytes >= 2 && !m_lost) {
            void *data = nullptr;
            // Only whole 2-byte samples are requested, and the size that begin_write grants is
            // rounded down again.
            size_t size = bytes & ~size_t(1);
            if (pa_stream_begin_write(m_stream, &data, &size) < 0 || !data || size < 2) {
                m_lost = true;
                return;
            }
            size &= ~size_t(1);
            const auto frames = qsizetype(size / 2);
            // The buffer is zeroed and each track adds into it; summing in 32 bits keeps
            // overlapping sounds and speech from wrapping before the clamp.
            m_mix.assign(size_t(frames), 0);
            const qsizetype sounding = std::max(m_sounds.mixInto(m_mix.data(), frames),
                                                m_speech.mixInto(m_mix.data(), frames));
            // Each track fills from the buffer's start, so frames after the longer track are
            // silent. For example, 441 frames with 100 sounding leave 341 silent frames; a chunk
            // with no sound adds all its frames to the count.
            m_silentFrames = sounding > 0 ? frames - sounding : m_silentFrames + frames;
            auto *out = static_cast<qint16 *>(data);
            for (qsizetype i = 0; i < frames; ++i)
                out[i] = qint16(std::clamp<qint32>(m_mix[size_t(i)], -32768, 32767));
            if (pa_stream_write(m_stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                m_lost = true;
            // min keeps bytes from wrapping below zero if the granted size exceeds what was asked.
            bytes -= std::min(bytes, size);
        }
    }

    Track &m_sounds;
    Track &m_speech;
    const int m_wakeFd;
    const std::atomic<bool> &m_quitting;
    pa_mainloop *const m_loop;
    pa_io_event *m_wake = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_corked = false;
    bool m_lost = false;
    // Since the connection was begun, the stream last asked for more, or it was resumed.
    QElapsedTimer m_since;
    // Frames of silence written since the last sounding frame.
    qint64 m_silentFrames = 0;
    std::vector<qint32> m_mix;
};

} // namespace

PcmFormat mixFormat()
{
    return {22050, 1, 2};
}

qint64 mixBytes(qint64 us)
{
    const PcmFormat mix = mixFormat();
    // The rate division comes first, so partial frames are dropped: 100000 µs gives 2205 frames,
    // times 1 channel times 2 bytes, 4410 bytes.
    return us * mix.sampleRate / 1000000 * mix.channels * mix.bytesPerSample;
}

int serverSinkCount()
{
    // Uses its own loop and context on the calling thread, waiting at most 500 ms in all for both
    // the connection and the listing. It gives 0 when no server is reached.
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return 0;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Marlux");
    struct Listing
    {
        int sinks = 0;
        bool done = false;
    } listing;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const QDeadlineTimer deadline(500);
        runUntil(loop, deadline, [context] {
            const pa_context_state_t state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        pa_operation *asking = nullptr;
        if (pa_context_get_state(context) == PA_CONTEXT_READY)
            asking = pa_context_get_sink_info_list(
                context,
                [](pa_context *, const pa_sink_info *, int last, void *data) {
                    auto *listing = static_cast<Listing *>(data);
                    // A nonzero last ends the list; each other call is one sink.
                    if (last)
                        listing->done = true;
                    else
                        ++listing->sinks;
                },
                &listing);
        if (asking) {
            runUntil(loop, deadline, [&listing] { return listing.done; });
            // An operation still running at the deadline is cancelled, so its callback cannot
            // touch listing after the function returns.
            if (pa_operation_get_state(asking) == PA_OPERATION_RUNNING)
                pa_operation_cancel(asking);
            pa_operation_unref(asking);
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return listing.sinks;
}

QByteArray toMixFormat(const PcmFormat &format, const QByteArray &samples)
{
    const PcmFormat mix = mixFormat();
    // Samples already in the mix format are cut to whole samples only; an invalid format gives
    // empty output.
    if (format == mix)
        return samples.left(samples.size() & ~qsizetype(1));
    if (!format.isValid())
        return {};
    const int frameBytes = format.channels * format.bytesPerSample;
    // Trailing bytes of an incomplete frame are ignored.
    const qsizetype frames = samples.size() / frameBytes;
    const auto sampleAt = [&format](const char *at) {
        // 8-bit samples are unsigned and centred on 128; 16-bit samples are signed. Both are
        // scaled to about -1 to 1.
        return format.bytesPerSample == 1 ? (float(quint8(*at)) - 128.0f) / 127.0f
                                          : float(qFromUnaligned<qint16>(at)) / 32767.0f;
    };
    // The channels are mixed down, then resampled by straight lines between neighbours: short
    // interface sounds and speech need no more.
    std::vector<float> mono(size_t(frames), 0.0f);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const char *at = samples.constData() + frame * frameBytes;
        float sum = 0;
        for (int channel = 0; channel < format.channels; ++channel)
            sum += sampleAt(at + channel * format.bytesPerSample);
        mono[size_t(frame)] = sum / float(format.channels);
    }
    const double step = double(format.sampleRate) / mix.sampleRate;
    // Counts the output positions i * step that stay within the last input frame. For 5 frames at
    // twice the mix rate, step is 2 and floor(4 / 2) + 1 gives 3 outputs, at input frames 0, 2 and
    // 4.
    const qsizetype outFrames = frames == 0 ? 0 : qsizetype(std::floor((frames - 1) / step)) + 1;
    QByteArray out(outFrames * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < outFrames; ++i) {
        const double position = i * step;
        const auto left = size_t(position);
        // right is clamped to the last frame, so the final position reads no further than the
        // input.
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
    // Replaces whatever the track held with a new take that is already closed, so appends for an
    // earlier take fail. Empty pcm just stops the track.
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_at = 0;
    ++m_take;
    m_open = false;
    if (!pcm.isEmpty())
        m_queue.push_back(pcm);
}

// Starts an open take that is fed by append and ended by finish with the returned number. While it
// is open, busy() stays true even with an empty queue, so tick does not cork the stream between
// pieces.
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
    // A false result tells the feeder that its take was replaced or finished.
    if (take != m_take || !m_open)
        return false;
    if (!pcm.isEmpty())
        m_queue.push_back(pcm);
    return true;
}

void Track::finish(quint64 take)
{
    QMutexLocker lock(&m_mutex);
    // A finish for a replaced take changes nothing.
    if (take == m_take)
        m_open = false;
}

// Also used by forget, so any take that was open before can no longer be appended to.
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
    // The bytes of this take not yet mixed: everything queued, less the part of the front piece
    // already read. Data already handed to the server is not counted.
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
        // Whole samples left in the front piece, limited by the frames still to fill; m_at is the
        // byte offset into that piece.
        const qsizetype count = std::min((piece.size() - m_at) / 2, frames - done);
        const char *from = piece.constData() + m_at;
        for (qsizetype i = 0; i < count; ++i)
            mix[done + i] += qFromUnaligned<qint16>(from + 2 * i);
        done += count;
        m_at += count * 2;
        // A piece with an odd last byte is dropped without that byte.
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
    // The eventfd is non-blocking, for drainWakes, and closed on exec.
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::atomic<bool> quitting = false;
    std::thread thread;
};

namespace {

std::shared_ptr<AudioService> &processService()
{
    static std::shared_ptr<AudioService> service;
    return service;
}

void shutDownAtExit()
{
    // The service is taken out of the process holder before its thread is stopped.
    if (std::shared_ptr<AudioService> service = std::exchange(processService(), nullptr))
        service->shutDown();
}

} // namespace

std::shared_ptr<AudioService> AudioService::instance()
{
    std::shared_ptr<AudioService> &service = processService();
    if (!service) {
        // One service per process, created on the first call. The post routine, run as the
        // application object is destroyed, is registered only when such an object exists.
        service.reset(new AudioService);
        // Closed with the application, before its own teardown.
        if (QCoreApplication::instance())
            qAddPostRoutine(shutDownAtExit);
    }
    return service;
}

AudioService::AudioService() : m_parts(std::make_unique<Parts>())
{
    Parts *parts = m_parts.get();
    // The thread captures Parts rather than this; the destructor joins the thread before m_parts
    // goes.
    parts->thread = std::thread([parts] {
        Player player(parts->sounds, parts->speech, parts->wakeFd, parts->quitting);
        player.run();
    });
}

AudioService::~AudioService()
{
    shutDown();
    // The thread is stopped first because it polls this fd.
    if (m_parts->wakeFd >= 0)
        ::close(m_parts->wakeFd);
}

void AudioService::shutDown()
{
    // A thread that is already joined makes a second call return at once.
    if (!m_parts->thread.joinable())
        return;
    // quitting is set before the wake, so the woken thread sees it and leaves its loop.
    m_parts->quitting = true;
    wake();
    m_parts->thread.join();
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
    const quint64 one = 1;
    // The eventfd adds to its counter, so several wakes before the thread reads collapse into one
    // read.
    [[maybe_unused]] const ssize_t written = ::write(m_parts->wakeFd, &one, sizeof one);
}

} // namespace Audio
