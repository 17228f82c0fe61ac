/*
 * Moves singers from the catalogue to the view, and one singer's star into the saved id list. The
 * singer object's own flag decides the direction: the update reads it and makes the saved list
 * agree, so the flag must already hold its new value when the update is called.
 */
#include "view/singer/SingerListWidgetPresenter.h"

#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"

namespace vynoa {

SingerListWidgetPresenter::SingerListWidgetPresenter(SingerListContract::ViewInterface* view, QObject* parent)
    : SingerListContract::PresenterInterface(parent), view_(view) {}

void SingerListWidgetPresenter::InitData() {
    view_->ShowSingerList(SingerCenter::GetInstance()->GetSingerList());
}

void SingerListWidgetPresenter::UpdateCollectState(QString singer_id) {
    const std::shared_ptr<AISinger> singer = SingerCenter::GetInstance()->GetSingerById(singer_id);
    if (!singer) {
        return;
    }
    ModelProvider* settings = ModelProvider::GetInstance();
    QStringList collected = settings->GetStringListValue(SingerCenter::kCollectGroup, SingerCenter::kCollectKey);
    if (singer->IsCollected()) {
        if (collected.contains(singer_id)) {
            return;
        }
        // The branch below edits and tests in one step, as removeOne gives false when the id was
        // absent.
        collected.append(singer_id);
    } else if (!collected.removeOne(singer_id)) {
        return;
    }
    settings->SetValue(SingerCenter::kCollectGroup, SingerCenter::kCollectKey, collected);
}

}  // namespace vynoa
