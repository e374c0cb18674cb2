// The sound page: a switch and a file per event, a chooser per file and a
// preview of the file last chosen or entered.
#include "config/plan/soundpage.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "config/plan/planfields.h"
#include "core/text/pub.h"
#include "kit/opendialog.h"
#include "kit/sound.h"
#include "platform/paths.h"

namespace tarrivo::config {

namespace {

using namespace widgets;

// The sound page's controls, in the order of core::kPlanSounds.
struct SoundControls {
  // Names of the check box and line edit for one sound. Only the table position ties a row to its
  // entry in core::kPlanSounds; the names do not.
  const char* check;
  const char* file;
};
// Entry i here, switches_[i], files_[i], grid row i and element i of load's and choices' arrays
// all describe the same sound. Reordering this table without core::kPlanSounds would put each file
// under another event's switch.
constexpr SoundControls kSoundControls[core::kPlanSoundCount] = {
    {"chkSOn", "edtSon"},
    {"chkSoff", "edtSoff"},
    {"chkSautoH", "edtSautoH"},
    {"chkSMail", "edtSmail"},
    {"chksIdle", "edtSidle"},
    {"chkSnostream", "edtSnostream"},
    {"chkSnowExpire", "edtSnowExpire"},
    {"chkSdayExpire", "edtSdayExpire"},
    {"chkSmonExpire", "edtSmonExpire"},
};

}  // namespace

TSoundPage::TSoundPage(TPageHost& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName("soundPage");
  // The default player starts the sound asynchronously and without waiting, so a preview never
  // blocks the page. Tests assign their own `play` after construction.
  play = [](const QString& file) { kit::PlaySoundA(s(file), nullptr, kit::SND_ASYNC | kit::SND_NOWAIT); };
  auto* col = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (std::size_t i = 0; i < core::kPlanSoundCount; ++i) {
    const int row = static_cast<int>(i);
    switches_[i] = checkBox(this, kSoundControls[i].check);
    files_[i] = lineEdit(this, kSoundControls[i].file);
    // Focusing or clicking a file field makes its text the preview file (see eventFilter), so the
    // preview follows the field the user last touched.
    files_[i]->installEventFilter(this);
    // The chooser is named "btnChoose" plus the file field's name without its first three
    // characters, so "edtSon" gives "btnChooseSon".
    auto* choose = button(this, QString("btnChoose%1").arg(kSoundControls[i].file + 3));
    choose->setText(QStringLiteral("..."));
    choose->setMaximumWidth(32);
    // The row is captured by value, so each chooser writes only its own file field.
    connect(choose, &QPushButton::clicked, this, [this, row] { this->choose(row); });
    grid->addWidget(switches_[i], row, 0);
    grid->addWidget(files_[i], row, 1);
    grid->addWidget(choose, row, 2);
  }
  // Only the file column takes extra width; the switch and the "..." button keep their own sizes.
  grid->setColumnStretch(1, 1);
  col->addLayout(grid);
  auto* previewRow = new QHBoxLayout;
  Label91 = label(this, "Label91");
  auto* playButton = button(this, "SpeedButton29");
  connect(playButton, &QPushButton::clicked, this, &TSoundPage::SpeedButton29Click);
  previewRow->addWidget(Label91, 1);
  previewRow->addWidget(playButton);
  col->addLayout(previewRow);
  col->addStretch();
  addPlanBackButton(frame_, this, "btnSoundBack");
}

// Entry i of `sounds` fills row i. The text is shown as stored, with no trimming, unlike choices.
void TSoundPage::load(const std::array<core::PlanSoundChoice, core::kPlanSoundCount>& sounds) {
  for (std::size_t i = 0; i < core::kPlanSoundCount; ++i) {
    switches_[i]->setChecked(sounds[i].on);
    files_[i]->setText(q(sounds[i].file));
  }
}

std::array<core::PlanSoundChoice, core::kPlanSoundCount> TSoundPage::choices() const {
  std::array<core::PlanSoundChoice, core::kPlanSoundCount> out;
  for (std::size_t i = 0; i < core::kPlanSoundCount; ++i)
    out[i] = {switches_[i]->isChecked(), core::Trim(s(files_[i]->text()))};
  return out;
}

void TSoundPage::setPreviewFile(const QString& file) {
  preview_ = file;
  // The file name without its folder (a stored name may use backslashes).
  QString name = file;
  // Backslashes become slashes so QFileInfo strips the folder on any platform: "sound\on.wav"
  // shows as "on.wav". preview_ still keeps the full text.
  name.replace('\\', '/');
  Label91->setText(frame_.Tip(13) + ":" + QFileInfo(name).fileName());
}

bool TSoundPage::eventFilter(QObject* watched, QEvent* event) {
  // Both focus-in and mouse press count, so clicking a field that already has focus still updates
  // the preview.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
    if (auto* e = qobject_cast<QLineEdit*>(watched)) setPreviewFile(e->text());
  // The event is always passed on; the filter only watches and never consumes.
  return QObject::eventFilter(watched, event);
}

void TSoundPage::choose(int index) {
  // The dialog starts in the resolved "sound" folder and offers only .wav files.
  const QString dir = q(platform::resolvePath("sound"));
  const QString file = kit::OpenFileDialog(dir, frame_.Tip(12) + "(*.wav)|*.wav", frame_.hostWindow());
  // A cancelled dialog returns an empty name, and then the field and the preview stay as they
  // were.
  if (file.isEmpty()) return;
  files_[static_cast<std::size_t>(index)]->setText(file);
  setPreviewFile(file);
}

void TSoundPage::SpeedButton29Click() {
  const QString trimmed = preview_.trimmed();
  // Existence is checked on the resolved path, but `play` receives the trimmed text as entered. An
  // empty or missing file gives the notice instead of a sound.
  if (!trimmed.isEmpty() && QFileInfo::exists(q(platform::resolvePath(s(trimmed))))) {
    play(trimmed);
    return;
  }
  frame_.notice(frame_.Tip(19), frame_.Word(toolboxwords::AttentionCaption));
}

}  // namespace tarrivo::config
