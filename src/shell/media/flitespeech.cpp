// The flite voice: text synthesised a sentence at a time on a thread of its own and spoken on
// the audio service's speech track.
#include "shell/media/audioservice.h"
#include "shell/media/mediamodule.h"

#include <QMutex>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

extern "C" {
#include <flite/flite.h>
cst_voice *register_cmu_us_kal(const char *voxdir);
}

namespace {

// A long sentence is cut at a blank past this length, so that no piece keeps the voice busy
// long: a stop or a new text waits at most for one piece.
constexpr qsizetype LongSentence = 200;
// How far synthesis may run ahead of what is heard.
constexpr qint64 AheadUs = 10000000;

// flite keeps state of its own: one synthesis at a time in the process.
QMutex fliteLock;

cst_voice *kal()
{
    static cst_voice *const voice = [] {
        flite_init();
        return register_cmu_us_kal(nullptr);
    }();
    return voice;
}

QByteArray synthesise(const QString &sentence)
{
    const QByteArray text = sentence.toUtf8();
    QMutexLocker lock(&fliteLock);
    cst_voice *voice = kal();
    cst_wave *wave = voice ? flite_text_to_wave(text.constData(), voice) : nullptr;
    if (!wave)
        return {};
    const Audio::PcmFormat format{wave->sample_rate, wave->num_channels, 2};
    const QByteArray samples(reinterpret_cast<const char *>(wave->samples),
                             qsizetype(wave->num_samples) * wave->num_channels * 2);
    delete_wave(wave);
    return Audio::toMixFormat(format, samples);
}

// The sentence of `text` that starts at `from` (blanks around it left out), and where the next
// one starts.
qsizetype nextSentence(const QString &text, qsizetype from, QString *sentence)
{
    qsizetype at = from;
    while (at < text.size()) {
        const QChar c = text.at(at++);
        const bool atBlank = at == text.size() || text.at(at).isSpace();
        if (c == QLatin1Char('\n') || (QStringLiteral(".!?;:").contains(c) && atBlank) ||
            (at - from >= LongSentence && atBlank) || at - from >= 2 * LongSentence)
            break;
    }
    *sentence = text.mid(from, at - from).trimmed();
    return at;
}

class FliteSpeech : public SpeechService
{
public:
    FliteSpeech() : m_service(Audio::AudioService::instance()), m_voice([this] { run(); }) {}
    ~FliteSpeech() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wanted.notify_all();
        m_voice.join();
        m_service->speech().clear();
    }

    void speak(const QString &text) override
    {
        const quint64 take = m_service->speech().open();
        {
            std::lock_guard lock(m_mutex);
            m_job = Job{take, text};
        }
        m_wanted.notify_all();
    }

    void stop() override
    {
        m_service->speech().clear();
        std::lock_guard lock(m_mutex);
        m_job.reset();
    }

    bool isSpeaking() const override { return m_service->speech().busy(); }

private:
    struct Job
    {
        quint64 take = 0;
        QString text;
    };

    void run()
    {
        Audio::Track &track = m_service->speech();
        const qint64 ahead = Audio::mixBytes(AheadUs);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wanted.wait(lock, [this] { return m_quit || m_job; });
                if (m_quit)
                    return;
                job = *std::exchange(m_job, std::nullopt);
            }
            for (qsizetype at = 0; at < job.text.size();) {
                QString sentence;
                at = nextSentence(job.text, at, &sentence);
                // Far enough ahead: wait for the ear, or for a stop or another text.
                while (track.unheard(job.take) > ahead) {
                    std::unique_lock lock(m_mutex);
                    if (m_wanted.wait_for(lock, std::chrono::milliseconds(100),
                                          [this] { return m_quit || m_job; }))
                        break;
                }
                if (track.unheard(job.take) < 0 || newsWaiting())
                    break;
                if (sentence.isEmpty())
                    continue;
                if (!track.append(job.take, synthesise(sentence)))
                    break;
                m_service->wake();
            }
            track.finish(job.take);
        }
    }

    bool newsWaiting()
    {
        std::lock_guard lock(m_mutex);
        return m_quit || m_job;
    }

    const std::shared_ptr<Audio::AudioService> m_service;
    std::mutex m_mutex;
    std::condition_variable m_wanted;
    std::optional<Job> m_job;
    bool m_quit = false;
    std::thread m_voice; // last: it starts with every other member in place
};

} // namespace

extern "C" Q_DECL_EXPORT SpeechService *marluxCreateSpeech()
{
    return new FliteSpeech;
}
