#pragma once
// The home window's works panel: two switch buttons choose between the
// recent works list and the template works list, each button showing its
// list's count once the list has delivered (the recent one follows every
// change of the works list after that); one search box filters both
// lists, whichever is shown. The lists' open requests leave as one signal,
// SlJumpCreation: (0, work id, path) for a recent work, (2, -1, path) for a
// template. No presenter: the two lists have their own. UI thread only.
//
// Built by the home window inside home_content_parent_layout, then InitView
// (which makes and loads both lists) and InitConnect.

#include <QString>
#include <QWidget>

#include "models/works/UserWorkCenter.h"
#include "view/common/BaseViewInterface.h"

class QAbstractButton;
class QButtonGroup;
class QRadioButton;

namespace vynoa {

class ModelProvider;
class TemplateWorkWidget;
class UserWorkWidget;
class VynoaSearch;

class HomeWorksWidget : public QWidget, public BaseViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface)
public:
    // `centre` and `hub` (null: the program's) must outlive the panel.
    explicit HomeWorksWidget(QWidget* parent = nullptr, UserWorkCenter* centre = nullptr, ModelProvider* hub = nullptr);
    ~HomeWorksWidget() override;

    void InitView() override;
    void InitConnect() override;

    // For tests.
    UserWorkWidget* RecentList() const { return recent_list_; }
    TemplateWorkWidget* TemplateList() const { return template_list_; }
    QRadioButton* RecentButton() const { return recent_rb_; }
    QRadioButton* TemplateButton() const { return template_rb_; }
    VynoaSearch* SearchBox() const { return search_proj_widget_; }

signals:
    void SlJumpCreation(vynoa::UserWorkCenter::WorkOpenType type, int work_id, QString path);

private slots:
    void OnSwitchButtonToggled(QAbstractButton* bt, bool status);
    void OnSearchTextChanged();
    void OnRecentProjCountChange(int count);
    void OnTemplateProjCountChange(int count);

private:
    UserWorkCenter* centre_;
    ModelProvider* hub_;
    QWidget* swith_parent_layout_ = nullptr;
    QRadioButton* recent_rb_ = nullptr;
    QRadioButton* template_rb_ = nullptr;
    QButtonGroup* switch_bt_group_ = nullptr;
    VynoaSearch* search_proj_widget_ = nullptr;
    QWidget* content_parent_layout_ = nullptr;
    UserWorkWidget* recent_list_ = nullptr;
    TemplateWorkWidget* template_list_ = nullptr;
    int recent_button_id_ = 0;
    int template_button_id_ = 1;
};

}  // namespace vynoa
