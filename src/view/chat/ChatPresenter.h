#pragma once
// The chat dock's presenter: sends the user's messages to the account's chat
// partner through the provider hub and hands the replies and failures back to
// the dock. One request is open at a time (the dock disables its input until
// the answer); the network provider answers each request exactly once.

#include <QString>

#include "view/chat/ChatContract.h"

namespace vynoa {

class ChatPresenter : public ChatContract::PresenterInterface {
    Q_OBJECT
public:
    // The partner every request names and every reply is given.
    static const QString kChatFontId;  // "F102"

    explicit ChatPresenter(ChatContract::ViewInterface* view);

    void InitData() override {}
    // Connects the hub's two chat replies.
    void InitSn() override;
    void SendChatMessage(QString text) override;

private slots:
    void SlChatReplyFail(QString tips);
    void SlChatReplySuccess(std::shared_ptr<vynoa::ChatInfo> info);

private:
    ChatContract::ViewInterface* view_;
    QString chat_font_id_;
};

}  // namespace vynoa
