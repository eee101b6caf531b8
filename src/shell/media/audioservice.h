#pragma once

// The one place the program's sound reaches the system: a thread of its own talks to the sound
// server through one connection and one playback stream, made on first use, which plays the
// mix of two tracks (interface sounds and speech). Callers on any thread only hand PCM to a
// track and return at once, so no input handler ever waits for the sound server.

#include <QByteArray>
#include <QMutex>

#include <deque>
#include <memory>

namespace Audio {

// A PCM layout: 8-bit samples are unsigned, 16-bit ones signed in the machine's byte order.
struct PcmFormat
{
    int sampleRate = 0;
    int channels = 0;
    int bytesPerSample = 0;

    bool isValid() const
    {
        return sampleRate > 0 && channels > 0 && (bytesPerSample == 1 || bytesPerSample == 2);
    }
    bool operator==(const PcmFormat &) const = default;
};

// What every track holds and the stream plays: 22050 Hz, mono, signed 16-bit.
PcmFormat mixFormat();
// The bytes of that many microseconds in the mix's format.
qint64 mixBytes(qint64 us);
// Samples of another PCM format in the mix's format; empty for a format it cannot read.
QByteArray toMixFormat(const PcmFormat &format, const QByteArray &samples);

// The sound server's outputs, asked for at most about half a second; 0 when no server answers.
int serverSinkCount();

// One voice of the mix. What it holds is heard in order; a play replaces what was there, so
// the newest request wins and is heard whole. Every member is safe from any thread.
class Track
{
public:
    // Stops what plays and starts this.
    void play(const QByteArray &pcm);
    // Stops what plays and opens a new take, which append() fills piece by piece until
    // finish(); returns the take.
    quint64 open();
    // Adds to the take still current; false once it has been stopped or replaced.
    bool append(quint64 take, const QByteArray &pcm);
    // Nothing more comes for that take.
    void finish(quint64 take);
    void clear();
    // True while it has something unheard, or a take still open.
    bool busy() const;
    // The bytes of that take not yet handed to the server; -1 once it has been stopped or
    // replaced.
    qint64 unheard(quint64 take) const;

    // The audio thread: adds up to `frames` of what comes next into `mix`; how many it had.
    qsizetype mixInto(qint32 *mix, qsizetype frames);

private:
    mutable QMutex m_mutex;
    std::deque<QByteArray> m_queue;
    qsizetype m_at = 0;
    quint64 m_take = 0;
    bool m_open = false;
};

class AudioService
{
public:
    // The process's service, made on first use. It lasts until the application ends (or, with
    // no application, the process), so the process keeps one connection to the server.
    static std::shared_ptr<AudioService> instance();
    ~AudioService();
    // Closes the connection and ends the thread; the tracks stay, heard by nobody. Never waits
    // on the server.
    void shutDown();
    AudioService(const AudioService &) = delete;
    AudioService &operator=(const AudioService &) = delete;

    Track &sounds();
    Track &speech();
    // Makes sure the stream plays what the tracks hold; from any thread, returns at once.
    void wake();

private:
    AudioService();

    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace Audio
