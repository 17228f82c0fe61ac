/*
 * Turns the user's text into a row in the view and a request signal on the ModelProvider hub, then
 * carries the hub's answer back to the view. Either answer ends with the input enabled again,
 * through AddChatReply or directly.
 */
#include "view/chat/ChatPresenter.h"

#include "models/account/UserAccount.h"
#include "models/provider/ModelProvider.h"
#include "models/records/ChatRequestInfo.h"
#include "view/common/VnToast.h"

namespace vynoa {

const QString ChatPresenter::kChatFontId = QStringLiteral("F102");

ChatPresenter::ChatPresenter(ChatContract::ViewInterface* view) : view_(view), chat_font_id_(kChatFontId) {}

void ChatPresenter::InitSn() {
    ModelProvider* hub = ModelProvider::GetInstance();
    // To be called once: a second call would connect the slots again and show each answer twice.
    connect(hub, &ModelProvider::SnRepChatGetReplyFailByNet, this, &ChatPresenter::SlChatReplyFail);
    connect(hub, &ModelProvider::SnRepChatGetReplySuccessByNet, this, &ChatPresenter::SlChatReplySuccess);
}

void ChatPresenter::SendChatMessage(QString text) {
    ChatRequestInfo request;
    request.SetChatter(chat_font_id_);
    request.SetText(text);
    auto message = std::make_shared<ChatInfo>();
    message->SetAvatarPath(UserAccount::GetInstance()->GetUserAvatarPath());
    message->SetMessage(text);
    message->SetSelf(true);
    // The user's row is added before the request goes out, so it stands above the reply.
    view_->AddChatItem(message);
    emit ModelProvider::GetInstance()->SnReqChatGetReplyByNet(chat_font_id_, request);
}

void ChatPresenter::SlChatReplyFail(QString tips) {
    view_->ShowToast(tips, VnToast::kInfo);
    view_->SetInputEnabled(true);
}

void ChatPresenter::SlChatReplySuccess(std::shared_ptr<vynoa::ChatInfo> info) {
    // A success without a message adds no row, but must still give the input back.
    if (!info) {
        view_->SetInputEnabled(true);
        return;
    }
    info->SetChatterId(chat_font_id_);
    view_->AddChatReply(std::move(info));
}

}  // namespace vynoa
