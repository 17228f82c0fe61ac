/*
 * Lets one synthesis server be picked from a fetched list and points rendering at it. The
 * constructor connects to the provider hub and then requests the list; the reply builds one row
 * widget per server. A row reports a change of its check mark with its server record, and the
 * handler keeps the single choice in selected_server_. Confirming turns that choice into catalogue
 * singers and an endpoint event for rendering, in that order, then closes the dialog.
 */
#include "view/developer/InternalServerSelDialog.h"

#include <QListWidgetItem>

#include "models/events/WorkRenderingRequestEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "ui_InternalServerSelDialog.h"
#include "view/common/AccessibleRows.h"
#include "view/common/DialogSetUp.h"
#include "view/developer/ItemInternalServer.h"

namespace vynoa {

namespace {

constexpr int kRowWidth = 340;
constexpr int kRowHeight = 96;

// The endpoint of a service the server has, under its request key.
void AddEndpoint(WorkRenderingRequestEvent* event, const char* key, const std::shared_ptr<DebugServiceInfo>& service) {
    // Without the service its key is left out of the event altogether, rather than sent with an
    // empty value.
    if (service) {
        event->AddParam(QString::fromLatin1(key), QVariant(service->GetEndpoint()));
    }
}

// The model id when the text is not empty.
void SetIfGiven(const QString& id, AISinger* singer, void (AISinger::*set)(QString)) {
    // An empty id skips the setter, so the singer keeps its unset model id and rendering uses the
    // font.
    if (!id.isEmpty()) {
        (singer->*set)(id);
    }
}

}  // namespace

InternalServerSelDialog::InternalServerSelDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::InternalServerSelDialog>()) {
    ui_->setupUi(this);
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)->Title(ui_->label)->Default(ui_->post_bt);
    ui_->list_view->setAccessibleName(ui_->tips1_text->text());
    ui_->list_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_->list_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(ui_->post_bt, &QPushButton::clicked, this, &InternalServerSelDialog::onPost);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &InternalServerSelDialog::onCancel);

    ModelProvider* hub = ModelProvider::GetInstance();
    // With the dialog as context object, the connection ends when the dialog is destroyed, so a
    // late reply can't reach a deleted one.
    connect(hub, &ModelProvider::SnRepInternalRenderingServerSuccessByNet, this,
            [this](QList<std::shared_ptr<DebugServerInfo>> list) { FillServerList(list); });
    // A failed list leaves the dialog as it is: only "取消" leads out.
    connect(hub, &ModelProvider::SnRepInternalRenderingServerFailByNet, this, [](QString) {});
    // Emitted after both connections are made, so that even a reply delivered during the emit is
    // received.
    emit hub->SnReqInternalRenderingServerByNet();
}

InternalServerSelDialog::~InternalServerSelDialog() = default;

void InternalServerSelDialog::FillServerList(const QList<std::shared_ptr<DebugServerInfo>>& list) {
    for (const std::shared_ptr<DebugServerInfo>& server : list) {
        if (!server) {
            continue;
        }
        // Created without a list, so that the size and flags are set before the item goes in;
        // addItem then hands it to the list, which owns it.
        auto* item = new QListWidgetItem(nullptr, 0);
        auto* row = new ItemInternalServer(server, ui_->list_view);
        item->setSizeHint(QSize(kRowWidth, kRowHeight));
        // The rows take the clicks; the list neither selects nor highlights.
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        ui_->list_view->addItem(item);
        // Works only for an item already in the list, hence after addItem.
        ui_->list_view->setItemWidget(item, row);
        AccessibleRows::ReadAsShown(item, row);
        connect(row, &ItemInternalServer::SlInternalItemCheck, this, &InternalServerSelDialog::OnListItemChecked);
    }
}

void InternalServerSelDialog::OnListItemChecked(std::shared_ptr<DebugServerInfo> check_item_ptr) {
    if (selected_server_) {
        for (int i = 0; i < ui_->list_view->count(); ++i) {
            auto* row = qobject_cast<ItemInternalServer*>(ui_->list_view->itemWidget(ui_->list_view->item(i)));
            // Rows are matched by the identity of the shared record, not by its contents.
            if (row && row->GetServerInfo() == selected_server_) {
                // Unchecking the row comes back here with its record and
                // clears the choice; the new one is taken below.
                selected_server_->SetChecked(false);
                // Must follow the change to the record: the nested call reads IsChecked() from it
                // and resets selected_server_, which may therefore be null once this returns.
                row->SetItemChecked(false);
                break;
            }
        }
    }
    // Example: with A chosen, checking B unchecks A above, then stores B. Unchecking A itself
    // arrives with an unchecked record and leaves no choice.
    selected_server_ = check_item_ptr && check_item_ptr->IsChecked() ? check_item_ptr : nullptr;
}

void InternalServerSelDialog::onPost() {
    if (!selected_server_) {
        return;
    }
    WorkRenderingRequestEvent event(WorkRenderingRequestEvent::kChangeUrl);
    AddEndpoint(&event, "base_meta_url", selected_server_->GetMeta0());
    AddEndpoint(&event, "addition_meta_url", selected_server_->GetMeta1());
    AddEndpoint(&event, "wave_url", selected_server_->GetWave());
    // The singers go in before the event is emitted, so code that handles the event directly
    // already finds them in the catalogue.
    AddServerSingers();
    emit ModelProvider::GetInstance()->SnReqRenderingByWorkRendering(event);
    accept();
}

void InternalServerSelDialog::onCancel() {
    reject();
}

void InternalServerSelDialog::AddServerSingers() {
    // This method is public and can be called before a server is chosen.
    if (!selected_server_) {
        return;
    }
    const QList<std::shared_ptr<DebugSingerInfo>> singers = selected_server_->GetSingers();
    for (int i = 0; i < singers.size(); ++i) {
        const std::shared_ptr<DebugSingerInfo>& info = singers.at(i);
        if (!info) {
            continue;
        }
        auto singer = std::make_shared<AISinger>();
        // The index counts skipped null entries too: for source "x" and a list whose second entry
        // is null, the ids are x_0 and x_2. The same server and list give the same ids each time.
        singer->SetId(selected_server_->GetSource() + QLatin1Char('_') + QString::number(i));
        singer->SetName(info->GetName());
        // Rendering falls back on the font wherever a model id is empty.
        singer->SetFont(info->GetName());
        // Each part of the configuration may be absent on its own; a singer with only a wave part
        // gets just its wave id, and the other ids stay unset.
        if (const std::shared_ptr<DebugSingerConf> conf = info->GetConf()) {
            if (const auto meta0 = conf->GetMeta0()) {
                SetIfGiven(meta0->GetPhone(), singer.get(), &AISinger::SetPhoneAlignFontId);
                SetIfGiven(meta0->GetPitch(), singer.get(), &AISinger::SetPitchFontId);
            }
            if (const auto meta1 = conf->GetMeta1()) {
                SetIfGiven(meta1->GetEnergy(), singer.get(), &AISinger::SetEnergyFontId);
            }
            if (const auto wave = conf->GetWave()) {
                SetIfGiven(wave->GetWave(), singer.get(), &AISinger::SetWaveFontId);
            }
        }
        SingerCenter::GetInstance()->UpdateCollectSinger(singer);
    }
}

}  // namespace vynoa
