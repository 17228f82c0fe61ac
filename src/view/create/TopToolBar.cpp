#include "view/create/TopToolBar.h"

#include <QDebug>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "common/AtomicFileWriter.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/log/AppLogLine.h"
#include "models/module/CreateModuleService.h"
#include "models/module/TopBarModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/works/WorkServices.h"
#include "ui_TopToolBar.h"
#include "view/common/BorrowedFocus.h"
#include "view/common/ButtonKeys.h"
#include "view/common/EditorKeys.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/MenuPlace.h"
#include "view/common/MenuSetBeat.h"
#include "view/common/MenuSetTone.h"
#include "view/common/SidewaysScrollArea.h"
#include "view/common/NumberField.h"
#include "view/common/VNToolTip.h"
#include "view/common/VNToolTiper.h"
#include "view/common/VnSmLoading.h"
#include "view/common/VnToast.h"
#include "view/create/BarBeatField.h"
#include "view/create/TopBarExport.h"
#include "view/create/TopBarPresenter.h"
#include "view/midi/ExportMidiDialog.h"
#include "view/track/VolumeSetWidget.h"
#include "works/bean/Work.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {

namespace {

// The tempo field shows one decimal and takes no more.
constexpr int kBpmDecimals = 1;
constexpr char kTimeFormat[] = "mm:ss:zzz";
// The parts of a seek field, as typed.
constexpr int kMaxMinuteOrSecond = 59;
constexpr int kMaxMsec = 999;

// The bars of `work`, counted from 1: the last is the one the song's end
// stands in.
NumberRule SongBars(const Work& work) {
    return NumberRule::Range(1, work.TickToBar(work.GetDuration()) + 1);
}

// The beats of the bar starting at `tick`, counted from 0.
NumberRule BarBeats(const Work& work, int tick) {
    const std::shared_ptr<Beat> beat = work.GetBeatAtTick(tick);
    return NumberRule::Range(0, work.GetBarTicks(beat) / work.GetBeatTicks(beat) - 1);
}

// What the section being typed into takes: the minutes, seconds and
// milliseconds of the time; the bar (from 1, in the millisecond part) and
// the beat (from 0, in the seconds part) of the bar | beat read-out, as the
// open work has them (the beats of the bar typed, or else shown).
NumberRule SectionRule(const QTimeEdit* field, bool bar_and_beat) {
    const bool first = field->currentSection() == QDateTimeEdit::MSecSection;
    const auto* bar_field = qobject_cast<const BarBeatField*>(field);
    if (bar_and_beat && bar_field) {
        if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
            const NumberRule bars = SongBars(*work);
            if (first) {
                return bars;
            }
            const double bar = NumberRule::Read(bar_field->TypedBar()).value_or(field->time().msec());
            return BarBeats(*work, work->BarToTick(static_cast<int>(bars.Mend(bar)) - 1));
        }
    }
    if (first) {
        return NumberRule::Range(bar_and_beat ? 1 : 0, kMaxMsec);
    }
    return NumberRule::Range(0, kMaxMinuteOrSecond);
}

void TellRefusedSectionKeys(QTimeEdit* field, bool bar_and_beat) {
    if (auto* line = field->findChild<QLineEdit*>()) {
        TellRefusedKeys(line, [field, bar_and_beat] { return SectionRule(field, bar_and_beat).Message(); });
    }
}

void SetUpTimeField(QTimeEdit* field, const QString& format, QTime initial) {
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setDisplayFormat(format);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setTime(initial);
    field->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // The text barely fits: while the field has the focus it scrolls to
    // keep the cursor at its end in view, and it would keep that scroll once
    // left, the first digit cut off. Left, it shows from its start again.
    if (auto* line = field->findChild<QLineEdit*>()) {
        QObject::connect(field, &QAbstractSpinBox::editingFinished, line, [field, line] {
            if (!field->hasFocus()) {
                line->setCursorPosition(0);
            }
        });
    }
    // A spin box keeps Return for itself (a shortcut never sees it): the
    // event filter takes the focus away on Return instead.
}

// The field keeps what it shows when `time` is beyond it (24 hours or more,
// a bar number above 999).
void ShowTime(QTimeEdit* field, QTime time) {
    if (time.isValid()) {
        field->setTime(time);
    }
}

}  // namespace

