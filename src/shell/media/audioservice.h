#pragma once

// The one place the program's sound reaches the system: a thread of its own owns one audio
// sink, made on first use and kept, which plays the mix of two tracks (interface sounds and
// speech). Callers on any thread only hand PCM to a track and return at once, so no input
// handler ever waits for, or runs the event loop of, the audio system.

#include <QAudioFormat>
#include <QByteArray>
#include <QMutex>

#include <deque>
#include <memory>

namespace Audio {

// What every track holds and the sink plays: 22050 Hz, mono, signed 16-bit.
QAudioFormat mixFormat();
// Samples of another PCM format in the mix's format; empty for a format it cannot read.
QByteArray toMixFormat(const QAudioFormat &format, const QByteArray &samples);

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
    // The bytes of that take not yet handed to the sink; -1 once it has been stopped or replaced.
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
    // The process's service, made on first use on the thread that owns the application. Its
    // thread lasts until the application ends: the sound system's own state lives on it.
    static std::shared_ptr<AudioService> instance();
    ~AudioService();
    // Lets go of the sink and ends the thread; the tracks stay, heard by nobody. False when
    // the thread did not end.
    bool shutDown();
    AudioService(const AudioService &) = delete;
    AudioService &operator=(const AudioService &) = delete;

    Track &sounds();
    Track &speech();
    // Makes sure the sink plays what the tracks hold; from any thread, returns at once.
    void wake();

private:
    AudioService();

    // On the heap, so that a thread that never ends can be left with what it uses.
    struct Parts;
    Parts *m_parts;
};

} // namespace Audio
