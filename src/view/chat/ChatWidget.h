#pragma once
// The editor's AI chat dock: the conversation as a list of message rows and
// an input line. Enter (or a press on the send icon) sends the trimmed text;
// empty or blank input is refused with a toast. The input stays disabled
// until the reply or a failure (also the network provider's time-out)
// arrives. Rows are never removed; nothing is stored. UI thread only.

#include <QWidget>

#include <memory>

#include "view/chat/ChatContract.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace vynoa {

namespace Ui {
class ChatWidget;
}

class ChatPresenter;
class ItemChatListWidget;

class ChatWidget : public QWidget, public ChatContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::ChatContract::ViewInterface)
public:
    static const QString kEmptyInputText;   // "发送内容不能为空哦"
    static const QString kPlaceholderText;  // "发送消息给AI"

    // Builds the form and the presenter (whose hub connections are made
    // here); the owner then calls InitView and InitConnect.
    explicit ChatWidget(QWidget* parent = nullptr);
    ~ChatWidget() override;

    // Title, input, send icon, list look, connections.
    void InitView() override;
    void InitConnect() override {}
    void AddChatItem(std::shared_ptr<ChatInfo> info) override;
    void AddChatReply(std::shared_ptr<ChatInfo> info) override;
    void SetInputEnabled(bool enabled) override;

    // For tests.
    QListWidget* ListWidget() const;
    ItemChatListWidget* RowAt(int index) const;
    QLineEdit* InputEdit() const;
    QLabel* SendIcon() const;
    QLabel* TitleLabel() const;

protected:
    // A press on the send icon sends.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void SlEtReturnPressed();
    void SlPreparedChatterAvatarSuccess(QString chatter_id);

private:
    std::unique_ptr<Ui::ChatWidget> ui_;
    std::unique_ptr<ChatPresenter> presenter_;
};

}  // namespace vynoa