TopToolBar::TopToolBar(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TopToolBar>()) {
    ui_->setupUi(this);
    KeepEndsInSight();
    presenter_ = std::make_unique<TopBarPresenter>(this);
    presenter_->InitSn();
    ui_->tool_container->installEventFilter(this);
    if (UserAccount::GetInstance()->GetChatterList().isEmpty()) {
        ui_->chat_btn->hide();
    }
}

void TopToolBar::KeepEndsInSight() {
    // The middle: the transport and the read-outs, the tempo, metre and key.
    QHBoxLayout* bar = ui_->horizontalLayout_2;
    const int at = bar->indexOf(ui_->tool_center_wdiget_);
    auto* middle = new QWidget();
    middle->setObjectName(QStringLiteral("tool_middle_row"));
    auto* row = new QHBoxLayout(middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(bar->spacing());
    for (QWidget* part : {ui_->tool_center_wdiget_, ui_->widget}) {
        bar->removeWidget(part);
        row->addWidget(part);
    }
    auto* scroll = new SidewaysScrollArea(middle);
    scroll->setObjectName(QStringLiteral("tool_middle_scroll"));
    bar->insertWidget(at, scroll);
}

TopToolBar::~TopToolBar() {
    for (QObject* watched : FilteredWidgets()) {
        watched->removeEventFilter(this);
    }
    presenter_.reset();
}

QList<QObject*> TopToolBar::FilteredWidgets() const {
    return {ui_->tool_container, ui_->time_control_, ui_->beat_control,
            ui_->bpm_edit,       ui_->beat_edit,     ui_->tone_edit};
}

void TopToolBar::InitView() {
    auto* space = new QShortcut(this);
    space->setKeys(EditorKeys::Bindings(EditorCommand::kPlayPause));
    space->setContext(Qt::WindowShortcut);
    connect(space, &QShortcut::activated, ui_->play_or_pause_btn_, &QPushButton::click);

    AudioControl* control = AudioControl::GetInstance();
    connect(control, &AudioControl::ExportAudio, this, &TopToolBar::ExportAudio);
    connect(ui_->export_btn_, &QPushButton::clicked, this, &TopToolBar::ExportAudio);
    connect(control, &AudioControl::ExportMidi, this, &TopToolBar::ExportMidi);

    TopBarModuleService* top_bar = TopBarModuleService::GetInstance();
    connect(top_bar, &TopBarModuleService::SingerDockShowOrHide, ui_->singer_widget_switch_, &QCheckBox::setChecked);
    connect(top_bar, &TopBarModuleService::ChatDockShowOrHide, ui_->chat_btn, &QPushButton::setChecked);
    connect(ui_->chat_btn, &QPushButton::clicked, this,
            [this] { emit CreateModuleService::GetInstance()->SnShowOrHideChatDock(ui_->chat_btn->isChecked()); });

    new VNToolTiper(ui_->play_or_pause_btn_, VNToolTip::kAtOnce, tr("播放/暂停"), tr("空格"));
    new VNToolTiper(ui_->stop_btn_, VNToolTip::kAtOnce, tr("停止"), QString());
    new VNToolTiper(ui_->metronome_btn, VNToolTip::kAtOnce, tr("节拍器"), QString());
    new VNToolTiper(ui_->loop_btn_, VNToolTip::kAtOnce, tr("循环"), QString());
    new VNToolTiper(ui_->flag_btn_, VNToolTip::kAtOnce, tr("上次播放位置"), QString());
    new VNToolTiper(ui_->ai_loading_btn, VNToolTip::kAtOnce, tr("合成渲染loading"), QString());

    UndoModuleService* undo = UndoModuleService::GetInstance();
    ui_->undo_btn_->setEnabled(false);
    ui_->redo_btn_->setEnabled(false);
    connect(ui_->undo_btn_, &QPushButton::clicked, undo, &UndoModuleService::Undo);
    connect(ui_->redo_btn_, &QPushButton::clicked, undo, &UndoModuleService::Redo);
    connect(undo, &UndoModuleService::CanUndoChanged, this, &TopToolBar::SlUndoStateChanged);
    connect(undo, &UndoModuleService::CanRedoChanged, this, &TopToolBar::SlRedoStateChanged);

    // Minutes, seconds and milliseconds; the hours are neither shown nor read.
    SetUpTimeField(ui_->time_control_, QString::fromLatin1(kTimeFormat), QTime(0, 0, 0, 0));
    TellRefusedSectionKeys(ui_->time_control_, false);
    ui_->time_control_->installEventFilter(this);
    // The millisecond section carries the bar number, the seconds the beat.
    SetUpTimeField(ui_->beat_control, QStringLiteral("zzz | ss"), QTime(0, 0, 0, 1));
    TellRefusedSectionKeys(ui_->beat_control, true);
    ui_->beat_control->installEventFilter(this);
    // The fields' boxes, and the row holding them, are as wide as the form
    // makes them, or as the fields' whole text needs in the font in use
    // where that is more: a field narrower than its text scrolls it while it
    // has the focus, the caret at its end, and cuts its first digit.
    for (QWidget* box : {ui_->widget_5, ui_->widget_4, ui_->time_container}) {
        box->setFixedWidth(std::max(box->minimumWidth(), box->layout()->sizeHint().width()));
    }

    ui_->bpm_edit->setContextMenuPolicy(Qt::NoContextMenu);
    // The field shows and reads the tempo with a decimal point whatever the
    // system's language; what is typed past the range is told.
    bpm_field_ = new NumberField(ui_->bpm_edit, NumberRule::Range(WorkLimits::kMinBpm, WorkLimits::kMaxBpm, kBpmDecimals));
    ui_->bpm_edit->installEventFilter(this);
    RefreshBpm();

    // The time signature and the key open their menus on a click, and on
    // Return or Enter once Tab has reached them; the signature is typed
    // into only after "自定义" (read-only until then). Return in the typed
    // signature ends the entry (the event filter).
    ui_->beat_edit->setContextMenuPolicy(Qt::NoContextMenu);
    ui_->beat_edit->setInputMask(QStringLiteral("##/##"));
    TellRefusedTimeSignatureKeys(ui_->beat_edit);
    ui_->beat_edit->installEventFilter(this);
    ui_->beat_edit->setReadOnly(true);
    RefreshBeat();

    ui_->tone_edit->setContextMenuPolicy(Qt::NoContextMenu);
    ui_->tone_edit->installEventFilter(this);
    RefreshTone();
    for (QWidget* read_out : {static_cast<QWidget*>(ui_->beat_edit), static_cast<QWidget*>(ui_->tone_edit)}) {
        KeyboardFocusStyle::TakeReadOutFocus(read_out);
    }

    master_fader_ = new VolumeSetWidget(nullptr, nullptr, nullptr);
    ui_->horizontalLayout_13->addWidget(master_fader_);
    connect(control, &AudioControl::RmsChanged, this, &TopToolBar::OnLevels);
    // Tab goes through the bar as it is seen: the key, the master volume,
    // "导出".
    setTabOrder(ui_->tone_edit, master_fader_);
    setTabOrder(master_fader_, ui_->export_btn_);

    // Return presses the button Tab has reached; Space stays the window's
    // play key.
    ReturnClicksAll(this);
}

void TopToolBar::InitConnect() {
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        ui_->loop_btn_->setChecked(work->IsLoop());
        ui_->flag_btn_->setChecked(work->IsLastPlay());
    }
}

