// Interface sounds, and the count of audio outputs.
#include "shell/media/audioservice.h"
#include "shell/media/mediamodule.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <memory>

namespace {

// A sound resource decoded once: its PCM samples and their format.
struct Clip
{
    Audio::PcmFormat format;
    QByteArray samples;
};

quint32 le32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 le16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// Reads a RIFF WAVE file of 8- or 16-bit PCM; anything else gives an empty clip.
Clip decodeWave(const QByteArray &data)
{
    Clip clip;
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return clip;
    Audio::PcmFormat format;
    qsizetype at = 12;
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const qsizetype size = le32(data, at + 4);
        const qsizetype body = at + 8;
        if (size > data.size() - body)
            break;
        if (id == "fmt " && size >= 16) {
            const int bits = le16(data, body + 14);
            if (le16(data, body) != 1 || (bits != 8 && bits != 16))
                return clip;
            format = {int(le32(data, body + 4)), le16(data, body + 2), bits / 8};
        } else if (id == "data" && format.isValid()) {
            clip.format = format;
            clip.samples = data.mid(body, size);
            return clip;
        }
        at = body + size + (size & 1);
    }
    return clip;
}

// Interface sounds on the audio service's sound track: a play hands the decoded clip over and
// returns, the newest sound replacing the one before.
class TrackPlayer : public SoundPlayer
{
public:
    explicit TrackPlayer(QString (*resourcePath)(const QString &))
        : m_service(Audio::AudioService::instance()), m_resourcePath(resourcePath)
    {}
    ~TrackPlayer() override { m_service->sounds().clear(); }

    void play(const QString &name) override
    {
        const QByteArray &samples = clip(name);
        if (samples.isEmpty())
            return;
        m_service->sounds().play(samples);
        m_service->wake();
    }

    void stop() override { m_service->sounds().clear(); }

private:
    // Decoded and put in the mix's format once.
    const QByteArray &clip(const QString &name)
    {
        auto it = m_clips.find(name);
        if (it == m_clips.end()) {
            QFile file(m_resourcePath(name));
            QByteArray samples;
            if (file.open(QIODevice::ReadOnly)) {
                const Clip decoded = decodeWave(file.readAll());
                samples = Audio::toMixFormat(decoded.format, decoded.samples);
            }
            it = m_clips.insert(name, samples);
        }
        return *it;
    }

    std::shared_ptr<Audio::AudioService> m_service;
    QString (*m_resourcePath)(const QString &);
    QHash<QString, QByteArray> m_clips;
};

} // namespace

extern "C" Q_DECL_EXPORT int marluxAudioOutputCount()
{
    return Audio::serverSinkCount();
}

extern "C" Q_DECL_EXPORT SoundPlayer *
marluxCreateSoundPlayer(QString (*resourcePath)(const QString &name))
{
    return resourcePath ? new TrackPlayer(resourcePath) : nullptr;
}
