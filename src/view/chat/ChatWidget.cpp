/*
 * Shows the conversation and takes the input, leaving the requests to the presenter. Return and a
 * press on the send icon meet in SlEtReturnPressed, which checks the text, passes it on, then
 * clears and disables the input. The presenter answers through the view interface, where
 * AddChatReply or SetInputEnabled opens the input again. InitView must run before use, as it
 * connects the input and installs the icon's event filter.
 */
#include "view/chat/ChatWidget.h"

#include <QEvent>
#include <QListWidget>
#include <QScrollBar>

#include "models/account/UserAccount.h"
#include "models/singer/SingerCenter.h"
#include "ui_ChatWidget.h"
#include "view/chat/ChatPresenter.h"
#include "view/chat/ItemChatListWidget.h"
#include "view/common/AccessibleRows.h"
#include "view/common/StyleConstants.h"
#include "view/common/VnToast.h"

namespace vynoa {

const QString ChatWidget::kEmptyInputText = QStringLiteral("发送内容不能为空哦");
const QString ChatWidget::kPlaceholderText = QStringLiteral("发送消息给AI");

ChatWidget::ChatWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ChatWidget>()), presenter_(std::make_unique<ChatPresenter>(this)) {
    ui_->setupUi(this);
    // Safe to do before InitView, since ui_ is already set up and the slots touch only its
    // widgets.
    presenter_->InitSn();
}

// Defined here, where Ui::ChatWidget and ChatPresenter are complete types, as unique_ptr needs to
// delete them. presenter_ is declared after ui_ and so goes first, while the form still exists.
ChatWidget::~ChatWidget() = default;

void ChatWidget::InitView() {
    // An account without partners has no chat dock; the title stays empty
    // should one be built all the same.
    const auto chatters = UserAccount::GetInstance()->GetChatterList();
    ui_->title_lb_->setText(chatters.isEmpty() ? QString() : chatters.first()->GetName());

    ui_->send_et_->setPlaceholderText(kPlaceholderText);
    QPalette palette = ui_->send_et_->palette();
    // A palette holds a colour per group; setting all three keeps the placeholder the same when
    // the input is disabled or the window inactive.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::PlaceholderText, QColor(142, 141, 141));
    }
    ui_->send_et_->setPalette(palette);
    // QLabel has no clicked signal, so presses are caught in eventFilter.
    ui_->send_lb_->installEventFilter(this);

    QListWidget* list = ui_->list_widget_;
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->verticalScrollBar()->setStyleSheet(kVerticalScrollBarStyle);
    list->setSelectionMode(QAbstractItemView::NoSelection);

    connect(ui_->send_et_, &QLineEdit::returnPressed, this, &ChatWidget::SlEtReturnPressed);
    connect(SingerCenter::GetInstance(), &SingerCenter::SnPreparedChatterAvatarSuccess, this,
            &ChatWidget::SlPreparedChatterAvatarSuccess);
}

void ChatWidget::AddChatItem(std::shared_ptr<ChatInfo> info) {
    auto* item = new QListWidgetItem();
    auto* row = new ItemChatListWidget(std::move(info), this);
    // The list does not size an item by its widget, so the row's height is given to the item by
    // hand.
    item->setSizeHint(QSize(row->width(), row->sizeHint().height()));
    QListWidget* list = ui_->list_widget_;
    list->addItem(item);
    // The item must already be in the list; from here the list owns the row widget.
    list->setItemWidget(item, row);
    AccessibleRows::ReadAsShown(item, row);
    // Making the last row current also scrolls it into view. With three rows the index is 2.
    list->setCurrentRow(list->count() - 1);
}

void ChatWidget::AddChatReply(std::shared_ptr<ChatInfo> info) {
    AddChatItem(std::move(info));
    SetInputEnabled(true);
}

void ChatWidget::SetInputEnabled(bool enabled) {
    QLineEdit* input = ui_->send_et_;
    // Enabled before the focus is asked for, because a disabled widget cannot take it.
    input->setEnabled(enabled);
    if (enabled) {
        input->setFocus(Qt::OtherFocusReason);
    } else {
        input->clearFocus();
    }
}

void ChatWidget::SlEtReturnPressed() {
    const QString text = ui_->send_et_->text().trimmed();
    // A blank message is as empty as no message.
    if (text.isEmpty()) {
        ShowToast(kEmptyInputText, VnToast::kInfo);
        return;
    }
    // text is a trimmed copy, so clearing the input afterwards does not touch the message.
    presenter_->SendChatMessage(text);
    ui_->send_et_->clear();
    SetInputEnabled(false);
}

void ChatWidget::SlPreparedChatterAvatarSuccess(QString chatter_id) {
    for (int index = 0; index < ui_->list_widget_->count(); ++index) {
        if (ItemChatListWidget* row = RowAt(index)) {
            // Every row gets the id and decides for itself whether the avatar concerns it.
            row->UpdateChatterAvatar(chatter_id);
        }
    }
}

bool ChatWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->send_lb_ && event->type() == QEvent::MouseButtonPress) {
        // While a reply is awaited the input is already cleared, so a press here finds no text and
        // only brings the toast.
        SlEtReturnPressed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QListWidget* ChatWidget::ListWidget() const {
    return ui_->list_widget_;
}

ItemChatListWidget* ChatWidget::RowAt(int index) const {
    QListWidget* list = ui_->list_widget_;
    // The cast yields null when the item's widget is of another type or absent, which callers must
    // check.
    return qobject_cast<ItemChatListWidget*>(list->itemWidget(list->item(index)));
}

QLineEdit* ChatWidget::InputEdit() const {
    return ui_->send_et_;
}

QLabel* ChatWidget::SendIcon() const {
    return ui_->send_lb_;
}

QLabel* ChatWidget::TitleLabel() const {
    return ui_->title_lb_;
}

}  // namespace vynoa
