/*
 * Fills one chat row: the constructor sets up the form, then InitItem chooses background, avatar
 * and text from the ChatInfo the row shares. ShownContent and ChatterPicture are static and touch
 * no row, so the text bound and the picture lookup work without one. After construction only the
 * avatar is changed here, through UpdateChatterAvatar, which repeats the same lookup.
 */
#include "view/chat/ItemChatListWidget.h"

#include <QFileInfo>
#include <QIcon>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "models/account/UserAccount.h"
#include "models/records/ChatInfo.h"
#include "ui_ItemChatListWidget.h"

namespace vynoa {

const QString ItemChatListWidget::kSelfStyle = QStringLiteral("background-color:#801C1F22;");
const QString ItemChatListWidget::kCutMark = QStringLiteral("……");

QString ItemChatListWidget::ShownContent(const QString& message) {
    const qsizetype limit = std::min<qsizetype>(message.size(), kMaxShownLength);
    // The characters up to the length bound and the one across it: the
    // finder never reads the whole of a long message.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, message.constData(),
                               std::min<qsizetype>(message.size(), limit + 1));
    qsizetype kept = 0;  // the end of the last character kept
    int breaks = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (end - kept > kMaxCharacterLength) {
            // An over-long character: its beginning, whole code points.
            kept += kMaxCharacterLength;
            // The index is valid, since end lies beyond kept here. A low surrogate at the cut
            // means its high half was just kept, so one unit is given back and 31 remain of this
            // character.
            if (message.at(kept).isLowSurrogate()) {
                --kept;
            }
            break;
        }
        // The 100th line break is itself left out, so 100 lines remain. With 2001 plain letters,
        // end reaches 2001, passes the limit of 2000, and 2000 letters stay.
        if (end > limit || (message.at(end - 1) == QLatin1Char('\n') && ++breaks == kMaxShownLines)) {
            break;
        }
        kept = end;
    }
    // A text that ended within the bounds has kept at its full size and gets no mark; an empty one
    // never enters the loop and comes back empty.
    return kept == message.size() ? message : message.left(kept) + kCutMark;
}

ItemChatListWidget::ItemChatListWidget(std::shared_ptr<ChatInfo> info, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ItemChatListWidget>()), chat_info_(std::move(info)) {
    ui_->setupUi(this);
    InitItem();
}

// Defined here because unique_ptr must see the complete form class to delete it.
ItemChatListWidget::~ItemChatListWidget() = default;

QLabel* ItemChatListWidget::AvatarLabel() const {
    return ui_->avatar_lb_;
}

QLabel* ItemChatListWidget::ContentLabel() const {
    return ui_->content_lb_;
}

QWidget* ItemChatListWidget::Background() const {
    return ui_->parent_;
}

QString ItemChatListWidget::ChatterPicture(const QString& chatter_id) {
    const std::shared_ptr<Chatter> chatter = UserAccount::GetInstance()->GetChatterById(chatter_id);
    if (!chatter || chatter->GetImageUrl().isEmpty()) {
        return QString();
    }
    const QString file = UserAccount::AvatarFilePath(chatter->GetImageUrl());
    return QFileInfo::exists(file) ? file : QString();
}

void ItemChatListWidget::InitItem() {
    if (chat_info_->IsSelf()) {
        ui_->parent_->setStyleSheet(kSelfStyle);
    }
    ShowAvatar(chat_info_->IsSelf() ? chat_info_->GetAvatarPath() : ChatterPicture(chat_info_->GetChatterId()));
    // Plain text: a message holding markup shows its characters.
    ui_->content_lb_->setTextFormat(Qt::PlainText);
    ui_->content_lb_->setText(ShownContent(chat_info_->GetMessage()));
    ui_->content_lb_->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void ItemChatListWidget::ShowAvatar(const QString& path) {
    QLabel* avatar = ui_->avatar_lb_;
    if (path.isEmpty()) {
        avatar->setPixmap(QPixmap());
        return;
    }
    avatar->setPixmap(QIcon(path).pixmap(avatar->size(), devicePixelRatioF()));
}

void ItemChatListWidget::UpdateChatterAvatar(const QString& chatter_id) {
    if (chat_info_->IsSelf() || chat_info_->GetChatterId() != chatter_id) {
        return;
    }
    const QString path = ChatterPicture(chatter_id);
    // An empty path would make ShowAvatar clear the label, so a failed lookup keeps the present
    // picture.
    if (!path.isEmpty()) {
        ShowAvatar(path);
    }
}

}  // namespace vynoa
