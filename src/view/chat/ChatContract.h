#pragma once
// What the chat dock and its presenter know of each other. UI thread only.

#include <QString>
#include <QtPlugin>

#include <memory>

#include "models/module/BasePresenterInterface.h"
#include "models/records/ChatInfo.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa::ChatContract {

class ViewInterface : public BaseViewInterface {
public:
    ~ViewInterface() override = default;

    // Appends a message row and makes it the current row.
    virtual void AddChatItem(std::shared_ptr<ChatInfo> info) = 0;
    // AddChatItem, then the input is enabled again.
    virtual void AddChatReply(std::shared_ptr<ChatInfo> info) = 0;
    // Enables and focuses, or disables and unfocuses, the input line.
    virtual void SetInputEnabled(bool enabled) = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}

    // Shows the user's message and sends the chat request.
    virtual void SendChatMessage(QString text) = 0;
};

}  // namespace vynoa::ChatContract

Q_DECLARE_INTERFACE(vynoa::ChatContract::ViewInterface, "ChatContract::ViewInterface")