// ---- Read-outs ----

void TopToolBar::RefreshTime() {
    AudioControl* control = AudioControl::GetInstance();
    const double s = control->play_pos();
    const int h = static_cast<int>(s / 3600);
    const int m = static_cast<int>((s - 3600.0 * h) / 60);
    const int sec = static_cast<int>(s - 3600.0 * h - 60.0 * m);
    const int ms = static_cast<int>(std::fmod(std::trunc(1000.0 * s), 1000.0));
    ShowTime(ui_->time_control_, QTime(h, m, sec, ms));

    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (work) {
        const int t = control->play_pos_tick();
        const std::shared_ptr<Beat> beat = work->GetBeatAtTick(t);
        const int start = work->GetBeatTick(beat);
        const int bar_ticks = work->GetBarTicks(beat);
        const int beat_ticks = work->GetBeatTicks(beat);
        const int bars = (t - start) / bar_ticks;
        const int beat_index = (t - start - bars * bar_ticks) / beat_ticks;
        const int first_bar = beat ? beat->GetBar() : 0;
        ShowTime(ui_->beat_control, QTime(0, 0, beat_index, bars + first_bar + 1));
    }
    RefreshTone();
    RefreshBeat();
    RefreshBpm();
}

void TopToolBar::RefreshBpm() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    if (const std::shared_ptr<Tempo> tempo = work->GetTempoAtTick(AudioControl::GetInstance()->play_pos_tick())) {
        ui_->bpm_edit->setText(QString::number(tempo->GetBpm(), 'f', 1));
    }
    // With several tempo marks the field only shows the tempo in force: it
    // is read-only and drawn dimmed, says why (its tool tip, and a toast when
    // clicked) and still takes the focus from a click, so that what is typed
    // next goes to it and is ignored there instead of reaching the editor's
    // single-key shortcuts. It stays out of the Tab chain.
    const bool editable = work->GetTempoCount() == 1;
    ui_->bpm_edit->setEnabled(true);
    ui_->bpm_edit->setReadOnly(!editable);
    ui_->bpm_edit->setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
    ui_->bpm_edit->setToolTip(editable ? QString() : TopBarPresenter::SeveralTemposText());
}

