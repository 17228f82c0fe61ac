/*
 * Fills the row's labels once from the server record and writes the check box's state back into
 * it. The box is connected during construction, so a later change, by click or through
 * SetItemChecked, runs check, which updates the shared record and then hands it to the listeners.
 */
#include "view/developer/ItemInternalServer.h"

#include <QLabel>

#include <utility>

#include "ui_ItemInternalServer.h"

namespace vynoa {

namespace {

// "<prefix><endpoint>" for a present service; a missing one hides its label.
void ShowService(QLabel* label, const char* prefix, const std::shared_ptr<DebugServiceInfo>& service) {
    if (!service) {
        label->hide();
        return;
    }
    label->setText(QString::fromUtf8(prefix) + service->GetEndpoint());
}

}  // namespace

// A null server_info is replaced by an empty record, so the methods below use server_info_ without
// a check.
ItemInternalServer::ItemInternalServer(std::shared_ptr<DebugServerInfo> server_info, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<::Ui::ItemInternalServer>()),
      server_info_(server_info ? std::move(server_info) : std::make_shared<DebugServerInfo>()) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // close() deletes the row, so it must live on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui_->item_cb_, &QCheckBox::stateChanged, this, &ItemInternalServer::check);
    InitUI();
}

ItemInternalServer::~ItemInternalServer() = default;

void ItemInternalServer::InitUI() {
    ui_->description_label_->setText(server_info_->GetDescription());
    ShowService(ui_->meta0_label_, "Meta0：", server_info_->GetMeta0());
    ShowService(ui_->meta1_label_, "Meta1：", server_info_->GetMeta1());
    ShowService(ui_->wave_label_, "Wave：", server_info_->GetWave());
}

void ItemInternalServer::SetItemChecked(bool checked) {
    ui_->item_cb_->setChecked(checked);
}

void ItemInternalServer::check() {
    // Stored before the signal goes out, so a listener reading the record sees the new flag.
    server_info_->SetChecked(ui_->item_cb_->isChecked());
    emit SlInternalItemCheck(server_info_);
}

}  // namespace vynoa
