/*
 * Plays sound files for PlaySoundA through one player object per process, owned by the
 * application. A call resolves the path and checks the flags and the file on the calling thread,
 * then queues play or stop onto the player's thread. play stops the current sound first, so only
 * one plays at a time; wave files use QSoundEffect, others a QMediaPlayer with its own audio
 * output. A sound that fails is only logged.
 */
#include "kit/sound.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include "platform/log.h"
#include "platform/paths.h"

namespace tarrivo::kit {

namespace {

// The one player of the process. Wave files go through QSoundEffect (low
// latency, no media backend needed); anything else through QMediaPlayer.
class SoundPlayer : public QObject {
 public:
  // The QPointer turns null once the application deletes the player; without an application this
  // gives null and PlaySoundA returns false.
  static SoundPlayer* instance() {
    static QPointer<SoundPlayer> player;
    if (!player && QCoreApplication::instance()) {
      player = new SoundPlayer(QCoreApplication::instance());
    }
    return player;
  }

  void play(const QString& file, bool loop) {
    stop();
    if (file.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
      effect_ = new QSoundEffect(this);
      // The effect is the connection's context, so the connection ends when the effect is deleted.
      connect(effect_, &QSoundEffect::statusChanged, effect_, [e = effect_, file] {
        if (e->status() == QSoundEffect::Error) cannotPlay(file, QStringLiteral("not a wave file this system plays"));
      });
      effect_->setSource(QUrl::fromLocalFile(file));
      effect_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
      effect_->play();  // starts once loaded
    } else {
      player_ = new QMediaPlayer(this);
      connect(player_, &QMediaPlayer::errorOccurred, player_,
              [file](QMediaPlayer::Error, const QString& why) { cannotPlay(file, why); });
      // The output is a child of player_, so deleting the player takes it along; that is why stop
      // only clears output_.
      output_ = new QAudioOutput(player_);
      player_->setAudioOutput(output_);
      player_->setLoops(loop ? QMediaPlayer::Infinite : 1);
      player_->setSource(QUrl::fromLocalFile(file));
      player_->play();
    }
  }

  void stop() {
    if (effect_) {
      effect_->stop();
      // The pointers are cleared at once, so playing() reports false at once, even though
      // deleteLater frees the objects only on a later event-loop pass.
      effect_->deleteLater();
      effect_ = nullptr;
    }
    if (player_) {
      player_->stop();
      player_->deleteLater();
      player_ = nullptr;
      output_ = nullptr;
    }
  }

  bool playing() const {
    // Loading counts as playing, so SND_NOSTOP refuses a sound that has started but is still
    // loading.
    if (effect_) return effect_->isPlaying() || effect_->status() == QSoundEffect::Loading;
    if (player_) return player_->playbackState() == QMediaPlayer::PlayingState;
    return false;
  }

 private:
  explicit SoundPlayer(QObject* parent) : QObject(parent) {}

  // A sound that does not play says nothing on the screen.
  static void cannotPlay(const QString& file, const QString& why) {
    platform::logWarning("sound", "cannot play " + file.toStdString() + ": " + why.toStdString());
  }

  QSoundEffect* effect_ = nullptr;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* output_ = nullptr;
};

// Runs `f` on the player's thread: PlaySoundA may be called by any thread.
template <typename F>
void onPlayerThread(SoundPlayer* p, F f) {
  // On the player's own thread f runs at once; otherwise it is queued, and the caller returns
  // before the sound starts.
  if (QThread::currentThread() == p->thread())
    f();
  else
    QMetaObject::invokeMethod(p, f, Qt::QueuedConnection);
}

}  // namespace

bool PlaySoundA(std::string_view sound, void* /*module*/, UINT flags) {
  SoundPlayer* player = SoundPlayer::instance();
  if (!player) return false;
  // An empty name or SND_PURGE stops the sound and reports true, even when nothing was playing.
  if (sound.empty() || (flags & SND_PURGE)) {
    onPlayerThread(player, [player] { player->stop(); });
    return true;
  }
  // Sound data in memory is not played: false.
  if (flags & SND_MEMORY) return false;
  const QString file = QString::fromStdString(platform::resolvePath(sound));
  const QFileInfo info(file);
  // A missing or unreadable file gives false at once, but a file that cannot be decoded is only
  // logged later, after true has been returned.
  if (!info.isFile() || !info.isReadable()) return false;
  if ((flags & SND_NOSTOP) && player->playing()) return false;
  // Flags other than SND_PURGE, SND_MEMORY, SND_NOSTOP and SND_LOOP have no effect here.
  const bool loop = (flags & SND_LOOP) != 0;
  onPlayerThread(player, [player, file, loop] { player->play(file, loop); });
  return true;
}

bool isSoundPlaying() {
  SoundPlayer* player = SoundPlayer::instance();
  return player && player->playing();
}

}  // namespace tarrivo::kit