void TopToolBar::RefreshBeat() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    const std::shared_ptr<Beat> beat = work->GetBeatAtTick(AudioControl::GetInstance()->play_pos_tick());
    if (!beat) {
        return;
    }
    QString numerator = QString::number(beat->GetNumerator());
    QString denominator = QString::number(beat->GetDenominator());
    if (numerator.size() == 1) {
        numerator.prepend(QLatin1Char(' '));
    }
    if (denominator.size() == 1) {
        denominator.append(QLatin1Char(' '));
    }
    ui_->beat_edit->setText(numerator + QLatin1Char('/') + denominator);
}

void TopToolBar::RefreshTone() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    if (const std::shared_ptr<Tone> tone = work->GetToneAtTick(AudioControl::GetInstance()->play_pos_tick())) {
        ui_->tone_edit->setText(tone->GetKey());
    }
}

void TopToolBar::RefreshPlayState() {
    const bool playing = AudioControl::GetInstance()->is_play();
    ui_->time_control_->setEnabled(!playing);
    ui_->beat_control->setEnabled(!playing);
    ui_->bpm_edit->setEnabled(!playing);
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        ui_->loop_btn_->setChecked(work->IsLoop());
        ui_->flag_btn_->setChecked(work->IsLastPlay());
    }
}

// ---- Starting and holding the engine ----

void TopToolBar::CheckStartPlay() {
    AudioControl* control = AudioControl::GetInstance();
    if (!control->is_play()) {
        return;
    }
    if (!ui_->ai_loading_btn->IsLoadingEnabled() || control->IsPlayPosRendered()) {
        control->Play();
    } else {
        ui_->ai_loading_btn->StartAnimation();
    }
}

void TopToolBar::CheckCanPlay() {
    AudioControl* control = AudioControl::GetInstance();
    if (!ui_->ai_loading_btn->IsLoadingEnabled() || !control->is_play()) {
        return;
    }
    const bool rendered = control->IsPlayPosRendered();
    const bool playing = control->IsPlaying();
    if (rendered && !playing) {
        ui_->ai_loading_btn->StopAnimation();
        control->Play();
    } else if (!rendered && playing) {
        // The play intent stays: the button keeps its pause look and the
        // next rendered fragment resumes.
        ui_->ai_loading_btn->StartAnimation();
        control->Pause();
    }
}

void TopToolBar::ForcePausePlay() {
    if (!AudioControl::GetInstance()->is_play()) {
        return;
    }
    if (ui_->play_or_pause_btn_->isChecked()) {
        ui_->play_or_pause_btn_->click();
    } else {
        // Playback was started elsewhere: a click would start it again.
        on_play_or_pause_btn__clicked(false);
    }
}

// ---- Buttons ----

void TopToolBar::on_play_or_pause_btn__clicked(bool checked) {
    ClearEditFocus();
    AudioControl* control = AudioControl::GetInstance();
    if (checked) {
        control->Seek(ui_->flag_btn_->isChecked() ? control->seek_pos() : control->play_pos());
        control->StartPlayback();
    } else {
        ui_->ai_loading_btn->StopAnimation();
        control->Pause();
        control->SetPlayState(false);
    }
}

void TopToolBar::on_stop_btn__clicked() {
    ClearEditFocus();
    AudioControl* control = AudioControl::GetInstance();
    if (!control->is_play()) {
        return;
    }
    ForcePausePlay();
    control->Stop();
}

void TopToolBar::on_loop_btn__clicked(bool checked) {
    ClearEditFocus();
    AudioControl::GetInstance()->SetLoopEnabled(checked);
}

