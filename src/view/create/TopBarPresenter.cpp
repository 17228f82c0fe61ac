#include "view/create/TopBarPresenter.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "models/audio/AudioControl.h"
#include "view/common/NumberField.h"
#include "view/common/VnToast.h"
#include "view/undo/EditStep.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "view/undo/command/SongBeatEditCommand.h"
#include "view/undo/command/SongTempoEditCommand.h"
#include "view/undo/command/SongToneEditCommand.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {

// A song without a time signature counts as 4/4.
constexpr int kCommonTimeBeat = 4;

// The singing pattern a reply names, when the open work still holds it.
std::shared_ptr<SingPattern> RepliedPattern(const Work& work, const WorkRenderingResponseEvent& event) {
    return std::dynamic_pointer_cast<SingPattern>(work.GetPattern(event.GetPatternKey()));
}


// Snapshots the open work's list around `edit` in one step named as its
// command: redo puts back exactly what `edit` did. While a rendering pass
// reads the model nothing is edited (false), as for every other edit.
template <typename Command, typename Edit>
bool PushSongMarkEdit(Edit edit) {
    EditStep step;
    if (!step.Open()) {
        return false;
    }
    auto* command = new Command(step.Parent());
    command->Snapshot(true);
    edit();
    command->Snapshot(false);
    step.SetName(command->text());
    step.Commit();
    return true;
}

}  // namespace

TopBarPresenter::TopBarPresenter(TopBarContract::ViewInterface* view) : view(view) {}

void TopBarPresenter::InitSn() {
    AudioControl* control = AudioControl::GetInstance();
    connect(control, &AudioControl::PosChanged, this, [this] {
        view->RefreshTime();
        view->CheckCanPlay();
    });
    const auto refresh_state = [this] {
        view->RefreshPlayState();
        view->RefreshTime();
    };
    connect(control, &AudioControl::StateChanged, this, refresh_state);
    connect(control, &AudioControl::PlayStateChanged, this, refresh_state);
    connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, this,
            [this](const WorkRenderingResponseEvent& event) { HandleRenderingReply(event); });
    connect(control, &AudioControl::ForcePause, this, [this] { view->ForcePausePlay(); });
}

void TopBarPresenter::HandleRenderingReply(const WorkRenderingResponseEvent& event) {
    switch (event.GetType()) {
        case WorkRenderingResponseEvent::kPassEnded:
            view->CheckStartPlay();
            break;
        case WorkRenderingResponseEvent::kSingingFragmentDone:
            if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
                if (const auto pattern = RepliedPattern(*work, event)) {
                    work->ApplyConsonantLens(pattern);
                    pattern->MarkFragmentFlag(event.GetUserData());
                }
            }
            view->CheckCanPlay();
            break;
        case WorkRenderingResponseEvent::kParameterFragmentDone:
            if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
                if (const auto pattern = RepliedPattern(*work, event)) {
                    work->ApplyConsonantLens(pattern);
                }
            }
            break;
        case WorkRenderingResponseEvent::kFailed:
            view->ForcePausePlay();
            view->ShowToast(event.GetUserText(), VnToast::kError);
            break;
        default:
            // Pass started, interrupted, released, all done and the service's
            // failure notices change nothing here.
            break;
    }
}

void TopBarPresenter::CommitBpm(const QString& text) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<Tempo> first = work ? work->GetTempo(0) : nullptr;
    // With several tempo marks the field only shows the one in force.
    if (!first || work->GetTempoCount() != 1) {
        return;
    }
    bool ok = false;
    double typed = text.toDouble(&ok);
    if (!ok || !std::isfinite(typed)) {
        typed = 0.0;
    }
    // The field took the text (told when it was mended): the clamp only
    // keeps a caller's text within what a work holds. The tempo is stored as
    // a float: compared as one, a typed value that only differs from the
    // stored one below float precision is no change.
    const auto bpm = static_cast<float>(
        std::clamp(typed, static_cast<double>(WorkLimits::kMinBpm), static_cast<double>(WorkLimits::kMaxBpm)));
    if (bpm == first->GetBpm()) {
        return;
    }
    if (!PushSongMarkEdit<SongTempoEditCommand>([&work, bpm] { work->ModifyTempo(0, bpm); })) {
        view->RefreshBpm();
        return;
    }
    qDebug().noquote() << APP_LOG_LINE("LOG_CAT_CREATE", QStringLiteral("set cur bpm: ") + QString::number(bpm));
}

void TopBarPresenter::RefuseBpmEdit() {
    view->ShowToast(SeveralTemposText(), VnToast::kInfo);
}

QString TopBarPresenter::SeveralTemposText() {
    return tr("当前有多个曲速，请在曲速轨道进行修改");
}

void TopBarPresenter::SetBeat(const QString& text) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<Beat> first = work ? work->GetBeat(0) : nullptr;
    // A part that is no number keeps the signature in force.
    const std::pair<int, int> shown = first ? std::make_pair(first->GetNumerator(), first->GetDenominator())
                                            : std::make_pair(kCommonTimeBeat, kCommonTimeBeat);
    int numerator = 0;
    int denominator = 0;
    std::tie(numerator, denominator) = TakeTimeSignature(text, shown);
    if (first && (first->GetNumerator() != numerator || first->GetDenominator() != denominator)) {
        PushSongMarkEdit<SongBeatEditCommand>(
            [&work, numerator, denominator] { work->ModifyBeat(0, numerator, denominator); });
    }
    // The field shows the signature in force once the entry is taken, never
    // what was left of the typing (an emptied field, a value equal to the
    // present one, an edit the gate refused).
    view->RefreshBeat();
    qDebug().noquote() << APP_LOG_LINE("LOG_CAT_CREATE",
                                       QStringLiteral(" beat edit x: %1 y: %2").arg(numerator).arg(denominator));
}

void TopBarPresenter::RequestBeatMenu() {
    OfferMarkMenu(&Work::GetBeatCount, &TopBarContract::ViewInterface::ShowBeatMenu,
                  tr("当前有多个拍号，请在拍号轨道进行修改"));
}

void TopBarPresenter::RequestToneMenu() {
    OfferMarkMenu(&Work::GetToneCount, &TopBarContract::ViewInterface::ShowToneMenu,
                  tr("当前有多个调号，请在调号轨道进行修改"));
}

void TopBarPresenter::OfferMarkMenu(int (Work::*count)() const, void (TopBarContract::ViewInterface::*show)(),
                                    const QString& several) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const int marks = work ? ((*work).*count)() : 0;
    // A song without any such mark has nothing the menu could change.
    if (marks == 1) {
        (view->*show)();
    } else if (marks > 1) {
        view->ShowToast(several, VnToast::kInfo);
    }
}

void TopBarPresenter::SetTone(const QString& key) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // The mark the edit changes: with the one key mark of the song this is
    // the key in force from the start.
    const std::shared_ptr<Tone> current = work ? work->GetTone(0) : nullptr;
    if (!current || current->GetKey() == key) {
        return;
    }
    if (!PushSongMarkEdit<SongToneEditCommand>([&work, &key] { work->ModifyTone(0, key); })) {
        view->RefreshTone();
    }
}

}  // namespace vynoa
