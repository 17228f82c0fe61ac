#pragma once
// One AI singer (voice) of the catalogue: its id, the model names the
// synthesis service knows it by, what the screens show, and the favourite
// flag.

#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

namespace vynoa {

class SingerMetadata;

// Always held by std::shared_ptr, created without parent. The catalogue
// builds singers on the network thread and moves them to its own thread
// before it publishes them; from then on any thread reads them (rendering
// the model ids, the works centre's jobs the name) while the UI thread may
// change the favourite flag or the per-stage ids. Every member is therefore
// read and written under the singer's lock; getters return copies.
class AISinger : public QObject {
    Q_OBJECT
public:
    enum Gender { kMale = 0, kFemale = 1, kOther = 2 };

    explicit AISinger(QObject* parent = nullptr);
    ~AISinger() override;

    // The server's id (a UUID text).
    QString GetId() const { return Read(id_); }
    void SetId(QString id) { Write(id_, std::move(id)); }
    // The model name: the name the synthesis service knows the voice by, and
    // the fallback of every per-stage id below.
    QString GetFont() const { return Read(font_); }
    void SetFont(QString font) { Write(font_, std::move(font)); }
    // Per-stage model ids; empty for the server's singers (set only by the
    // developer server choice).
    QString GetPhoneAlignFontId() const { return Read(phone_align_font_id_); }
    void SetPhoneAlignFontId(QString id) { Write(phone_align_font_id_, std::move(id)); }
    QString GetPitchFontId() const { return Read(pitch_font_id_); }
    void SetPitchFontId(QString id) { Write(pitch_font_id_, std::move(id)); }
    QString GetEnergyFontId() const { return Read(energy_font_id_); }
    void SetEnergyFontId(QString id) { Write(energy_font_id_, std::move(id)); }
    QString GetPowerFontId() const { return Read(power_font_id_); }
    void SetPowerFontId(QString id) { Write(power_font_id_, std::move(id)); }
    QString GetWaveFontId() const { return Read(wave_font_id_); }
    void SetWaveFontId(QString id) { Write(wave_font_id_, std::move(id)); }

    QString GetName() const { return Read(name_); }
    void SetName(QString name) { Write(name_, std::move(name)); }
    // Gender values above.
    int GetGender() const { return Read(gender_); }
    void SetGender(int gender) { Write(gender_, gender); }
    int GetAge() const { return Read(age_); }
    void SetAge(int age) { Write(age_, age); }
    QString GetTrackImageUrl() const { return Read(track_image_url_); }
    // Also takes the address's last path segment as the picture's file name.
    void SetTrackImageUrl(QString url);
    // The last path segment of the picture's address: the picture's MD5.
    QString GetTrackImageFileName() const { return Read(track_image_file_name_); }
    QString GetSampleAudioUrl() const { return Read(sample_audio_url_); }
    void SetSampleAudioUrl(QString url) { Write(sample_audio_url_, std::move(url)); }
    std::shared_ptr<SingerMetadata> GetMetadata() const { return Read(metadata_); }
    void SetMetadata(std::shared_ptr<SingerMetadata> metadata) { Write(metadata_, std::move(metadata)); }
    // The user marked the singer as a favourite.
    bool IsCollected() const { return Read(collected_); }
    void SetCollected(bool collected) { Write(collected_, collected); }

    // The picture's MD5 as its file name gives it: the name without a final
    // ".png" (in any letter case), which the name may carry or not.
    QString GetTrackImageMd5() const;
    // Whether the picture's file name is an MD5 (32 hexadecimal digits),
    // with ".png" after it or not: only then is the picture cached and
    // downloaded. Any other name (a path, "..", a query) never becomes a
    // file name.
    bool HasCacheableImage() const;
    // The picture's file in the avatar cache: the cache folder joined with the
    // file name, ".png" appended unless it ends so; empty when the name is not
    // cacheable.
    QString GetLocalImagePath() const;

private:
    template <class T>
    T Read(const T& field) const {
        QMutexLocker lock(&mutex_);
        return field;
    }
    template <class T>
    void Write(T& field, T value) {
        {
            QMutexLocker lock(&mutex_);
            std::swap(field, value);
        }
        // The old value is released here, outside the lock.
    }

    mutable QMutex mutex_;
    QString id_;
    QString font_ = QStringLiteral("");
    QString phone_align_font_id_ = QStringLiteral("");
    QString pitch_font_id_ = QStringLiteral("");
    QString energy_font_id_ = QStringLiteral("");
    QString power_font_id_ = QStringLiteral("");
    QString wave_font_id_ = QStringLiteral("");
    QString name_;
    int gender_ = kMale;
    int age_ = 0;
    QString track_image_url_;
    QString track_image_file_name_;
    QString sample_audio_url_;
    std::shared_ptr<SingerMetadata> metadata_;
    bool collected_ = false;
};

}  // namespace vynoa