void TopToolBar::on_flag_btn__clicked(bool checked) {
    ClearEditFocus();
    AudioControl::GetInstance()->SetFlagEnabled(checked);
}

void TopToolBar::on_metronome_btn_clicked(bool checked) {
    ClearEditFocus();
    if (checked) {
        AudioControl::GetInstance()->StartMetronome();
    } else {
        AudioControl::GetInstance()->StopMetronome();
    }
}

void TopToolBar::on_singer_widget_switch__clicked() {
    emit CreateModuleService::GetInstance()->SnShowOrHideSingerDock(ui_->singer_widget_switch_->isChecked());
}

void TopToolBar::on_singer_widget_switch__stateChanged(int) {
    ClearEditFocus();
}

void TopToolBar::SlUndoStateChanged(bool can_undo) {
    ui_->undo_btn_->setEnabled(can_undo);
}

void TopToolBar::SlRedoStateChanged(bool can_redo) {
    ui_->redo_btn_->setEnabled(can_redo);
}

// ---- Export ----

void TopToolBar::ExportAudio() {
    ForcePausePlay();
    AudioControl::GetInstance()->InterruptRendering();
    TopBarExport::OpenAudioDialog(this);
}

void TopToolBar::ExportMidi() {
    ForcePausePlay();
    AudioControl::GetInstance()->InterruptRendering();
    if (!TopBarExport::HasExportableNotes()) {
        ShowToast(tr("未找到有效数据"), VnToast::kNotice);
        return;
    }
    QString file_name;
    QString save_path;
    if (!TopBarExport::AskMidiTarget(&file_name, &save_path)) {
        return;
    }
    TopBarExport::ExportMidiFile(ExportMidiDialog::ExportPath(file_name, save_path), this,
                                 [this](bool written, const QString& reason) {
                                     if (written) {
                                         ShowToast(tr("导出成功"), VnToast::kSuccess);
                                     } else {
                                         ShowToast(AtomicFileWriter::WithReason(tr("导出失败"), reason),
                                                   VnToast::kError | VnToast::kUntilClosed);
                                     }
                                 });
}

// ---- Master level ----

void TopToolBar::OnLevels(int id, float left, float right) {
    if (master_node_id_ < 0) {
        master_node_id_ = AudioBridge::GetInstance()->GetMasterNodeId();
    }
    if (id == master_node_id_) {
        master_fader_->SetRms(left, right);
    }
}

// ---- Fields ----

void TopToolBar::ClearEditFocus() {
    for (QWidget* field : {static_cast<QWidget*>(ui_->bpm_edit), static_cast<QWidget*>(ui_->time_control_),
                           static_cast<QWidget*>(ui_->beat_control), static_cast<QWidget*>(ui_->beat_edit)}) {
        if (field->hasFocus()) {
            field->clearFocus();
        }
    }
}

void TopToolBar::SeekTyped(double seconds) {
    AudioControl* control = AudioControl::GetInstance();
    const double before = control->play_pos();
    control->Seek(seconds);
    if (control->play_pos() != before) {
        emit TopBarModuleService::GetInstance()->SnPlayPositionTyped();
    }
}

void TopToolBar::CommitTimeField() {
    const QTime time = ui_->time_control_->time();
    const double seconds = time.minute() * 60 + time.second() + time.msec() / 1000.0;
    // The seek stops at the song's end; a time past it is told, and the
    // field shows the end once the position is back.
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        const double end = work->TickToTime(work->GetDuration());
        if (seconds > end) {
            const QString last = QTime(0, 0).addMSecs(static_cast<int>(end * 1000)).toString(QString::fromLatin1(kTimeFormat));
            VnToast::GetInstance()->ShowToast(VnToast::kInfo,
                                              tr("时间调节范围为：00:00:000~%1").arg(last));
        }
    }
    SeekTyped(seconds);
    qDebug().noquote() << APP_LOG_LINE("LOG_CAT_CREATE",
                                       QStringLiteral(" time control seek pos: ") + QString::number(seconds));
}

