/*
 * Shows a floating note while an import runs, driven by two timers. Begin starts both: a one-shot
 * timer that reveals the panel after a delay, and a repeating one that polls the progress
 * callback. Each refresh rewrites the label, resizes the panel and places it again; End stops both
 * timers and hides it.
 */
#include "view/track/AudioImportPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vynoa {

AudioImportPanel::AudioImportPanel(QWidget* view)
    : QFrame(view),
      label_(new QLabel(this)),
      cancel_(new QPushButton(tr("取消"), this)),
      show_timer_(new QTimer(this)),
      refresh_timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("audio_import_panel"));
    setStyleSheet(QStringLiteral("#audio_import_panel{background:#2B2D30;border:1px solid #535659;border-radius:6px;}"
                                 "QLabel{color:white;}"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->addWidget(label_);
    layout->addWidget(cancel_);
    show_timer_->setSingleShot(true);
    connect(show_timer_, &QTimer::timeout, this, [this] {
        Refresh();
        show();
        raise();
    });
    refresh_timer_->setInterval(kRefreshMs);
    connect(refresh_timer_, &QTimer::timeout, this, &AudioImportPanel::Refresh);
    connect(cancel_, &QPushButton::clicked, this, &AudioImportPanel::CancelClicked);
    // The panel places itself, so it must hear of the view's resizes.
    if (view) {
        view->installEventFilter(this);
    }
    hide();
}

void AudioImportPanel::Begin(const QString& name, std::function<double()> progress) {
    name_ = name;
    progress_ = std::move(progress);
    running_ = true;
    Refresh();
    show_timer_->start(kShowAfterMs);
    refresh_timer_->start();
}

void AudioImportPanel::End() {
    running_ = false;
    // Without this stop, an import that ended within the delay would still bring up the panel.
    show_timer_->stop();
    refresh_timer_->stop();
    hide();
}

QString AudioImportPanel::Text() const {
    return label_->text();
}

void AudioImportPanel::Refresh() {
    // A missing callback counts as unknown progress. A share of 0.426 reads as 43%.
    const double share = progress_ ? progress_() : -1.0;
    label_->setText(share >= 0.0 ? tr("正在导入音频“%1”… %2%").arg(name_).arg(std::lround(share * 100.0))
                                 : tr("正在导入音频“%1”…").arg(name_));
    setAccessibleName(label_->text());
    // The size must be settled first, because Place centres by it.
    adjustSize();
    Place();
}

void AudioImportPanel::Place() {
    if (QWidget* view = parentWidget()) {
        // A panel 200 wide in a view 800 wide goes to x = 300. A view too low for panel and margin
        // puts it at y = 0.
        move((view->width() - width()) / 2, std::max(0, view->height() - height() - kMarginPx));
    }
}

bool AudioImportPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        Place();
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace vynoa
