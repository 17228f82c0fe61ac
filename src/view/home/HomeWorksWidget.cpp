/*
 * Builds the works panel: a row with two switch buttons and a search box, and below it an area
 * where the recent works and the templates lie on top of each other. The constructor makes only
 * the frame; InitView creates both lists, connects them and checks the first button, which brings
 * the right list up through OnSwitchButtonToggled. The lists send their counts back for the button
 * captions, and their requests to open something leave the panel as one signal, SlJumpCreation.
 * Search text goes to both lists, whichever is on screen.
 */
#include "view/home/HomeWorksWidget.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "view/common/StyleConstants.h"
#include "view/common/VynoaSearch.h"
#include "view/home/TemplateWorkWidget.h"
#include "view/home/UserWorkWidget.h"

namespace vynoa {

namespace {

// Shows or hides a list only when that changes: an explicit show polishes
// the list and lays it out at once, even while the panel is not on screen
// yet (and then once more when it is).
void SetListShown(QWidget* list, bool shown) {
    // Qt marks a new child widget as hidden although it will appear together with its parent. Only
    // a list that was hidden by an explicit call counts as hidden here; one that was never shown
    // or hidden counts as shown.
    const bool hidden = list->testAttribute(Qt::WA_WState_ExplicitShowHide) && list->isHidden();
    // Equal values mean that the list is in the opposite state of the one asked for: hidden and
    // wanted, or showing and not wanted.
    if (hidden == shown) {
        list->setVisible(shown);
    }
}

}  // namespace

// The buttons are not in the group yet and the lists do not exist after construction, so the panel
// cannot switch or search until InitView has run. centre and hub are kept for the lists made
// there.
HomeWorksWidget::HomeWorksWidget(QWidget* parent, UserWorkCenter* centre, ModelProvider* hub)
    : QWidget(parent), centre_(centre), hub_(hub) {
    setFixedSize(550, 280);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget"));
    outer->addWidget(body);
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setObjectName(QStringLiteral("verticalLayout_2"));
    body_layout->setSpacing(20);
    body_layout->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QWidget(body);
    bar->setObjectName(QStringLiteral("widget_2"));
    bar->setFixedHeight(22);
    auto* bar_layout = new QHBoxLayout(bar);
    bar_layout->setObjectName(QStringLiteral("horizontalLayout"));
    bar_layout->setSpacing(0);
    bar_layout->setContentsMargins(0, 0, 0, 0);
    swith_parent_layout_ = new QWidget(bar);
    swith_parent_layout_->setObjectName(QStringLiteral("swith_parent_layout_"));
    swith_parent_layout_->setStyleSheet(QStringLiteral("background-color:#1C1F22;\nborder-radius:4px;"));
    auto* switch_layout = new QHBoxLayout(swith_parent_layout_);
    switch_layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    switch_layout->setSpacing(4);
    switch_layout->setContentsMargins(2, 2, 2, 2);
    recent_rb_ = new QRadioButton(QStringLiteral("最近使用"), swith_parent_layout_);
    recent_rb_->setObjectName(QStringLiteral("recent_rb_"));
    template_rb_ = new QRadioButton(QStringLiteral("模版工程"), swith_parent_layout_);
    template_rb_->setObjectName(QStringLiteral("template_rb_"));
    for (QRadioButton* button : {recent_rb_, template_rb_}) {
        // Both buttons start with the chosen look; the first run of OnSwitchButtonToggled gives
        // the other look to the one that is not checked.
        button->setStyleSheet(kSwitchButtonChosenStyle);
        switch_layout->addWidget(button);
    }
    switch_bt_group_ = new QButtonGroup(this);
    switch_bt_group_->setObjectName(QStringLiteral("switch_bt_group_"));
    switch_bt_group_->setExclusive(true);
    bar_layout->addWidget(swith_parent_layout_);
    // The expanding spacer takes the free width of the row and so keeps the search box at the
    // right edge.
    bar_layout->addSpacerItem(new QSpacerItem(282, 19, QSizePolicy::Expanding, QSizePolicy::Minimum));
    search_proj_widget_ = new VynoaSearch(bar);
    search_proj_widget_->setObjectName(QStringLiteral("search_proj_widget_"));
    search_proj_widget_->setFixedSize(120, 22);
    bar_layout->addWidget(search_proj_widget_);
    body_layout->addWidget(bar);

    content_parent_layout_ = new QWidget(body);
    content_parent_layout_->setObjectName(QStringLiteral("content_parent_layout_"));
    // The width is that of the whole panel, as the margins are 0. The height is left to the
    // layout: 280 less 22 for the bar and 20 for the spacing leaves 238.
    content_parent_layout_->setFixedWidth(550);
    body_layout->addWidget(content_parent_layout_);
}

HomeWorksWidget::~HomeWorksWidget() = default;

void HomeWorksWidget::InitView() {
    // The ids given here are what OnSwitchButtonToggled compares with checkedId, so both buttons
    // need theirs before one of them is checked.
    switch_bt_group_->addButton(recent_rb_, recent_button_id_);
    switch_bt_group_->addButton(template_rb_, template_button_id_);
    connect(switch_bt_group_, &QButtonGroup::buttonToggled, this, &HomeWorksWidget::OnSwitchButtonToggled);

    search_proj_widget_->setPlaceholderText(QStringLiteral("搜索工程"));
    connect(search_proj_widget_, &VynoaSearch::ChangeText, this, &HomeWorksWidget::OnSearchTextChanged);

    // The two lists overlap in the content area; one is shown at a time.
    recent_list_ = new UserWorkWidget(content_parent_layout_, centre_);
    // Connected before the list's InitView and InitConnect, so that a count sent while the list
    // sets itself up would still reach the caption.
    connect(recent_list_, &UserWorkWidget::SlNotifyUserWorksCountChange, this,
            &HomeWorksWidget::OnRecentProjCountChange);
    connect(recent_list_, &UserWorkWidget::SlJumpCreation, this,
            [this](UserWorkCenter::WorkOpenType type, int work_id, const QString& path) {
                emit SlJumpCreation(type, work_id, path);
            });
    recent_list_->InitView();
    recent_list_->InitConnect();

    template_list_ = new TemplateWorkWidget(content_parent_layout_, hub_);
    // An explicit hide is needed: without it the list would appear with its parent, over or under
    // the recent works. It also makes SetListShown see the list as hidden and show it when it is
    // chosen.
    template_list_->hide();
    connect(template_list_, &TemplateWorkWidget::SlNotifyTemplateWorksCountChange, this,
            &HomeWorksWidget::OnTemplateProjCountChange);
    connect(template_list_, &TemplateWorkWidget::SlJumpCreation, this, [this](const QString& path) {
        // A template row brings only its path, so the type marks the request as a template and the
        // work id is filled with -1.
        emit SlJumpCreation(UserWorkCenter::TEMPLATE_WORK, -1, path);
    });
    template_list_->InitView();
    template_list_->InitConnect();

    // Has to come last. The button was unchecked until now, so this fires buttonToggled, and the
    // slot uses both lists without testing them for null.
    recent_rb_->setChecked(true);
}

// Nothing is left to do here, since InitView already makes the connections and starts both lists.
void HomeWorksWidget::InitConnect() {}

void HomeWorksWidget::OnSwitchButtonToggled(QAbstractButton* /*bt*/, bool /*status*/) {
    // Runs for both buttons of one change; the group's checked id decides.
    const bool recent = switch_bt_group_->checkedId() == recent_button_id_;
    // When the user picks the templates, recent is false: the first run shows the templates and
    // hides the recent works, and the second finds both as wanted and changes no visibility.
    SetListShown(template_list_, !recent);
    SetListShown(recent_list_, recent);
    ApplyStyleSheet(recent_rb_, recent ? kSwitchButtonChosenStyle : kSwitchButtonOtherStyle);
    ApplyStyleSheet(template_rb_, recent ? kSwitchButtonOtherStyle : kSwitchButtonChosenStyle);
}

// Both lists get the text, so after a switch the other one already matches the search box. The
// null checks cover a change that arrives before the lists are made, because InitView connects the
// box first.
void HomeWorksWidget::OnSearchTextChanged() {
    const QString text = search_proj_widget_->text();
    if (recent_list_) {
        recent_list_->SearchWorks(text);
    }
    if (template_list_) {
        template_list_->SearchWorks(text);
    }
}

// Replaces the whole caption, so an old number does not stay behind: a count of 3 gives "最近使用（3）".
void HomeWorksWidget::OnRecentProjCountChange(int count) {
    recent_rb_->setText(QStringLiteral("最近使用（%1）").arg(count));
}

void HomeWorksWidget::OnTemplateProjCountChange(int count) {
    template_rb_->setText(QStringLiteral("模板工程（%1）").arg(count));
}

}  // namespace vynoa
