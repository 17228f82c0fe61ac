#pragma once
// One message row of the chat dock: an avatar and the message as plain text
// (selectable). The user's own messages have a darker background and the
// account's picture; a reply shows its chat partner's cached picture, or
// none. A long message is shown up to a bound (ShownContent), so laying out
// a row never holds the window for long. UI thread only.

#include <QWidget>

#include <memory>

class QLabel;

namespace vynoa {

namespace Ui {
class ItemChatListWidget;
}

class ChatInfo;

class ItemChatListWidget : public QWidget {
    Q_OBJECT
public:
    // Background of the user's own messages.
    static const QString kSelfStyle;  // "background-color:#801C1F22;"
    // A row shows at most this many UTF-16 code units of its message, at
    // most this many lines, and no character (a letter with its combining
    // marks) longer than kMaxCharacterLength code units; the message is
    // shown up to the first bound it passes, then kCutMark.
    static constexpr int kMaxShownLength = 2000;
    static constexpr int kMaxShownLines = 100;
    static constexpr int kMaxCharacterLength = 32;
    static const QString kCutMark;  // "……"

    // Keeps the message, builds the form and fills it.
    explicit ItemChatListWidget(std::shared_ptr<ChatInfo> info, QWidget* parent = nullptr);
    ~ItemChatListWidget() override;

    // On a reply of that partner: shows the partner's cached picture when
    // the file is there; otherwise nothing changes. Own rows never change.
    void UpdateChatterAvatar(const QString& chatter_id);

    const std::shared_ptr<ChatInfo>& GetChatInfo() const { return chat_info_; }
    QLabel* AvatarLabel() const;
    QLabel* ContentLabel() const;
    QWidget* Background() const;

    // What a row shows of `message`: all of it within the bounds above,
    // else its beginning up to the first bound passed, cut where a
    // character ends (an over-long character after its first
    // kMaxCharacterLength code units, between code points), and kCutMark.
    static QString ShownContent(const QString& message);

    // The partner's picture in the avatar cache (the account's file-naming
    // rule); empty when the account has no such partner, the partner no
    // picture address, or the file is not there.
    static QString ChatterPicture(const QString& chatter_id);

private:
    void InitItem();
    void ShowAvatar(const QString& path);

    std::unique_ptr<Ui::ItemChatListWidget> ui_;
    std::shared_ptr<ChatInfo> chat_info_;
};

}  // namespace vynoa