void TopToolBar::CommitBeatField() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    // The bar (counted from 1) within the song, the beat (from 0) within
    // its bar, as typed ("3" is bar 3): one past them is told and taken at
    // the nearest, a section left without a number is told and keeps what
    // the field showed.
    BarBeatField* field = ui_->beat_control;
    const QString typed_bar = field->TypedBar();
    const QString typed_beat = field->TypedBeat();
    // What the field showed before this typing (it keeps its value while
    // the text is unfinished).
    const QTime time = field->time();
    field->interpretText();
    const NumberRule bars = SongBars(*work);
    const int bar = static_cast<int>(TakeNumber(bars, typed_bar, bars.Mend(time.msec()))) - 1;
    const int tick = work->BarToTick(bar);
    const int beat_ticks = work->GetBeatTicks(work->GetBeatAtTick(tick));
    const NumberRule beats = BarBeats(*work, tick);
    const int beat_index = static_cast<int>(TakeNumber(beats, typed_beat, beats.Mend(time.second())));
    const double seconds = work->TickToTime(tick + beat_ticks * beat_index);
    SeekTyped(seconds);
    // What was taken, also when the position stays where it was.
    RefreshTime();
    qDebug().noquote() << APP_LOG_LINE("LOG_CAT_CREATE",
                                       QStringLiteral(" beat control seek pos: ") + QString::number(seconds));
}

void TopToolBar::ShowBeatMenu() {
    auto* menu = new MenuSetBeat(this);  // deletes itself when it closes
    connect(menu, &MenuSetBeat::SelectBeat, presenter_.get(), &TopBarPresenter::SetBeat);
    bool custom = false;
    connect(menu, &MenuSetBeat::StartCustom, menu, [&custom] { custom = true; });
    const QPointer<TopToolBar> alive(this);
    // Under the field, whether a click or Return opened it.
    menu->exec(MenuPlaceUnder(ui_->beat_edit));
    if (custom && alive) {
        // Once the menu is gone, which takes the focus back when it closes.
        // What is typed replaces the whole signature shown; committed on
        // Return or when the field loses the focus, which closes it again.
        ui_->beat_edit->setReadOnly(false);
        ui_->beat_edit->setFocus(Qt::OtherFocusReason);
        ui_->beat_edit->selectAll();
    }
}

void TopToolBar::ShowToneMenu() {
    auto* menu = new MenuSetTone(this);  // deletes itself when it closes
    connect(menu, &MenuSetTone::SetTone, presenter_.get(), &TopBarPresenter::SetTone);
    menu->exec(MenuPlaceUnder(ui_->tone_edit));
}

bool TopToolBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusOut:
            // A popup (the time-signature menu opened from the field being
            // typed in) only borrows the focus: nothing is committed.
            if (IsFocusBorrowed(*static_cast<QFocusEvent*>(event))) {
                break;
            }
            // Nor when the window goes (hidden, closed, being deleted): what
            // a close left typed is dropped, and nothing is told into a
            // window on its way out.
            if (window()->isHidden()) {
                break;
            }
            if (watched == ui_->time_control_) {
                CommitTimeField();
            } else if (watched == ui_->beat_control) {
                CommitBeatField();
            } else if (watched == ui_->bpm_edit && !ui_->bpm_edit->isReadOnly()) {
                bpm_field_->Take();
                presenter_->CommitBpm(ui_->bpm_edit->text());
            } else if (watched == ui_->beat_edit && !ui_->beat_edit->isReadOnly()) {
                presenter_->SetBeat(ui_->beat_edit->text());
                ui_->beat_edit->setReadOnly(true);
            }
            break;
        case QEvent::MouseButtonRelease:
            // The time-signature field is read-only but for custom entry.
            // The tempo field is read-only while the song has several
            // tempos.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
                break;
            }
            if (watched == ui_->beat_edit) {
                presenter_->RequestBeatMenu();
            } else if (watched == ui_->tone_edit) {
                presenter_->RequestToneMenu();
            } else if (watched == ui_->bpm_edit && ui_->bpm_edit->isReadOnly()) {
                presenter_->RefuseBpmEdit();
            }
            break;
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::InsertParagraphSeparator)) {
                break;
            }
            if (watched == ui_->tone_edit || (watched == ui_->beat_edit && ui_->beat_edit->isReadOnly())) {
                // Return on a read-out that Tab reached: its menu.
                if (watched == ui_->tone_edit) {
                    presenter_->RequestToneMenu();
                } else {
                    presenter_->RequestBeatMenu();
                }
                return true;
            }
            if (watched == ui_->time_control_ || watched == ui_->beat_control || watched == ui_->beat_edit) {
                static_cast<QWidget*>(watched)->clearFocus();
                return watched == ui_->beat_edit;
            }
            break;
        case QEvent::MouseButtonPress:
            if (watched == ui_->tool_container) {
                ClearEditFocus();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vynoa
